#pragma once
// The search-manager service for tests and the demo: serves "/ZevazuVedararOrarir.dll" under any
// path prefix on 127.0.0.1, answers each action through a handler (by default from fixture
// files), joins PARTIALXML chunks to the body of the action that follows them, records every
// request and fails on demand.
//
// Beside it, under any prefix too, the SOAP services the system reaches (SoapEndpoints.h): the
// sanctions-list search "/services/Search", the data collector
// "/VelmorDataCollector_EXE.VelmorDataCollector/soap/IVelmorDataCollector" and the mail service
// "/cvlmail/cvlmail.dll/soap/ICvlMail", the title-plant data service
// "/ugservice/soap/cUGSoapInterfacePortType" (SampleTitlePlant.h) (a GET of each, or of its "/wsdl/" form, gives its WSDL).
// A SOAP request is an action named by its operation ("Search", "getData", "SendEMail"): it is
// recorded, failed and answered by handler like any other; without a handler it answers from
// DIR/OPERATION.KEY.xml (KEY: the searched last name of a sanctions search), else
// DIR/OPERATION.xml, else with the service's built-in answer.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvinel::tools {

// A failure to play instead of the answer.
struct TFailRule {
  enum class Kind { Reset, Timeout, Slow, Empty, Corrupt, Status, Fault, Huge, Bomb, Html };
  Kind kind = Kind::Reset;
  int milliseconds = 0;  // Slow: delay before the normal answer
  int megabytes = 0;     // Huge: the zeros streamed; Bomb: the zeros its zlib stream inflates to
  int status = 0;        // Status: the code
  std::string reason;    // Status: the reason phrase; empty sends none. Fault: the fault string
  std::string text;      // the rule as written, e.g. "status:500:Busy"
};

// "reset", "timeout", "slow:MS", "empty", "corrupt", "status:CODE", "status:CODE:REASON",
// "fault:TEXT" (status 500 with a SOAP fault envelope whose fault string is TEXT), "huge:MB"
// (status 200, MB megabytes of zeros streamed without a length, never held in memory),
// "bomb:MB" (status 200, a small zlib stream that inflates to MB megabytes of zeros), "html"
// (status 200, a proxy's HTML error page).
// Throws Exception with the reason when the text is none of these.
TFailRule ParseFailRule(std::string_view text);
// "ACTION=KIND"; ACTION "*" stands for every action.
std::pair<std::string, TFailRule> ParseFailOption(std::string_view option);

// One request as the service understood it.
struct TServiceRequest {
  std::string Base;    // the path before "/ZevazuVedararOrarir.dll", e.g. "/link" or ""
  std::string Query;   // the raw query string
  std::string Action;  // the Action parameter
  std::vector<std::pair<std::string, std::string>> Params;  // decoded, in order
  std::string Body;         // PARTIALXML: the chunk as sent; else joined and decompressed
  bool Compressed = false;  // the request asked for COMPRESSION_UZIP
  int Parts = 0;            // PARTIALXML chunks joined in front of the body
  std::string Failure;      // the fail rule played ("" when none)
  std::string BodyError;    // why the body could not be decompressed ("" when it could)
  // SOAP requests only: the interface served ("SearchWS", "IVelmorDataCollector", "ICvlMail";
  // empty for the search-manager actions), and two headers exactly as sent ("" when absent).
  // Action is the operation element's name, "" when the body is no envelope; Body the envelope.
  std::string Service;
  std::string SoapAction;  // e.g. "\"\"" for an empty quoted action
  std::string ContentType;

  // The first parameter of that name (ASCII case ignored); "" when there is none.
  std::string Param(std::string_view name) const;
};

struct TServiceAnswer {
  int Status = 200;
  std::string Reason;  // sent as it is; with status 200 an empty one becomes "OK"
  std::string Body;    // plain; the service compresses a 200 answer when the request asked
  // "" sends application/octet-stream. (Its initializer lets {status, reason, body} stay.)
  std::string ContentType{};
};

using TActionHandler = std::function<TServiceAnswer(const TServiceRequest&)>;

struct TServiceOptions {
  int Port = 0;                    // 0: any free port
  std::filesystem::path Fixtures;  // empty: every action answers empty
  std::filesystem::path Record;    // JSON lines file; empty: none
  std::vector<std::pair<std::string, TFailRule>> Failures;
  std::chrono::milliseconds HoldLimit{30000};  // longest hold of a "timeout" failure
  bool KeepRequests = true;                    // keep every request for Requests()
  // PARTIALXML chunks waiting for their action: all orders' together (each order counts 1 KB
  // beside its bytes; one order holds 256 MB at most), and how long after its last chunk an
  // order's chunks are dropped. A chunk past a limit is refused with status 413.
  size_t PendingLimit = size_t{512} << 20;
  std::chrono::milliseconds PendingExpiry{std::chrono::minutes(10)};
};

// Answer of the fixture folder: DIR/ACTION.OrderID, else DIR/ACTION, else empty.
TServiceAnswer FixtureAnswer(const std::filesystem::path& folder, const TServiceRequest& request);

class TService {
 public:
  explicit TService(TServiceOptions options = {});
  ~TService();
  TService(const TService&) = delete;
  TService& operator=(const TService&) = delete;

  // Replaces the fixture answer for one action (or SOAP operation: the handler returns the
  // envelope); set before Start or at any time after.
  void SetHandler(const std::string& action, TActionHandler handler);

  // Binds 127.0.0.1 and serves on threads of its own. Throws Exception when it cannot. A service
  // starts once; a stopped one is not started again.
  void Start();
  // Ends every held or slow request and waits for the server threads. Safe to call twice.
  void Stop();
  int Port() const;
  // "http://127.0.0.1:PORT" followed by the prefix: a base address for the client.
  std::string BaseURL(std::string_view prefix = "") const;

  void SetFailure(const std::string& action, const TFailRule& rule);  // "*" for every action
  void ClearFailures();

  // Every request so far, in arrival order (also those that were made to fail).
  std::vector<TServiceRequest> Requests() const;
  void ClearRequests();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace corvinel::tools
