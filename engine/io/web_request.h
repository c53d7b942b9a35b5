#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// An https address as the HTTP layer reads it: parsed once, by libcurl's own URL parser (on the
// desktop), and handed to the transfer as that parse, so the host a check saw is the host a
// request goes to. Refused: another scheme, no host, a user name or password, a port outside 1 to
// 65535, a query or fragment, spaces, control characters, backslashes, and a host written other
// than it is read (percent escapes, short or hex IPv4 forms, an IPv6 zone): programs disagree
// about all of these, so an address that passes one check could reach another host.
//
// The browser build has no libcurl (its requests are off): there the text is checked for the
// scheme and a host only.
class WebAddress {
 public:
  // The address, or nullopt with `why` set to what is wrong ("it names a user or password").
  static std::optional<WebAddress> parse(std::string_view text, std::string* why = nullptr);
  // A base address ("https://host/api/") with `tail` added to its path, after a '/' when the path
  // lacks one, and `query` (already percent-encoded) as its query. The host and port stay the
  // base's whatever `tail` holds: characters that would end the path are percent-encoded.
  WebAddress withPath(std::string_view tail, std::string_view query = {}) const;
  // The whole address as the HTTP layer writes it.
  const std::string& text() const;
  const std::string& host() const;

 private:
  struct Parsed;
  friend class WebRequest;
  explicit WebAddress(std::shared_ptr<const Parsed> parsed) : parsed_(std::move(parsed)) {}
  std::shared_ptr<const Parsed> parsed_;
};

struct WebRequestOptions {
  // Whole exchange, connection and TLS included; running past it is a network error.
  std::chrono::milliseconds timeout{3000};
  // PEM file of the authorities to trust instead of the system store (a local service's own
  // authority in tests and demos). Peer and host checks stay on either way.
  std::string caFile;
  // Answers longer than this end the request with a network error instead of growing memory.
  std::size_t maxAnswerBytes = 1u << 20;
};

// One HTTPS POST of a raw body with "Content-Type: application/json" and no other added
// header. It runs on the process-wide libcurl multi handle and only makes progress inside
// WebClient::pollAll(); each host registers pollAll as its engine's frame poller
// (platform/web_polling.h), so requests advance once per frame and nothing here blocks.
// A routine can `co_await *request` (it is done-awaitable).
//
// Lifetime: the object owns its curl handle. Destroying it while in flight aborts the transfer;
// the handle is released on completion, on abort and on every failure. Main thread only.
class WebRequest {
 public:
  // Starts the POST. Always gives a request; one that could not even be set up is already done
  // with a network error.
  static std::unique_ptr<WebRequest> post(const WebAddress& address, std::string body, WebRequestOptions options = {});
  // As above for an address in text; one WebAddress refuses ends at once with a network error
  // saying why.
  static std::unique_ptr<WebRequest> post(std::string url, std::string body, WebRequestOptions options = {});

  ~WebRequest();
  WebRequest(const WebRequest&) = delete;
  WebRequest& operator=(const WebRequest&) = delete;

  // True once the exchange has ended, whatever the outcome; what follows is fixed from then on.
  bool done() const { return done_; }
  // Connection, TLS, certificate, time-out or transfer failure: no answer was received.
  bool isNetworkError() const { return networkError_; }
  // An answer arrived with a status of 400 or more.
  bool isHttpError() const { return done_ && !networkError_ && responseCode_ >= 400; }
  bool succeeded() const { return done_ && !networkError_ && !isHttpError(); }
  // Empty on success; otherwise one line describing the failure.
  const std::string& error() const { return error_; }
  // 0 when no answer arrived.
  long responseCode() const { return responseCode_; }
  const std::string& text() const { return answer_; }
  const std::string& url() const { return url_; }

 private:
  struct Impl;
  friend class WebClient;
  WebRequest() = default;

  void finish(int curlCode);
  void failNow(std::string why);
  // post's steps on the curl handle it made: the header list, then every option of the transfer.
  // False when one cannot be set.
  bool makeHeaders();
  bool setTransferOptions(const WebRequestOptions& options);

  std::string url_;
  std::string body_;
  std::string answer_;
  std::string error_;
  std::size_t maxAnswerBytes_ = 0;
  long responseCode_ = 0;
  bool done_ = false;
  bool networkError_ = false;
  bool overflow_ = false;
  std::unique_ptr<Impl> impl_;
};

// The shared transfer engine behind WebRequest.
class WebClient {
 public:
  // Advances every request in flight and completes those that ended. Never blocks.
  static void pollAll();
  static std::size_t inFlight();
  // For tools and tests that drive requests without a frame loop: waits up to `atMost` for
  // socket activity. Never call it from a frame.
  static void waitForActivity(std::chrono::milliseconds atMost);
};

}  // namespace engine
