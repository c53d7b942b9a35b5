// Web requests in the browser build. The reward service's own TLS settings (its certificate file,
// peer checks done by libcurl) do not exist in a browser, so the client stays off: every request
// ends at once with a network error, and the first one says why in the log. The game treats that
// as the service being unreachable, which it already handles.
#include "engine/io/web_request.h"

#include "engine/core/log.h"

namespace engine {

struct WebRequest::Impl {};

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
