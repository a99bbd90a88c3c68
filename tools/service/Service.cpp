#include "tools/service/Service.h"

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include <sys/socket.h>
#include <zlib.h>

#include "client/Compression.h"
#include "platform/net/Soap.h"
#include "platform/rtl/Exception.h"
#include "platform/text/Text.h"
#include "tools/service/RawConnection.h"
#include "tools/service/SoapEndpoints.h"

namespace corvinel::tools {

namespace fs = std::filesystem;

namespace {

// The group captures whatever stands before the DLL name; Handle takes it as the request's Base.
constexpr const char* kDllPattern = R"((.*)/ZevazuVedararOrarir\.dll)";
constexpr size_t kMaxRequestBody = 64u << 20;   // one post
constexpr size_t kMaxPendingBody = 256u << 20;  // joined PARTIALXML chunks of one order
// What one order's entry in the chunk store counts beside its bytes, so that the store's limit
// also bounds the number of orders in it.
constexpr size_t kPendingEntryCost = 1024;
constexpr const char* kCorruptBody = "this answer is not a zlib stream";
constexpr const char* kDefaultFault = "The service failed";
constexpr const char* kHtmlErrorPage =
    "<html><head><title>502 Bad Gateway</title></head>"
    "<body><h1>Bad Gateway</h1><p>The proxy server received an invalid response.</p></body>"
    "</html>";

// One zlib stream of `size` zero bytes, deflated slice by slice: small however large it
// inflates.
std::string ZlibOfZeros(std::int64_t size) {
  static const std::string zeros(1 << 20, '\0');
  z_stream z{};
  if (deflateInit(&z, Z_BEST_SPEED) != Z_OK) throw Exception("zlib cannot start");
  std::string out;
  char buffer[64 * 1024];
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    // New input is handed over only when the last slice is used up, since deflate may need several
    // calls when its output buffer fills.
    if (z.avail_in == 0 && size > 0) {
      const auto n = static_cast<uInt>(std::min<std::int64_t>(size, zeros.size()));
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
      z.avail_in = n;
      size -= n;
    }
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    // The size drops as a slice is handed over, so Z_FINISH comes with the last one: 3 MiB leaves
    // 2, 1 and then 0. It is repeated until zlib reports the end of the stream.
    rc = deflate(&z, size == 0 ? Z_FINISH : Z_NO_FLUSH);
    if (rc == Z_STREAM_ERROR) break;
    out.append(buffer, sizeof buffer - z.avail_out);
  }
  deflateEnd(&z);
  return out;
}

// Folds only a to z, which lie 32 above their capitals; other bytes must be equal, whatever the
// locale.
bool SameAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

// A literal text inside a regular expression.
std::string RegexQuote(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (std::string_view(".[]{}()\\*+?^$|").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

// Pairs keep their order and repetitions. Splitting comes before decoding, so an encoded "&" or
// "=" stays part of its value. "a=1&&b" gives a with "1" and b with an empty value.
std::vector<std::pair<std::string, std::string>> ParseQuery(std::string_view query) {
  std::vector<std::pair<std::string, std::string>> params;
  while (!query.empty()) {
    size_t amp = query.find('&');
    std::string_view item = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (item.empty()) continue;
    size_t eq = item.find('=');
    if (eq == std::string_view::npos) params.emplace_back(text::FormDecode(item), "");
    else
      params.emplace_back(text::FormDecode(item.substr(0, eq)),
                          text::FormDecode(item.substr(eq + 1)));
  }
  return params;
}

// FixtureAnswer uses the name as a file name, so neither a dot nor a slash may pass.
bool ValidActionName(std::string_view action) {
  if (action.empty() || action.size() > 64) return false;
  for (char c : action) {
    bool ok =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

int ParseNumber(std::string_view text, int low, int high, const std::string& rule) {
  int value = 0;
  // Nine digits at most keep the value below one billion, so the arithmetic below cannot overflow
  // an int.
  if (text.empty() || text.size() > 9) throw Exception("Bad number in fail rule: " + rule);
  for (char c : text) {
    if (c < '0' || c > '9') throw Exception("Bad number in fail rule: " + rule);
    value = value * 10 + (c - '0');
  }
  if (value < low || value > high) throw Exception("Number out of range in fail rule: " + rule);
  return value;
}

// A reason phrase goes on the status line: no line breaks or other control bytes.
std::string CleanReason(std::string_view reason) {
  std::string out;
  // The cast matters where char is signed: bytes from 128 up would be negative there and be turned
  // into blanks.
  for (char c : reason) out += (static_cast<unsigned char>(c) < 32 || c == 127) ? ' ' : c;
  return out;
}

// Writes the whole response by hand for sending past the HTTP library, hence its own length and
// the announcement that the connection closes.
std::string RawAnswer(int status, const std::string& reason, const std::string& body,
                      const std::string& contentType) {
  std::string out = "HTTP/1.1 " + std::to_string(status) + " " + CleanReason(reason) + "\r\n";
  out += "Content-Type: " + CleanReason(contentType) + "\r\n";
  out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  out += "Connection: close\r\n\r\n";
  out += body;
  return out;
}

// JSON text of 8-bit bytes: each byte is the code point of the same number.
void AppendJsonString(std::string& out, std::string_view bytes) {
  static const char hex[] = "0123456789abcdef";
  out += '"';
  for (char ch : bytes) {
    auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c >= 0x7F) {
          out += "\\u00";
          out += hex[c >> 4];
          out += hex[c & 15];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

std::string Base64(std::string_view bytes) {
  static const char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  // Written as i + 2 < size because size - 2 would wrap around for inputs shorter than two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                 static_cast<unsigned char>(bytes[i + 1]) << 8 |
                 static_cast<unsigned char>(bytes[i + 2]);
    out += table[v >> 18];
    out += table[(v >> 12) & 63];
    out += table[(v >> 6) & 63];
    out += table[v & 63];
  }
  // One or two bytes are left over and are padded to four characters: "Hi" gives "SGk=", a single
  // byte ends in "==".
  if (i < bytes.size()) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += table[v >> 18];
    out += table[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? table[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// Text is what a person could read: no control bytes but TAB, CR and LF.
bool IsText(std::string_view bytes) {
  // Bytes from 0x80 up count as text, so only a control byte sends a body to the record as Base64.
  for (char ch : bytes) {
    auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 && c != '\t' && c != '\r' && c != '\n') return false;
  }
  return true;
}

// Makes one JSON object per line; line breaks inside values are escaped, so the only real one ends
// the record. The SOAP fields appear only when Service is set, the error and failure fields only
// when they hold something.
std::string RecordLine(const TServiceRequest& r) {
  std::string line = "{\"base\":";
  AppendJsonString(line, r.Base);
  line += ",\"query\":";
  AppendJsonString(line, r.Query);
  line += ",\"action\":";
  AppendJsonString(line, r.Action);
  line += ",\"params\":{";
  bool first = true;
  for (const auto& [name, value] : r.Params) {
    if (!first) line += ',';
    first = false;
    AppendJsonString(line, name);
    line += ':';
    AppendJsonString(line, value);
  }
  line += "}";
  if (!r.Service.empty()) {
    line += ",\"service\":";
    AppendJsonString(line, r.Service);
    line += ",\"soap_action\":";
    AppendJsonString(line, r.SoapAction);
    line += ",\"content_type\":";
    AppendJsonString(line, r.ContentType);
  }
  line += ",\"compressed\":";
  line += r.Compressed ? "true" : "false";
  line += ",\"parts\":" + std::to_string(r.Parts);
  const bool text = IsText(r.Body);
  line += ",\"encoding\":";
  line += text ? "\"text\"" : "\"base64\"";
  line += ",\"body\":";
  AppendJsonString(line, text ? r.Body : Base64(r.Body));
  if (!r.BodyError.empty()) {
    line += ",\"body_error\":";
    AppendJsonString(line, r.BodyError);
  }
  if (!r.Failure.empty()) {
    line += ",\"fail\":";
    AppendJsonString(line, r.Failure);
  }
  line += "}\n";
  return line;
}

}  // namespace

TFailRule ParseFailRule(std::string_view text) {
  TFailRule rule;
  // The rule keeps its own text, which Handle and HandleSoap copy into the request's record as the
  // failure played.
  rule.text = std::string(text);
  const std::string& t = rule.text;
  using K = TFailRule::Kind;
  if (t == "reset") {
    rule.kind = K::Reset;
  } else if (t == "timeout") {
    rule.kind = K::Timeout;
  } else if (t == "empty") {
    rule.kind = K::Empty;
  } else if (t == "corrupt") {
    rule.kind = K::Corrupt;
  } else if (t == "fault" || t.rfind("fault:", 0) == 0) {
    rule.kind = K::Fault;
    // Both "fault" and "fault:" take the default text, as neither is longer than six characters;
    // "fault:Busy" gives "Busy".
    rule.reason = t.size() > 6 ? t.substr(6) : kDefaultFault;
  } else if (t == "html") {
    rule.kind = K::Html;
  } else if (t.rfind("huge:", 0) == 0) {
    rule.kind = K::Huge;
    rule.megabytes = ParseNumber(std::string_view(t).substr(5), 1, 65536, t);
  } else if (t.rfind("bomb:", 0) == 0) {
    rule.kind = K::Bomb;
    rule.megabytes = ParseNumber(std::string_view(t).substr(5), 1, 65536, t);
  } else if (t.rfind("slow:", 0) == 0) {
    rule.kind = K::Slow;
    rule.milliseconds = ParseNumber(std::string_view(t).substr(5), 0, 600000, t);
  } else if (t.rfind("status:", 0) == 0) {
    rule.kind = K::Status;
    std::string_view rest = std::string_view(t).substr(7);
    size_t colon = rest.find(':');
    // "status:503:Busy" leaves "503:Busy", split into 503 and "Busy". Without a second colon the
    // whole rest is the number and the reason stays empty.
    rule.status = ParseNumber(rest.substr(0, colon), 100, 999, t);
    if (colon != std::string_view::npos) rule.reason = CleanReason(rest.substr(colon + 1));
  } else {
    throw Exception("Unknown fail kind \"" + t +
                    "\" (reset, timeout, slow:MS, empty, corrupt, status:CODE[:REASON], "
                    "fault[:TEXT], huge:MB, bomb:MB, html)");
  }
  return rule;
}

// Splits at the first "=", so the text of a fault or reason may contain more of them. The name "*"
// is let through as the rule FailureFor falls back on.
std::pair<std::string, TFailRule> ParseFailOption(std::string_view option) {
  size_t eq = option.find('=');
  if (eq == std::string_view::npos || eq == 0)
    throw Exception("A fail rule is ACTION=KIND: " + std::string(option));
  std::string action(option.substr(0, eq));
  if (action != "*" && !ValidActionName(action))
    throw Exception("Bad action name in fail rule: " + action);
  return {action, ParseFailRule(option.substr(eq + 1))};
}

// The first parameter of that name wins, in any ASCII case. A missing parameter looks the same as
// an empty one.
std::string TServiceRequest::Param(std::string_view name) const {
  for (const auto& [n, v] : Params)
    if (SameAscii(n, name)) return v;
  return {};
}

// Tries the file for the action and order first, such as "ACTION.123", then the one for the action
// alone. With no folder, an invalid action or neither file, the default answer is returned.
TServiceAnswer FixtureAnswer(const fs::path& folder, const TServiceRequest& request) {
  TServiceAnswer answer;
  if (folder.empty() || !ValidActionName(request.Action)) return answer;
  std::vector<fs::path> candidates;
  // The order number becomes part of a file name: nothing that could leave the folder.
  const std::string order = request.Param("OrderID");
  if (!order.empty() && order.find('/') == std::string::npos &&
      order.find('\0') == std::string::npos && request.Action.size() + 1 + order.size() <= 255)
    candidates.push_back(folder / (request.Action + "." + order));
  candidates.push_back(folder / request.Action);
  for (const auto& path : candidates) {
    std::error_code ec;
    // The error_code form reports a failed lookup as "not a regular file" instead of throwing, so
    // the next candidate is tried.
    if (!fs::is_regular_file(path, ec)) continue;
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
      answer.Status = 500;
      answer.Reason = "Fixture file unreadable";
      return answer;
    }
    answer.Body = std::move(bytes);
    return answer;
  }
  return answer;
}

struct TService::Impl {
  explicit Impl(TServiceOptions o) : options(std::move(o)) {
    for (auto& [action, rule] : options.Failures) failures[action] = rule;
  }

  TServiceOptions options;
  httplib::Server server;
  std::thread thread;
  int port = 0;
  // Atomic because HoldThenClose is handed it while the mutex is not held.
  std::atomic<bool> stopping{false};
  bool started = false;

  mutable std::mutex mutex;  // guards everything below
  std::condition_variable wake;
  std::map<std::string, TFailRule> failures;
  std::map<std::string, TActionHandler> handlers;
  struct TPending {
    // Each chunk as it came: a string grown by appending holds up to twice its bytes.
    std::vector<std::string> chunks;
    size_t bytes = 0;  // the chunks' bytes together
    int parts = 0;
    std::chrono::steady_clock::time_point touched;  // the last chunk's arrival
  };
  std::map<std::string, TPending> pending;  // PARTIALXML chunks by order
  size_t pendingCost = 0;                   // their bytes and entries, as the limit counts
  std::vector<TServiceRequest> requests;
  std::ofstream record;

  // A rule for the exact name goes before "*". The result is a copy, so the rules may change while
  // this one is being played.
  std::optional<TFailRule> FailureFor(const std::string& action) {
    std::lock_guard lock(mutex);
    auto it = failures.find(action);
    if (it == failures.end()) it = failures.find("*");
    if (it == failures.end()) return std::nullopt;
    return it->second;
  }

  // Chunks and the body that follows them belong together when they come from the same order,
  // company, user and county (the chunks go to the link address whatever the action's is).
  static std::string ChunkKey(const TServiceRequest& r) {
    // The separator keeps the parts distinct: order "12" with company "3" must not share a key
    // with order "1" and company "23".
    return r.Param("OrderID") + '\x1f' + r.Param("Company") + '\x1f' + r.Param("UserID") + '\x1f' +
           r.Param("County");
  }

  // The chunk store, under the lock. Chunks whose action never came (a client that died or
  // gave up) expire; the store as a whole stays under its limit.
  void ExpirePending() {
    const auto now = std::chrono::steady_clock::now();
    for (auto it = pending.begin(); it != pending.end();) {
      // DropPending returns the entry after the erased one; advancing the erased iterator would be
      // invalid.
      if (now - it->second.touched >= options.PendingExpiry) it = DropPending(it);
      else ++it;
    }
  }
  std::map<std::string, TPending>::iterator DropPending(
      std::map<std::string, TPending>::iterator it) {
    // Gives back just what AddPending charged for the entry, and has to read the byte count before
    // the entry is erased.
    pendingCost -= it->second.bytes + kPendingEntryCost;
    return pending.erase(it);
  }
  // Adds a chunk to its order's entry; false (and the order's chunks dropped, since its body
  // cannot be whole any more) when the order or the store would pass its limit.
  bool AddPending(const std::string& key, const std::string& chunk) {
    // Expiry comes first: it may make room for this chunk, and it could erase the very entry that
    // the lookup below finds.
    ExpirePending();
    auto it = pending.find(key);
    const bool fresh = it == pending.end();
    const size_t had = fresh ? 0 : it->second.bytes;
    // A first chunk of 1000 bytes costs 2024 and a second one 1000; dropping the entry then
    // returns 2000 + 1024, the same 3024.
    const size_t cost = chunk.size() + (fresh ? kPendingEntryCost : 0);
    if (had + chunk.size() > kMaxPendingBody || pendingCost + cost > options.PendingLimit) {
      if (!fresh) DropPending(it);
      return false;
    }
    if (fresh) it = pending.emplace(key, TPending()).first;
    it->second.chunks.emplace_back(chunk);  // a copy holds exactly its bytes
    it->second.bytes += chunk.size();
    ++it->second.parts;
    it->second.touched = std::chrono::steady_clock::now();
    pendingCost += cost;
    return true;
  }

  // Writing under the lock keeps lines of concurrent requests from mixing, and the flush puts each
  // one in the file before its answer is sent.
  void Remember(const TServiceRequest& r) {
    std::lock_guard lock(mutex);
    if (record.is_open()) {
      record << RecordLine(r);
      record.flush();
    }
    if (options.KeepRequests) requests.push_back(r);
  }

  void Sleep(std::chrono::milliseconds ms) {
    std::unique_lock lock(mutex);
    // The predicate makes the wait ignore stray wake-ups, yet end early once Stop has set the
    // flag.
    wake.wait_for(lock, ms, [this] { return stopping.load(); });
  }

  // The order matters: the fail rule is looked up before joining because it decides whether chunks
  // are used up, and the request is recorded before any refusal so that refused ones are recorded
  // too.
  void Handle(const httplib::Request& req, httplib::Response& res) {
    TServiceRequest r;
    r.Base = req.matches.size() > 1 ? req.matches[1].str() : std::string();
    if (size_t q = req.target.find('?'); q != std::string::npos) r.Query = req.target.substr(q + 1);
    r.Params = ParseQuery(r.Query);
    r.Action = r.Param("Action");
    r.Compressed = r.Param("Compression") == "COMPRESSION_UZIP";

    std::optional<TFailRule> rule = FailureFor(r.Action);
    using K = TFailRule::Kind;
    if (rule) r.Failure = rule->text;
    // Only a request the service carries out takes part in joining: a failed one is sent again.
    const bool carriedOut =
        !rule || rule->kind == K::Slow || rule->kind == K::Empty || rule->kind == K::Corrupt;

    // Only noted here and answered after Remember, so the request is recorded first and a fail
    // rule goes before the 413.
    bool tooLarge = false;
    if (r.Action == "PARTIALXML") {
      r.Body = req.body;
      if (carriedOut) {
        std::lock_guard lock(mutex);
        tooLarge = !AddPending(ChunkKey(r), req.body);
      }
    } else {
      {
        // The lock covers only the joining; decompression runs outside it and does not hold up
        // other requests.
        std::lock_guard lock(mutex);
        ExpirePending();
        auto it = pending.find(ChunkKey(r));
        if (it != pending.end()) {
          r.Body.reserve(it->second.bytes + req.body.size());
          for (const std::string& chunk : it->second.chunks) r.Body += chunk;
          r.Parts = it->second.parts;
          // A request that is to fail still shows the joined body in the record, but leaves the
          // chunks in place for the client's next try.
          if (carriedOut) DropPending(it);
        }
      }
      r.Body += req.body;
      if (r.Compressed && !r.Body.empty()) {
        try {
          // The chunks are slices of one compressed body, so they are joined before this call.
          // When it throws, the body stays as received and is recorded that way.
          r.Body = DecompressString(r.Body);
        } catch (const Exception& e) {
          r.BodyError = e.what();
        }
      }
    }
    Remember(r);
    if (rule && PlayFailure(*rule, req, res)) return;
    if (tooLarge) return Answer(req, res, {413, "Request Entity Too Large", {}}, false);
    // Checked after the fail rules, so a rule for "*" also applies to a request with a missing or
    // malformed action.
    if (!ValidActionName(r.Action)) return Answer(req, res, {400, "Unknown action", {}}, false);
    if (!r.BodyError.empty()) return Answer(req, res, {400, "Bad compressed body", {}}, false);

    TActionHandler handler = HandlerFor(r.Action);
    TServiceAnswer answer;
    try {
      // The handler runs without the mutex, so it may itself change rules or handlers, and
      // requests can be inside it at the same time.
      answer = handler ? handler(r) : FixtureAnswer(options.Fixtures, r);
    } catch (const std::exception& e) {
      answer = {500, std::string("Service failure: ") + e.what(), {}};
    }
    Answer(req, res, std::move(answer), r.Compressed);
  }

  // Returns a copy, or an empty function that tests false, so that a handler replaced meanwhile
  // stays alive for the call in progress.
  TActionHandler HandlerFor(const std::string& action) {
    std::lock_guard lock(mutex);
    auto it = handlers.find(action);
    return it == handlers.end() ? TActionHandler() : it->second;
  }

  // Plays a fail rule; false when the normal answer follows (after a slow one's delay).
  bool PlayFailure(const TFailRule& rule, const httplib::Request& req, httplib::Response& res) {
    using K = TFailRule::Kind;
    switch (rule.kind) {
      case K::Reset:
        // Works on the socket itself, below the HTTP library. When it cannot be found, a plain 500
        // stands in for the reset.
        if (int fd = Connection(req); fd >= 0) {
          ResetConnection(fd);
          return true;
        }
        Fallback(res, 500, "reset");
        return true;
      case K::Timeout:
        if (int fd = Connection(req); fd >= 0) {
          HoldThenClose(fd, options.HoldLimit, stopping);
          return true;
        }
        // Without the socket the worker waits here instead, until the limit passes or the service
        // stops.
        Sleep(options.HoldLimit);
        Fallback(res, 500, "timeout");
        return true;
      case K::Status: Answer(req, res, {rule.status, rule.reason, {}}, false); return true;
      case K::Empty: Answer(req, res, {}, false); return true;
      case K::Corrupt: Answer(req, res, {200, "", kCorruptBody}, false); return true;
      case K::Fault:
        Answer(req, res, SoapFaultAnswer("SOAP-ENV:Server", rule.reason), false);
        return true;
      case K::Slow: Sleep(std::chrono::milliseconds(rule.milliseconds)); return false;
      // Widened before the shift: 65536 megabytes are 2 to the power of 36 bytes, more than an int
      // can hold. These bytes all cross the wire.
      case K::Huge: StreamZeros(res, std::int64_t{rule.megabytes} << 20); return true;
      case K::Bomb:
        // The body is already a zlib stream, so compression is off; the client receives little and
        // meets the full size only on inflating.
        Answer(req, res, {200, "", ZlibOfZeros(std::int64_t{rule.megabytes} << 20)}, false);
        return true;
      case K::Html: Answer(req, res, {200, "", kHtmlErrorPage, "text/html"}, false); return true;
    }
    return false;
  }

  // A SOAP request: recorded, failed on demand, answered by handler, fixture or built-in answer.
  void HandleSoap(const TSoapEndpoint& endpoint, const httplib::Request& req,
                  httplib::Response& res) {
    // The operation name in the envelope serves as the Action, so fail rules and handlers
    // registered by name work here as for plain actions.
    TServiceRequest r;
    r.Base = req.matches.size() > 1 ? req.matches[1].str() : std::string();
    if (size_t q = req.target.find('?'); q != std::string::npos) r.Query = req.target.substr(q + 1);
    r.Params = ParseQuery(r.Query);
    r.Service = endpoint.Interface->Name;
    r.SoapAction = req.get_header_value("SOAPAction");
    r.ContentType = req.get_header_value("Content-Type");
    r.Body = req.body;
    std::optional<net::TSoapMessage> message;
    std::string error;
    try {
      // When reading fails the Action stays empty, so of the usual rules only "*" still applies.
      // The error is kept until the request has been recorded.
      message = net::ReadEnvelope(r.Body, ContentCharset(r.ContentType));
      r.Action = message->Operation.Name;
    } catch (const net::ESoapFault& e) {
      error = "A fault is no request: " + e.FaultString();
    } catch (const std::exception& e) {
      error = e.what();
    }

    std::optional<TFailRule> rule = FailureFor(r.Action);
    if (rule) r.Failure = rule->text;
    Remember(r);
    if (rule && PlayFailure(*rule, req, res)) return;
    if (!message) return Answer(req, res, SoapFaultAnswer("SOAP-ENV:Client", error), false);

    TActionHandler handler = HandlerFor(r.Action);
    TServiceAnswer answer;
    try {
      answer = handler ? handler(r) : SoapAnswer(endpoint, *message, options.Fixtures);
    } catch (const std::exception& e) {
      answer = SoapFaultAnswer("SOAP-ENV:Server", std::string("Service failure: ") + e.what());
    }
    Answer(req, res, std::move(answer), false);
  }

  // The WSDL names the endpoint under the prefix the request came by.
  void HandleWSDL(const TSoapEndpoint& endpoint, const httplib::Request& req,
                  httplib::Response& res) {
    // Recorded like other requests, but no fail rule or handler is consulted.
    TServiceRequest r;
    r.Base = req.matches.size() > 1 ? req.matches[1].str() : std::string();
    if (size_t q = req.target.find('?'); q != std::string::npos) r.Query = req.target.substr(q + 1);
    r.Params = ParseQuery(r.Query);
    r.Service = endpoint.Interface->Name;
    Remember(r);
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + r.Base + endpoint.Path;
    res.status = 200;
    res.set_content(EndpointWSDL(endpoint, url), "text/xml; charset=utf-8");
  }

  int Connection(const httplib::Request& req) const {
    return FindConnection(port, req.remote_addr, req.remote_port);
  }

  // Zeros in slices as the client takes them, with no length announced; stops when it hangs up.
  static void StreamZeros(httplib::Response& res, std::int64_t size) {
    res.status = 200;
    res.set_chunked_content_provider(
        "application/octet-stream", [size](size_t offset, httplib::DataSink& sink) {
          static const std::string zeros(256 * 1024, '\0');
          // The offset is what has been sent so far. For 1 MiB, four slices of 256 KiB go out and
          // the fifth call finds nothing left and ends the body.
          const auto left = size - static_cast<std::int64_t>(offset);
          if (left <= 0) {
            sink.done();
            return true;
          }
          const auto n = static_cast<size_t>(std::min<std::int64_t>(left, zeros.size()));
          // A failed write returns false, which makes the library give up the response.
          return sink.write(zeros.data(), n);
        });
  }

  static void Fallback(httplib::Response& res, int status, const char* what) {
    std::cerr << "corvinel-service: connection socket not found, " << what << " answered as "
              << status << "\n";
    res.status = status;
    res.set_header("Connection", "close");
  }

  void Answer(const httplib::Request& req, httplib::Response& res, TServiceAnswer answer,
              bool compress) {
    // Only a non-empty body with status 200 is compressed; error bodies go out plain.
    if (answer.Status == 200 && compress && !answer.Body.empty())
      answer.Body = CompressString(answer.Body);
    const std::string contentType =
        answer.ContentType.empty() ? "application/octet-stream" : answer.ContentType;
    // The library can send this case itself and keep the connection open. A 200 with its own
    // reason takes the handwritten way below.
    if (answer.Status == 200 && answer.Reason.empty()) {
      res.status = 200;
      res.set_content(answer.Body, contentType);
      return;
    }
    // A reason phrase of our own (or none) needs the status line written by hand.
    if (int fd = Connection(req); fd >= 0)
      return AnswerAndClose(fd, RawAnswer(answer.Status, answer.Reason, answer.Body, contentType));
    // Without the socket the status and body still arrive, but the reason phrase in the answer is
    // not used.
    res.status = answer.Status;
    res.set_content(answer.Body, contentType);
  }
};

TService::TService(TServiceOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

// The thread has to be joined before it is destroyed, as destroying a joinable std::thread
// terminates the process.
TService::~TService() { Stop(); }

// Replaces an earlier handler for that name; an empty function brings back the fixture or built-in
// answer.
void TService::SetHandler(const std::string& action, TActionHandler handler) {
  std::lock_guard lock(impl_->mutex);
  impl_->handlers[action] = std::move(handler);
}

void TService::Start() {
  Impl& d = *impl_;
  if (d.started) throw Exception("The service has been started already.");
  // A peer that goes away while an answer is written must not end the process.
  std::signal(SIGPIPE, SIG_IGN);
  if (!d.options.Record.empty()) {
    // Appends, so the lines of earlier runs stay in the file.
    d.record.open(d.options.Record, std::ios::app | std::ios::binary);
    if (!d.record) throw Exception("Cannot open the record file " + d.options.Record.string());
  }
  // Sixteen workers serve the requests, and one that sleeps for a slow rule occupies its worker
  // for that time.
  d.server.new_task_queue = [] { return new httplib::ThreadPool(16); };
  d.server.set_payload_max_length(kMaxRequestBody);
  // The headers and the body go out in two writes: with Nagle on, the body waits for the
  // client's delayed ACK (tens of milliseconds) on a kept-alive connection.
  d.server.set_tcp_nodelay(true);
  auto handle = [&d](const httplib::Request& req, httplib::Response& res) { d.Handle(req, res); };
  d.server.Post(kDllPattern, handle);
  d.server.Get(kDllPattern, handle);
  // The routes keep references to the endpoints, so the list has to outlive the server.
  for (const TSoapEndpoint& e : SoapEndpoints()) {
    d.server.Post("(.*)" + RegexQuote(e.Path),
                  [&d, &e](const httplib::Request& req, httplib::Response& res) {
                    d.HandleSoap(e, req, res);
                  });
    auto wsdl = [&d, &e](const httplib::Request& req, httplib::Response& res) {
      d.HandleWSDL(e, req, res);
    };
    d.server.Get("(.*)" + RegexQuote(e.WSDLPath), wsdl);
    // With equal paths the route above already covers both addresses.
    if (e.WSDLPath != e.Path) d.server.Get("(.*)" + RegexQuote(e.Path), wsdl);
  }
  // Port 0 lets the system choose a free port, which Port() and BaseURL() then report. A number
  // out of range or a failed bind ends in the exception below.
  if (d.options.Port == 0) {
    d.port = d.server.bind_to_any_port("127.0.0.1");
  } else if (d.options.Port > 0 && d.options.Port < 65536 &&
             d.server.bind_to_port("127.0.0.1", d.options.Port)) {
    d.port = d.options.Port;
  } else {
    d.port = -1;
  }
  if (d.port <= 0) throw Exception("Cannot listen on 127.0.0.1:" + std::to_string(d.options.Port));
  // A refusal here is only reported, since the service can work with the shorter queue.
  if (!RaiseListenBacklog(d.port, SOMAXCONN))
    std::cerr << "corvinel-service: could not lengthen the listen backlog\n";
  d.started = true;
  // listen_after_bind blocks until the server is stopped, so it needs a thread of its own.
  d.thread = std::thread([&d] { d.server.listen_after_bind(); });
  // Stop() only reaches a server that runs: wait for it to take connections.
  for (int i = 0; i < 500 && !d.server.is_running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void TService::Stop() {
  Impl& d = *impl_;
  // Covers both a service that was not started and a second call, such as the destructor's after
  // an explicit Stop.
  if (!d.thread.joinable()) return;
  {
    std::lock_guard lock(d.mutex);
    // Set under the mutex so that a request in Sleep cannot check the flag, miss the notification
    // and then wait its full time.
    d.stopping = true;
  }
  // Comes before the join, which would otherwise wait for sleeping requests to run out their
  // delay.
  d.wake.notify_all();
  d.server.stop();
  d.thread.join();
}

int TService::Port() const { return impl_->port; }

std::string TService::BaseURL(std::string_view prefix) const {
  return "http://127.0.0.1:" + std::to_string(impl_->port) + std::string(prefix);
}

void TService::SetFailure(const std::string& action, const TFailRule& rule) {
  std::lock_guard lock(impl_->mutex);
  impl_->failures[action] = rule;
}

// Also removes the rules given in the options, because the constructor put them into this same
// map.
void TService::ClearFailures() {
  std::lock_guard lock(impl_->mutex);
  impl_->failures.clear();
}

// Returns a copy taken under the lock. It stays empty unless the KeepRequests option is set.
std::vector<TServiceRequest> TService::Requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests;
}

// Forgets only the requests kept in memory; the record file keeps its lines.
void TService::ClearRequests() {
  std::lock_guard lock(impl_->mutex);
  impl_->requests.clear();
}

}  // namespace corvinel::tools
