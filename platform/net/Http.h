#pragma once
// HTTP client over libcurl: one new connection per call, bodies as byte strings, transport
// failures as exceptions whose message carries the Windows socket error number the system
// tests for (10054 reset, 10060 time-out, 10061 refused).
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/rtl/Exception.h"

namespace corvinel::net {

// Windows socket error numbers carried by transport failures.
inline constexpr int kSocketReset = 10054;
inline constexpr int kSocketTimeout = 10060;
inline constexpr int kSocketRefused = 10061;
inline constexpr int kHostNotFound = 11001;

// A failure below HTTP: no complete answer arrived. Code() is one of the socket error numbers
// above, or 0 for a failure that has none (bad URL, TLS certificate refused, ...).
class ETransportError : public Exception {
 public:
  ETransportError(int code, const std::string& message);
  int Code() const { return code_; }

 private:
  int code_;
};

// The answer grew past THttpClient::MaxAnswerSize: the transfer was stopped there.
class EAnswerTooLarge : public ETransportError {
 public:
  explicit EAnswerTooLarge(std::int64_t limit);
  std::int64_t Limit() const { return limit_; }

 private:
  std::int64_t limit_;
};

struct THttpResponse {
  int StatusCode = 0;
  std::string StatusText;  // the reason phrase of the status line; empty when none was sent
  std::string Body;
  std::string ContentType;  // the Content-Type header of the answer; empty when none was sent
};

// Request header lines (name, value). A Content-Type here replaces the default one.
using THttpHeaders = std::vector<std::pair<std::string, std::string>>;

// The waits every new client starts with (THttpClient, the SOAP clients). A silent server
// costs at most Connect + Stall; one that keeps sending, however slowly, is never cut off.
struct THttpTimeouts {
  std::chrono::milliseconds Connect{10000};
  // No byte either way for this long ends the exchange as a time-out (checked about once a
  // second; 0 = never).
  std::chrono::milliseconds Stall{30000};
};
THttpTimeouts DefaultTimeouts();
// For tests and hosts that need other waits; clients made afterwards take them.
void SetDefaultTimeouts(const THttpTimeouts& timeouts);

// One object may make many calls, each on a fresh connection; one thread at a time.
class THttpClient {
 public:
  THttpClient();

  // Time-outs: ConnectTimeout bounds the connection set-up, StallTimeout a wait without
  // progress, Timeout the whole exchange (0 = no such limit, the default).
  std::chrono::milliseconds ConnectTimeout;
  std::chrono::milliseconds StallTimeout;
  std::chrono::milliseconds Timeout{0};
  // The largest answer body taken, in bytes; 0 = no limit. A longer one (announced or arriving)
  // stops the transfer at once and throws EAnswerTooLarge: never more than this is held.
  std::int64_t MaxAnswerSize = 0;
  // When set, the answer's body goes here piece by piece as it arrives and is not held
  // (THttpResponse::Body stays empty); MaxAnswerSize still counts it. An exception it throws
  // stops the transfer and leaves the call.
  std::function<void(std::string_view piece)> BodySink;
  // Called while the answer arrives (bytes so far, announced total or 0 when unknown).
  std::function<void(std::int64_t received, std::int64_t total)> OnProgress;
  // Work of the caller's own done on the calling thread while the exchange waits for the
  // network: called again and again, the exchange looked after between calls, as long as it
  // returns true; false when it has nothing to do (then the call waits as without it). A piece
  // should be short (some tens of microseconds), as the answer is seen only between pieces. It
  // must not throw. The exchange itself is the same, byte for byte.
  std::function<bool()> WhileWaiting;

  // Posts the bytes (Content-Type application/octet-stream) and returns the answer whatever its
  // status. Throws ETransportError when no complete answer arrived, also after a status line
  // (a cut body is a failure, never a short success).
  THttpResponse Post(const std::string& url, std::string_view body);
  // The same with extra header lines; a name or value holding CR, LF or NUL, or a name with
  // ':' or blanks, throws Exception before anything is sent.
  THttpResponse Post(const std::string& url, std::string_view body, const THttpHeaders& headers);
  THttpResponse Get(const std::string& url);

  // Status of the last call: its code and reason phrase when a status line arrived, else 0 and
  // empty (also after a failure that came before any status line).
  int ResponseCode() const { return responseCode_; }
  const std::string& ResponseText() const { return responseText_; }

 private:
  THttpResponse Perform(const std::string& url, const std::string_view* body,
                        const THttpHeaders& headers);
  // curl_easy_perform, with WhileWaiting's pieces run in the waits.
  int Transfer(void* easy);

  int responseCode_ = 0;
  std::string responseText_;
};

}  // namespace corvinel::net
