/*
 * Sends JSON POST requests over HTTPS through one shared libcurl multi handle. WebAddress::parse
 * accepts an address only when the host in the text and the host libcurl reads are the same, and a
 * copy of that parsed handle is what the transfer uses. WebRequest::post sets a transfer up and
 * starts it; WebClient::pollAll must then be called again and again to move transfers on, and it
 * passes finished ones to WebRequest::finish. A failed setup still returns a request, already done
 * and carrying its error. The multi handle and its count have no lock, so these calls belong on
 * one thread.
 */
#include "engine/io/web_request.h"

#include <curl/curl.h>

#include <cctype>
#include <mutex>


namespace engine {
namespace {

// Both parse and shared() come through here, so whichever runs first sets libcurl up.
void globalInitOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The multi handle lives for the whole process on purpose: requests held by long-lived objects
// may be destroyed during static destruction and must still find it.
struct Shared {
  CURLM* multi = nullptr;
  // Requests now in the multi handle: raised by post, lowered by Impl::release. At 0, polling and
  // waiting return at once.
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
struct UrlCleanup {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlCleanup>;

// One part of a parsed address; nullopt when the address has none.
std::optional<std::string> urlPart(CURLU* url, CURLUPart part) {
  // libcurl allocates the text, so it is copied and given back with curl_free. With flags 0 a port
  // that was not written counts as missing and is not reported as 443.
  char* text = nullptr;
  if (curl_url_get(url, part, &text, 0) != CURLUE_OK || text == nullptr) return std::nullopt;
  std::string out(text);
  curl_free(text);
  return out;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

struct WebAddress::Parsed {
  UrlHandle url;
  std::string text;
  std::string host;
};

// Checks the raw text first, then libcurl's parse of it. For "host:8443/v1" after the scheme,
// authority is "host:8443" and written is "host", which must match the host libcurl reports. On
// success `why` is left untouched.
std::optional<WebAddress> WebAddress::parse(std::string_view v, std::string* why) {
  auto refuse = [&](std::string reason) -> std::optional<WebAddress> {
    if (why) *why = std::move(reason);
    return std::nullopt;
  };
  constexpr std::string_view kScheme = "https://";
  if (v.size() < kScheme.size() || lower(v.substr(0, kScheme.size())) != kScheme) return refuse("it does not start with https://");
  // The cast matters: byte 0xC3 as a signed char is -61 and would be refused as a control
  // character.
  for (char c : v)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return refuse("it has a space or a control character");
  // libcurl takes a backslash as text, browsers as a '/': the same address, two hosts.
  if (v.find('\\') != std::string_view::npos) return refuse("it has a backslash");
  // The host as written: the authority up to its path, without its port.
  std::string_view authority = v.substr(kScheme.size());
  authority = authority.substr(0, authority.find_first_of("/?#"));
  // Only the authority is searched, so an '@' in the path is allowed.
  if (authority.find('@') != std::string_view::npos) return refuse("it names a user or password before its host");
  std::string_view written = authority;
  // An IPv6 host has colons of its own, so it is cut after its ']': "[::1]:8443" gives "[::1]",
  // where a cut at the first ':' would leave "[". With no ']' the whole text is kept and libcurl
  // judges it.
  if (!written.empty() && written.front() == '[') {
    written = written.substr(0, written.find(']') == std::string_view::npos ? written.size() : written.find(']') + 1);
  } else {
    written = written.substr(0, written.find(':'));
  }
  if (written.empty()) return refuse("it has no host");

  globalInitOnce();
  UrlHandle url(curl_url());
  if (!url) return refuse("there was no memory to read it");
  // curl_url_set needs a terminated string, which a string_view does not promise.
  const std::string text(v);
  switch (const CURLUcode rc = curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0)) {
    case CURLUE_OK:
      break;
    case CURLUE_BAD_PORT_NUMBER:
      return refuse("its port is not a number from 1 to 65535");
    case CURLUE_NO_HOST:
      return refuse("it has no host");
    default:
      return refuse(std::string("libcurl cannot read it: ") + curl_url_strerror(rc));
  }
  if (urlPart(url.get(), CURLUPART_SCHEME) != "https") return refuse("it is not an https:// address");
  if (urlPart(url.get(), CURLUPART_USER) || urlPart(url.get(), CURLUPART_PASSWORD) || urlPart(url.get(), CURLUPART_OPTIONS))
    return refuse("it names a user or password before its host");
  if (urlPart(url.get(), CURLUPART_PORT) == "0") return refuse("its port is not a number from 1 to 65535");
  if (urlPart(url.get(), CURLUPART_ZONEID)) return refuse("its host names an IPv6 zone");
  if (urlPart(url.get(), CURLUPART_QUERY) || urlPart(url.get(), CURLUPART_FRAGMENT))
    return refuse("it has a query or fragment ('?' or '#'); a service address ends at its path");
  const auto host = urlPart(url.get(), CURLUPART_HOST);
  if (!host || host->empty()) return refuse("it has no host");
  // Catches a host that libcurl rewrites while parsing, for example by decoding percent escapes.
  // Case is ignored because host names do not depend on it.
  if (lower(*host) != lower(written)) return refuse("its host '" + std::string(written) + "' is read as '" + *host + "'");
  // text() gives libcurl's rendering of the parse, not the caller's string, so what is shown and
  // what is sent come from one reading.
  auto whole = urlPart(url.get(), CURLUPART_URL);
  if (!whole) return refuse("libcurl cannot write it back");
  auto parsed = std::make_shared<Parsed>();
  parsed->url = std::move(url);
  parsed->text = std::move(*whole);
  parsed->host = *host;
  return WebAddress(std::move(parsed));
}

// Adds tail below the base path on a duplicate handle, so the base address is unchanged. Base
// "/v1" and tail "a b" give "/v1/a%20b". A '?' in tail becomes %3F and cannot start a query; a '%'
// becomes %25, so tail must not be encoded beforehand. A leading '/' in tail would double the
// slash. query is passed on as given, and an empty one leaves the address without a query.
WebAddress WebAddress::withPath(std::string_view tail, std::string_view query) const {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string path = urlPart(parsed_->url.get(), CURLUPART_PATH).value_or("/");
  if (path.empty() || path.back() != '/') path += '/';
  // Unsigned, so that the two halves of a byte index kHex within 0 to 15: 0xC3 gives "C3".
  for (unsigned char c : tail) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      path += static_cast<char>(c);
    } else {
      path += '%';
      path += kHex[c >> 4];
      path += kHex[c & 15];
    }
  }
  auto parsed = std::make_shared<Parsed>();
  parsed->url.reset(curl_url_dup(parsed_->url.get()));
  parsed->host = parsed_->host;
  const std::string q(query);
  if (!parsed->url || curl_url_set(parsed->url.get(), CURLUPART_PATH, path.c_str(), 0) != CURLUE_OK ||
      curl_url_set(parsed->url.get(), CURLUPART_QUERY, q.empty() ? nullptr : q.c_str(), 0) != CURLUE_OK) {
    return *this;  // out of memory: the base itself, still on its own host
  }
  parsed->text = urlPart(parsed->url.get(), CURLUPART_URL).value_or(parsed_->text);
  return WebAddress(std::move(parsed));
}

const std::string& WebAddress::text() const { return parsed_->text; }
const std::string& WebAddress::host() const { return parsed_->host; }

struct WebRequest::Impl {
  // Declared before `easy` so the header list outlives the handle that points at it.
  std::unique_ptr<curl_slist, SlistFree> headers;
  // The parsed address the transfer reads (CURLOPT_CURLU); outlives `easy` for the same reason.
  UrlHandle url;
  std::unique_ptr<CURL, EasyCleanup> easy;
  // True from a successful curl_multi_add_handle until release(), so the active count is lowered
  // once per request.
  bool inMulti = false;
  // libcurl writes here during the transfer, so it must live as long as the easy handle.
  char errorBuffer[CURL_ERROR_SIZE] = {};

  // The handle leaves the multi handle before it is cleaned up, and the header list and address go
  // after it because it points at them. A second call finds nothing to do, as when the destructor
  // runs after finish().
  void release() {
    if (easy && inMulti) {
      curl_multi_remove_handle(shared().multi, easy.get());
      --shared().active;
    }
    inMulti = false;
    easy.reset();
    headers.reset();
    url.reset();
  }
};

std::unique_ptr<WebRequest> WebRequest::post(std::string url, std::string body, WebRequestOptions options) {
  std::string why;
  if (auto address = WebAddress::parse(url, &why)) return post(*address, std::move(body), std::move(options));
  std::unique_ptr<WebRequest> request(new WebRequest);
  request->url_ = std::move(url);
  request->body_ = std::move(body);
  // failNow calls impl_->release(), so impl_ must exist even though no transfer is made.
  request->impl_ = std::make_unique<Impl>();
  request->failNow("web request refused before any connection: the address is not usable (" + why + ")");
  return request;
}

std::unique_ptr<WebRequest> WebRequest::post(const WebAddress& address, std::string body, WebRequestOptions options) {
  std::unique_ptr<WebRequest> request(new WebRequest);
  request->url_ = address.text();
  // libcurl does not copy the body given as CURLOPT_POSTFIELDS, so the request keeps it,
  // unchanged, until the transfer ends.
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
  // The request owns its own copy, so the caller's WebAddress may go away during the transfer.
  impl.url.reset(curl_url_dup(address.parsed_->url.get()));
  if (!impl.url) {
    request->failNow("web request could not be made (address)");
    return request;
  }

  if (!request->makeHeaders()) {
    request->failNow("web request could not be made (header list)");
    return request;
  }
  if (!request->setTransferOptions(options)) {
    request->failNow("web request could not be set up");
    return request;
  }
  if (curl_multi_add_handle(s.multi, easy) != CURLM_OK) {
    request->failNow("web request could not be started");
    return request;
  }
  // Set only after the add succeeded; the failure paths above must not lower a count they never
  // raised.
  impl.inMulti = true;
  ++s.active;
  // Start connecting now rather than at the next frame.
  WebClient::pollAll();
  // That poll may already have finished this request, so the caller can receive one that is done.
  return request;
}

bool WebRequest::makeHeaders() {
  // libcurl adds "Accept: */*" and, for larger bodies, "Expect: 100-continue"; the service
  // expects neither, so both are removed and only the content type is added.
  curl_slist* list = nullptr;
  // A header name with nothing after its colon tells libcurl to leave that header out.
  for (const char* h : {"Content-Type: application/json", "Accept:", "Expect:"}) {
    // On failure curl_slist_append leaves the old list as it was, so it is kept in `list` until
    // the result is known and can still be freed.
    curl_slist* grown = curl_slist_append(list, h);
    if (!grown) {
      curl_slist_free_all(list);
      return false;
    }
    list = grown;
  }
  impl_->headers.reset(list);
  return true;
}

bool WebRequest::setTransferOptions(const WebRequestOptions& options) {
  Impl& impl = *impl_;
  CURL* easy = impl.easy.get();
  using WriteFn = size_t (*)(char*, size_t, size_t, void*);
  // curl_easy_setopt takes variable arguments, so the lambda must first become a plain function
  // pointer. A chunk is taken whole or not at all: with 900 bytes held and a limit of 1000, a
  // chunk of 200 is refused and one of 100 still fits. overflow_ lets finish() name the limit in
  // place of curl's write error.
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
  // One failed option makes ok false for good; the later options are still set, but post then
  // gives the request up.
  auto set = [&](CURLcode code) { ok = ok && code == CURLE_OK; };
  // The parse that was checked is the one the transfer reads: no second reading of the text.
  set(curl_easy_setopt(easy, CURLOPT_CURLU, impl.url.get()));
  // HTTPS only: a plain address would send the request where no certificate or host is checked.
  set(curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https"));
  set(curl_easy_setopt(easy, CURLOPT_POST, 1L));
  set(curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body_.data()));
  set(curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body_.size())));
  set(curl_easy_setopt(easy, CURLOPT_HTTPHEADER, impl.headers.get()));
  set(curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, write));
  set(curl_easy_setopt(easy, CURLOPT_WRITEDATA, this));
  set(curl_easy_setopt(easy, CURLOPT_PRIVATE, this));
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
  return ok;
}

// Destroying a request in flight cancels it: once out of the multi handle, libcurl no longer calls
// back with this pointer.
WebRequest::~WebRequest() {
  if (impl_) impl_->release();
}

void WebRequest::failNow(std::string why) {
  impl_->release();
  done_ = true;
  networkError_ = true;
  error_ = std::move(why);
}

// Tells two failures apart. A failed transfer sets networkError_, drops the partial answer and
// reports response code 0, even if a status had arrived. A completed one with status 404 keeps its
// answer and code, and error_ says "HTTP error 404".
void WebRequest::finish(int curlCode) {
  const auto code = static_cast<CURLcode>(curlCode);
  long status = 0;
  curl_easy_getinfo(impl_->easy.get(), CURLINFO_RESPONSE_CODE, &status);
  if (code != CURLE_OK) {
    networkError_ = true;
    if (overflow_) {
      error_ = "answer longer than " + std::to_string(maxAnswerBytes_) + " bytes";
    } else {
      // libcurl does not fill the buffer for every failure, so the general text for the code
      // stands in.
      error_ = impl_->errorBuffer[0] != '\0' ? impl_->errorBuffer : curl_easy_strerror(code);
    }
    answer_.clear();
    responseCode_ = 0;
  } else {
    responseCode_ = status;
    if (status >= 400) error_ = "HTTP error " + std::to_string(status);
  }
  done_ = true;
  // Last, because the status and the error buffer are read through the handle and Impl above.
  impl_->release();
}

void WebClient::pollAll() {
  Shared& s = shared();
  if (s.multi == nullptr || s.active == 0) return;
  int running = 0;
  // Does what the sockets allow at this moment and returns without waiting, so one call seldom
  // completes a transfer.
  curl_multi_perform(s.multi, &running);
  int queued = 0;
  while (CURLMsg* msg = curl_multi_info_read(s.multi, &queued)) {
    if (msg->msg != CURLMSG_DONE) continue;
    WebRequest* request = nullptr;
    // The pointer is the `this` that setTransferOptions stored as CURLOPT_PRIVATE.
    curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &request);
    // Copy the result before finish() removes the handle, which invalidates msg.
    const int result = msg->data.result;
    if (request) request->finish(result);
  }
}

std::size_t WebClient::inFlight() { return shared().active; }

// Only waits, up to atMost, for something to happen; pollAll must follow to act on it.
void WebClient::waitForActivity(std::chrono::milliseconds atMost) {
  Shared& s = shared();
  if (s.multi == nullptr || s.active == 0) return;
  int fds = 0;
  // Unlike curl_multi_wait, curl_multi_poll also sleeps when there is no socket to watch yet, so a
  // loop around it does not spin.
  curl_multi_poll(s.multi, nullptr, 0, static_cast<int>(atMost.count()), &fds);
}

}  // namespace engine
