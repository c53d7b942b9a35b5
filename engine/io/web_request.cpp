#include "engine/io/web_request.h"

#include <curl/curl.h>

#include <mutex>

#include "engine/core/engine.h"

namespace engine {
namespace {

void globalInitOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The multi handle lives for the whole process on purpose: requests held by long-lived objects
// may be destroyed during static destruction and must still find it.
struct Shared {
  CURLM* multi = nullptr;
  std::size_t active = 0;
};

Shared& shared() {
  static Shared* s = [] {
    globalInitOnce();
    auto* p = new Shared;
    p->multi = curl_multi_init();
    return p;
  }();
  return *s;
}

struct EasyCleanup {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct SlistFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

struct WebRequest::Impl {
  // Declared before `easy` so the header list outlives the handle that points at it.
  std::unique_ptr<curl_slist, SlistFree> headers;
  std::unique_ptr<CURL, EasyCleanup> easy;
  bool inMulti = false;
  char errorBuffer[CURL_ERROR_SIZE] = {};

  void release() {
    if (easy && inMulti) {
      curl_multi_remove_handle(shared().multi, easy.get());
      --shared().active;
    }
    inMulti = false;
    easy.reset();
    headers.reset();
  }
};

// Hooks the client into the current engine's frame once per engine, so requests advance with
// the frames without anyone having to remember to poll.
static void attachToCurrentEngine() {
  static std::uint64_t attachedSerial = 0;
  if (!Engine::hasCurrent()) return;
  Engine& e = Engine::current();
  if (e.serial() == attachedSerial) return;
  attachedSerial = e.serial();
  e.addFramePoller([] { WebClient::pollAll(); }, [] { return WebClient::inFlight() > 0; });
}

std::unique_ptr<WebRequest> WebRequest::post(std::string url, std::string body, WebRequestOptions options) {
  attachToCurrentEngine();
  std::unique_ptr<WebRequest> request(new WebRequest);
  request->url_ = std::move(url);
  request->body_ = std::move(body);
  request->maxAnswerBytes_ = options.maxAnswerBytes;
  request->impl_ = std::make_unique<Impl>();
  Impl& impl = *request->impl_;

  Shared& s = shared();
  if (s.multi == nullptr) {
    request->failNow("web requests are unavailable (curl multi handle could not be made)");
    return request;
  }
  impl.easy.reset(curl_easy_init());
  if (!impl.easy) {
    request->failNow("web request could not be made (curl easy handle)");
    return request;
  }
  CURL* easy = impl.easy.get();

  // libcurl adds "Accept: */*" and, for larger bodies, "Expect: 100-continue"; the service
  // expects neither, so both are removed and only the content type is added.
  curl_slist* list = nullptr;
  for (const char* h : {"Content-Type: application/json", "Accept:", "Expect:"}) {
    curl_slist* grown = curl_slist_append(list, h);
    if (!grown) {
      curl_slist_free_all(list);
      request->failNow("web request could not be made (header list)");
      return request;
    }
    list = grown;
  }
  impl.headers.reset(list);

  using WriteFn = size_t (*)(char*, size_t, size_t, void*);
  WriteFn write = [](char* data, size_t size, size_t count, void* user) -> size_t {
    auto* self = static_cast<WebRequest*>(user);
    const size_t n = size * count;
    if (self->answer_.size() + n > self->maxAnswerBytes_) {
      self->overflow_ = true;
      return 0;  // makes curl end the transfer with a write error
    }
    self->answer_.append(data, n);
    return n;
  };

  bool ok = true;
  auto set = [&](CURLcode code) { ok = ok && code == CURLE_OK; };
  set(curl_easy_setopt(easy, CURLOPT_URL, request->url_.c_str()));
  // HTTPS only: a plain address would send the request where no certificate or host is checked.
  set(curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https"));
  set(curl_easy_setopt(easy, CURLOPT_POST, 1L));
  set(curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request->body_.data()));
  set(curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request->body_.size())));
  set(curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list));
  set(curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, write));
  set(curl_easy_setopt(easy, CURLOPT_WRITEDATA, request.get()));
  set(curl_easy_setopt(easy, CURLOPT_PRIVATE, request.get()));
  set(curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, impl.errorBuffer));
  set(curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(options.timeout.count())));
  set(curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L));
  set(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L));
  set(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L));
  if (!options.caFile.empty()) {
    set(curl_easy_setopt(easy, CURLOPT_CAINFO, options.caFile.c_str()));
    // Instead of the system store, not beside it: libcurl would still read its built-in folder.
    set(curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr));
  }
  if (!ok) {
    request->failNow("web request could not be set up");
    return request;
  }
  if (curl_multi_add_handle(s.multi, easy) != CURLM_OK) {
    request->failNow("web request could not be started");
    return request;
  }
  impl.inMulti = true;
  ++s.active;
  // Start connecting now rather than at the next frame.
  WebClient::pollAll();
  return request;
}

WebRequest::~WebRequest() {
  if (impl_) impl_->release();
}

void WebRequest::failNow(std::string why) {
  impl_->release();
  done_ = true;
  networkError_ = true;
  error_ = std::move(why);
}

void WebRequest::finish(int curlCode) {
  const auto code = static_cast<CURLcode>(curlCode);
  long status = 0;
  curl_easy_getinfo(impl_->easy.get(), CURLINFO_RESPONSE_CODE, &status);
  if (code != CURLE_OK) {
    networkError_ = true;
    if (overflow_) {
      error_ = "answer longer than " + std::to_string(maxAnswerBytes_) + " bytes";
    } else {
      error_ = impl_->errorBuffer[0] != '\0' ? impl_->errorBuffer : curl_easy_strerror(code);
    }
    answer_.clear();
    responseCode_ = 0;
  } else {
    responseCode_ = status;
    if (status >= 400) error_ = "HTTP error " + std::to_string(status);
  }
  done_ = true;
  impl_->release();
}

void WebClient::pollAll() {
  Shared& s = shared();
  if (s.multi == nullptr || s.active == 0) return;
  int running = 0;
  curl_multi_perform(s.multi, &running);
  int queued = 0;
  while (CURLMsg* msg = curl_multi_info_read(s.multi, &queued)) {
    if (msg->msg != CURLMSG_DONE) continue;
    WebRequest* request = nullptr;
    curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &request);
    // Copy the result before finish() removes the handle, which invalidates msg.
    const int result = msg->data.result;
    if (request) request->finish(result);
  }
}

std::size_t WebClient::inFlight() { return shared().active; }

void WebClient::waitForActivity(std::chrono::milliseconds atMost) {
  Shared& s = shared();
  if (s.multi == nullptr || s.active == 0) return;
  int fds = 0;
  curl_multi_poll(s.multi, nullptr, 0, static_cast<int>(atMost.count()), &fds);
}

}  // namespace engine
