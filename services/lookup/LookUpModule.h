#pragma once
// The lookup service's web module: the SOAP dispatcher ("soap*"), the WSDL and HTML publisher
// ("wsdl*", and the default action "/"), the remote interface object through which the worker
// calls the title-plant data service, the transformation of list answers and the worker's
// data sets. A host hands it its HTTP requests, from any number of threads; lookups share the
// one instance of the process (LookUpModule()) and its data sets, so they take turns.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/Soap.h"
#include "services/lookup/ClientDataSet.h"

namespace corvinel::lookup {

// A lookup that runs out of its limits ends with this result code.
inline constexpr int kLookUpTimedOut = 504;
// The most lots one ascending lot range gives; a longer range ends the lookup.
inline constexpr int kMaxLotRange = 10000;
// The largest answer of the data service read, as for every other SOAP client: reading one
// (the envelope, its data as text, the response document and the bindings over it) peaks near
// 30 times its size (a 14 MB list answer about 0.5 GB), so 16 MB keeps a lookup near half a GB.
inline constexpr std::int64_t kMaxDataServiceAnswer = net::kSoapAnswerLimit;

// What one lookup may take: the connection set-up and answer of each call to the data service,
// the whole lookup (the wait for its turn, the calls and making the result, counted from the
// request's arrival), the answer parts, the size of one answer of the data service (at most
// kMaxDataServiceAnswer), the records of a legal answer and the size of the result sent back.
struct TLookUpLimits {
  std::chrono::milliseconds ConnectTimeout{3000};
  std::chrono::milliseconds CallTimeout{60000};
  std::chrono::milliseconds TotalTime{300000};
  int MaxParts = 1000;
  std::int64_t MaxAnswerSize = kMaxDataServiceAnswer;
  // 30,000 records make a packet of about 12 MB, within what the callers' clients read.
  std::int64_t MaxRecords = 30000;
  std::int64_t MaxResultSize = net::kSoapAnswerLimit;
};

// A timed mutex whose timed wait runs on the steady clock through a condition variable:
// std::timed_mutex waits in pthread_mutex_clocklock, which the race detector does not follow.
class TTimedMutex {
 public:
  void lock() {
    std::unique_lock guard(mutex_);
    free_.wait(guard, [this] { return !held_; });
    held_ = true;
  }
  bool try_lock() {
    std::lock_guard guard(mutex_);
    if (held_) return false;
    held_ = true;
    return true;
  }
  template <class TClock, class TDuration>
  bool try_lock_until(const std::chrono::time_point<TClock, TDuration>& deadline) {
    std::unique_lock guard(mutex_);
    if (!free_.wait_until(guard, deadline, [this] { return !held_; })) return false;
    held_ = true;
    return true;
  }
  void unlock() {
    {
      std::lock_guard guard(mutex_);
      held_ = false;
    }
    free_.notify_one();
  }

 private:
  std::mutex mutex_;
  std::condition_variable free_;
  bool held_ = false;
};

struct TWebRequest {
  std::string Method;    // "GET", "POST"
  std::string PathInfo;  // the path below the module, starting with "/"
  std::string Body;
  std::string SoapAction;   // the header as sent
  std::string ContentType;  // the header as sent
  std::string BaseURL;      // where the module is served, e.g. "http://127.0.0.1:8080"
  // When the request arrived; a lookup's time counts from here. Unset: when HandleRequest starts.
  std::chrono::steady_clock::time_point Received{};
};

struct TWebResponse {
  int Status = 200;
  std::string ContentType;
  std::string Body;
};

class TwdmVelmorLookUp {
 public:
  TwdmVelmorLookUp();

  // "soap*": the SOAP dispatcher; "wsdl*": the WSDL of IVelmorLookUp ("/wsdl/IVelmorLookUp")
  // or the listing of the services; any other path: the default action, the listing.
  TWebResponse HandleRequest(const TWebRequest& request) const;
  std::string WSDL(const std::string& baseURL) const;
  std::string ServiceListing(const std::string& baseURL) const;

  net::TSoapDispatcher HTTPSoapDispatcherVelmorLookUp;
  std::shared_ptr<net::THTTPRIO> rioDataTrace;
  // The transformation of list answers: "DataTraceLookUpToDp.xtr" in the program's folder.
  std::filesystem::path XMLTransformDataTraceList;
  TClientDataSet dtsServerProperties;
  TClientDataSet dtsResultLegal;
  TLookUpLimits Limits;
  // Held by the lookup that runs; the others wait for it within their time.
  TTimedMutex Lookups;
  // The clock the lookups' time runs on (tests move it); empty: the steady clock.
  std::function<std::chrono::steady_clock::time_point()> Clock;
  // The data-service addresses (AD) a lookup may call, as callers send them; empty: any.
  std::vector<std::string> AllowedAddresses;
};

// Whether HandleRequest gives a request of this path to the SOAP dispatcher (where lookups run);
// any other path is answered from the interface alone.
bool IsSoapPath(std::string_view pathInfo);

// The process-wide module, made on first use and kept.
TwdmVelmorLookUp& LookUpModule();

// When the request that HandleRequest serves on this thread arrived; now outside a request.
std::chrono::steady_clock::time_point RequestReceived();

// Applies the transformation file to a list answer; its output is the data packet.
std::string TransformDataTraceList(const TwdmVelmorLookUp& module, std::u16string_view answer);

}  // namespace corvinel::lookup
