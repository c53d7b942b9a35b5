// Web requests in the browser build. The reward service's own TLS settings (its certificate file,
// peer checks done by libcurl) do not exist in a browser, so the client stays off: every request
// ends at once with a network error, and the first one says why in the log. The game treats that
// as the service being unreachable, which it already handles.
#include "engine/io/web_request.h"

#include <cctype>

#include "engine/core/log.h"

namespace engine {

// No requests leave the browser build, so its addresses are only checked for their scheme and a
// host (libcurl's parser, which the desktop's check uses, is not here).
struct WebAddress::Parsed {
  std::string text;
  std::string host;
};

std::optional<WebAddress> WebAddress::parse(std::string_view v, std::string* why) {
  auto refuse = [&](const char* reason) -> std::optional<WebAddress> {
    if (why) *why = reason;
    return std::nullopt;
  };
  constexpr std::string_view kScheme = "https://";
  if (v.size() <= kScheme.size()) return refuse("it is not an https:// address with a host");
  for (std::size_t i = 0; i < kScheme.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(v[i])) != kScheme[i]) return refuse("it does not start with https://");
  for (char c : v)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return refuse("it has a space or a control character");
  // The host: the authority up to its path, without a user part or a port.
  std::string_view authority = v.substr(kScheme.size());
  authority = authority.substr(0, authority.find_first_of("/?#"));
  if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view host = authority;
  if (!host.empty() && host.front() == '[') {
    const auto close = host.find(']');
    if (close == std::string_view::npos || close < 2) return refuse("it has no host");
    host = host.substr(0, close + 1);
  } else {
    host = host.substr(0, host.find(':'));
  }
  if (host.empty()) return refuse("it has no host");
  auto parsed = std::make_shared<Parsed>();
  parsed->text = std::string(v);
  parsed->host = std::string(host);
  return WebAddress(std::move(parsed));
}

WebAddress WebAddress::withPath(std::string_view tail, std::string_view query) const {
  auto parsed = std::make_shared<Parsed>(*parsed_);
  if (parsed->text.back() != '/') parsed->text += '/';
  parsed->text += tail;
  if (!query.empty()) parsed->text += "?" + std::string(query);
  return WebAddress(std::move(parsed));
}

const std::string& WebAddress::text() const { return parsed_->text; }
const std::string& WebAddress::host() const { return parsed_->host; }

struct WebRequest::Impl {};

std::unique_ptr<WebRequest> WebRequest::post(const WebAddress& address, std::string body, WebRequestOptions options) {
  return post(address.text(), std::move(body), std::move(options));
}

std::unique_ptr<WebRequest> WebRequest::post(std::string url, std::string body, WebRequestOptions) {
  static bool said = false;
  if (!said) {
    said = true;
    log("web requests: off in the browser build; the reward service is not reached");
  }
  std::unique_ptr<WebRequest> request(new WebRequest);
  request->url_ = std::move(url);
  request->body_ = std::move(body);
  request->failNow("web requests are off in the browser build");
  return request;
}

WebRequest::~WebRequest() = default;

void WebRequest::finish(int) {}

void WebRequest::failNow(std::string why) {
  done_ = true;
  networkError_ = true;
  error_ = std::move(why);
}

void WebClient::pollAll() {}
std::size_t WebClient::inFlight() { return 0; }
void WebClient::waitForActivity(std::chrono::milliseconds) {}

}  // namespace engine
