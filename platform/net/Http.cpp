#include "platform/net/Http.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>

namespace corvinel::net {

ETransportError::ETransportError(int code, const std::string& message)
    : Exception(message), code_(code) {}

EAnswerTooLarge::EAnswerTooLarge(std::int64_t limit)
    : ETransportError(0, "The answer is larger than " + std::to_string(limit) + " bytes."),
      limit_(limit) {}

namespace {

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
      throw Exception("The HTTP library could not be initialised.");
  });
}

struct TEasyDeleter {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct TListDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

struct TTransfer {
  std::string body;
  std::int64_t received = 0;
  const std::function<void(std::string_view)>* sink = nullptr;
  int statusCode = 0;
  std::string statusText;
  const std::function<void(std::int64_t, std::int64_t)>* progress = nullptr;  // may be empty
  std::exception_ptr callbackError;
  std::int64_t maxBody = 0;  // 0 = no limit
  bool tooLarge = false;
  // No byte either way for `stall` ends the transfer (0 = never).
  std::chrono::milliseconds stall{0};
  std::chrono::steady_clock::time_point lastProgress = std::chrono::steady_clock::now();
  curl_off_t lastDown = 0;
  curl_off_t lastUp = 0;
  bool stalled = false;
};

// Room for `more` bytes, growing in steps of limit / 2^k so that the last step is the limit
// itself, taken from half of it: the old and the new block together never pass the limit.
// (std::string::reserve would round a step short of double up to double, and a body just over
// half the limit would then take a block of twice it.) A fresh string takes exactly what it is
// asked for.
void GrowWithin(std::string& body, size_t more, std::int64_t limit) {
  const auto need = static_cast<std::uint64_t>(body.size() + more);
  auto step = static_cast<std::uint64_t>(limit);
  while (step / 2 >= need && step / 2 >= 4096) step /= 2;
  std::string larger;
  larger.reserve(step);
  larger.append(body);
  body.swap(larger);
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<TTransfer*>(user);
  const size_t n = size * count;
  if (t->maxBody > 0 &&
      static_cast<std::uint64_t>(t->received) + n > static_cast<std::uint64_t>(t->maxBody)) {
    // Returning less than was given stops the transfer.
    t->tooLarge = true;
    return 0;
  }
  t->received += static_cast<std::int64_t>(n);
  if (t->sink) {
    try {
      (*t->sink)(std::string_view(data, n));
    } catch (...) {
      // As in the progress callback: no exception crosses libcurl.
      t->callbackError = std::current_exception();
      return 0;
    }
    return n;
  }
  if (t->maxBody > 0 && t->body.size() + n > t->body.capacity()) GrowWithin(t->body, n, t->maxBody);
  t->body.append(data, n);
  return n;
}

// Reads "HTTP/1.1 200 OK": the code and the reason phrase (empty when the server sent none).
// Every status line replaces the one before (a 100 Continue comes before the real one).
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<TTransfer*>(user);
  std::string_view line(data, size * count);
  if (line.substr(0, 5) == "HTTP/") {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    t->statusCode = 0;
    t->statusText.clear();
    size_t sp = line.find(' ');
    if (sp != std::string_view::npos) {
      std::string_view rest = line.substr(sp + 1);
      size_t sp2 = rest.find(' ');
      std::string_view code = rest.substr(0, sp2);
      int value = 0;
      for (char c : code) {
        if (c < '0' || c > '9' || value > 99999) break;
        value = value * 10 + (c - '0');
      }
      t->statusCode = value;
      if (sp2 != std::string_view::npos) t->statusText.assign(rest.substr(sp2 + 1));
    }
  }
  return size * count;
}

// Called at least about once a second, also while nothing moves (libcurl's own low-speed
// check averages over several seconds and counts the request's bytes, so it fires late).
int ProgressThunk(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
  auto* t = static_cast<TTransfer*>(user);
  const auto now = std::chrono::steady_clock::now();
  if (dlnow != t->lastDown || ulnow != t->lastUp) {
    t->lastDown = dlnow;
    t->lastUp = ulnow;
    t->lastProgress = now;
  } else if (t->stall.count() > 0 && now - t->lastProgress >= t->stall) {
    t->stalled = true;
    return 1;
  }
  if (!*t->progress) return 0;
  try {
    (*t->progress)(static_cast<std::int64_t>(dlnow), static_cast<std::int64_t>(dltotal));
  } catch (...) {
    // Never let an exception cross libcurl: stop the transfer and rethrow after it.
    t->callbackError = std::current_exception();
    return 1;
  }
  return 0;
}

struct TFailure {
  int code;
  const char* what;
};

// The socket error number the system's retry logic looks for.
TFailure Classify(CURLcode rc, long osErrno) {
  switch (rc) {
    case CURLE_OPERATION_TIMEDOUT: return {kSocketTimeout, "Connection timed out"};
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
      if (osErrno == ETIMEDOUT) return {kSocketTimeout, "Connection timed out"};
      if (osErrno == ECONNRESET) return {kSocketReset, "Connection reset by peer"};
      if (osErrno == ENETUNREACH) return {10051, "Network is unreachable"};
      if (osErrno == EHOSTUNREACH) return {10065, "No route to host"};
      if (rc == CURLE_SSL_CONNECT_ERROR) return {0, "Secure connection failed"};
      return {kSocketRefused, "Connection refused"};
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE: return {kSocketReset, "Connection reset by peer"};
    case CURLE_COULDNT_RESOLVE_HOST: return {kHostNotFound, "Host not found"};
    default: return {0, "HTTP request failed"};
  }
}

// Loopback never goes through a proxy, whatever the environment says about other hosts.
std::string NoProxyList() {
  std::string list = "localhost,127.0.0.1,::1";
  for (const char* name : {"no_proxy", "NO_PROXY"}) {
    if (const char* v = std::getenv(name); v && *v) {
      list += ',';
      list += v;
      break;
    }
  }
  return list;
}

}  // namespace

namespace {
std::atomic<std::int64_t> gConnectMs{THttpTimeouts{}.Connect.count()};
std::atomic<std::int64_t> gStallMs{THttpTimeouts{}.Stall.count()};
}  // namespace

THttpTimeouts DefaultTimeouts() {
  return {std::chrono::milliseconds(gConnectMs.load()), std::chrono::milliseconds(gStallMs.load())};
}

void SetDefaultTimeouts(const THttpTimeouts& timeouts) {
  gConnectMs = timeouts.Connect.count();
  gStallMs = timeouts.Stall.count();
}

THttpClient::THttpClient()
    : ConnectTimeout(DefaultTimeouts().Connect), StallTimeout(DefaultTimeouts().Stall) {
  GlobalInit();
}

int THttpClient::Transfer(void* easy) {
  CURL* h = static_cast<CURL*>(easy);
  if (!WhileWaiting) return curl_easy_perform(h);
  // The easy handle driven by a multi handle of its own, as curl_easy_perform drives it, but
  // with the caller's pieces of work done where it would sleep.
  struct TMulti {
    CURLM* multi = curl_multi_init();
    CURL* easy = nullptr;
    ~TMulti() {
      if (easy) curl_multi_remove_handle(multi, easy);
      if (multi) curl_multi_cleanup(multi);
    }
  } m;
  if (!m.multi || curl_multi_add_handle(m.multi, h) != CURLM_OK) return CURLE_OUT_OF_MEMORY;
  m.easy = h;
  bool work = true;
  for (int running = 1;;) {
    if (curl_multi_perform(m.multi, &running) != CURLM_OK) return CURLE_FAILED_INIT;
    if (running == 0) break;
    if (work) work = WhileWaiting();
    // Without work of its own the call sleeps until the exchange can go on (or curl's own timer
    // runs out, which also bounds the wait).
    if (!work && curl_multi_poll(m.multi, nullptr, 0, 1000, nullptr) != CURLM_OK)
      return CURLE_FAILED_INIT;
  }
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(m.multi, &left))
    if (msg->msg == CURLMSG_DONE && msg->easy_handle == h) return msg->data.result;
  return CURLE_FAILED_INIT;
}

THttpResponse THttpClient::Post(const std::string& url, std::string_view body) {
  return Perform(url, &body, {});
}

THttpResponse THttpClient::Post(const std::string& url, std::string_view body,
                                const THttpHeaders& headers) {
  return Perform(url, &body, headers);
}

THttpResponse THttpClient::Get(const std::string& url) { return Perform(url, nullptr, {}); }

namespace {
// A header line must stay one line: no CR, LF or NUL anywhere, a name of visible characters.
void CheckHeader(const std::string& name, const std::string& value) {
  bool ok = !name.empty();
  for (char c : name)
    if (static_cast<unsigned char>(c) <= ' ' || c == ':' || c == 0x7F) ok = false;
  for (char c : value)
    if (c == '\r' || c == '\n' || c == '\0') ok = false;
  if (!ok) throw Exception("Invalid HTTP header: \"" + name + "\"");
}

bool SameHeaderName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}
}  // namespace

THttpResponse THttpClient::Perform(const std::string& url, const std::string_view* body,
                                   const THttpHeaders& extraHeaders) {
  responseCode_ = 0;
  responseText_.clear();
  bool ownContentType = false;
  for (const auto& [name, value] : extraHeaders) {
    CheckHeader(name, value);
    if (SameHeaderName(name, "Content-Type")) ownContentType = true;
  }

  std::unique_ptr<CURL, TEasyDeleter> easy(curl_easy_init());
  if (!easy) throw ETransportError(0, "HTTP request failed: no transfer handle");
  CURL* h = easy.get();

  curl_slist* raw = curl_slist_append(
      nullptr, ownContentType ? "Expect:" : "Content-Type: application/octet-stream");
  std::unique_ptr<curl_slist, TListDeleter> headers(raw);
  // No "Expect: 100-continue" round trip before large bodies.
  if (raw && !ownContentType && !curl_slist_append(raw, "Expect:")) raw = nullptr;
  for (const auto& [name, value] : extraHeaders) {
    // "Name;" is libcurl's way to send a header with an empty value.
    std::string line = value.empty() ? name + ";" : name + ": " + value;
    if (raw && !curl_slist_append(raw, line.c_str())) raw = nullptr;
  }
  if (!raw) throw ETransportError(0, "HTTP request failed: out of memory");

  TTransfer t;
  char errbuf[CURL_ERROR_SIZE] = {0};
  const std::string noProxy = NoProxyList();

  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L);
  curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(ConnectTimeout.count()));
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(Timeout.count()));
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_NOPROXY, noProxy.c_str());
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &OnBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &OnHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
  if (MaxAnswerSize > 0) {
    t.maxBody = MaxAnswerSize;
    // An announced length above the limit stops the transfer before any body byte is read.
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(MaxAnswerSize));
  }
  if (BodySink) t.sink = &BodySink;
  t.progress = &OnProgress;
  t.stall = StallTimeout;
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &ProgressThunk);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  if (body) {
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body->empty() ? "" : body->data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
  } else {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  }

  const CURLcode rc = static_cast<CURLcode>(Transfer(h));
  responseCode_ = t.statusCode;
  responseText_ = t.statusText;
  if (t.callbackError) std::rethrow_exception(t.callbackError);
  if (t.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) throw EAnswerTooLarge(MaxAnswerSize);
  if (t.stalled)
    throw ETransportError(kSocketTimeout, "Socket Error # " + std::to_string(kSocketTimeout) +
                                              "\r\nConnection timed out. (nothing arrived for " +
                                              std::to_string(StallTimeout.count()) + " ms)");
  if (rc != CURLE_OK) {
    long osErrno = 0;
    curl_easy_getinfo(h, CURLINFO_OS_ERRNO, &osErrno);
    TFailure f = Classify(rc, osErrno);
    std::string detail = errbuf[0] ? errbuf : curl_easy_strerror(rc);
    if (f.code)
      throw ETransportError(f.code, "Socket Error # " + std::to_string(f.code) + "\r\n" + f.what +
                                        ". (" + detail + ")");
    throw ETransportError(0, std::string(f.what) + ": " + detail);
  }
  long code = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code);
  responseCode_ = static_cast<int>(code);

  THttpResponse r;
  char* contentType = nullptr;
  if (curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &contentType) == CURLE_OK && contentType)
    r.ContentType = contentType;
  r.StatusCode = responseCode_;
  r.StatusText = responseText_;
  r.Body = std::move(t.body);
  return r;
}

}  // namespace corvinel::net
