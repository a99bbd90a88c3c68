#pragma once
// Client of the sanctions-list search service: its port type SearchWS, the remotable types of
// its messages and the proxy factory. The search-manager frame calls only Search; the other
// operations go to the wire the same way.
#include <memory>
#include <string>

#include "platform/net/SoapTypes.h"

namespace corvinel::net {
class THTTPRIO;
struct TInterfaceInfo;
}  // namespace corvinel::net

namespace corvinel {

// Scheme and host of the sanctions service: the default endpoint, the namespaces and the SOAP
// actions are made from it.
inline constexpr char kSanctionsServiceBase[] = "http://sanctions.corvinel.example.com";

enum class SearchScope { ALERT = 0, SDN = 1, BOTH = 2 };
const net::TEnumInfo& SearchScopeInfo();

// Every member but the two arrays of Matches is optional: it is written only once assigned.
class SearchCriteria : public net::TRemotable {
 public:
  net::TOptional<std::u16string> alternateIdentity;
  net::TOptional<std::u16string> firstName;
  net::TOptional<std::u16string> lastName;

  static const net::TClassInfo& SoapClass();
  const net::TClassInfo& SoapType() const override { return SoapClass(); }
};

// A fraud-alert hit.
class AlertMatch : public net::TRemotable {
 public:
  net::TOptional<std::u16string> date;
  net::TOptional<std::u16string> description;
  net::TOptional<std::u16string> entity;
  net::TOptional<std::u16string> file_;  // "file" on the wire
  net::TOptional<std::u16string> href;
  net::TOptional<std::u16string> location;
  net::TOptional<std::u16string> name_;  // "name" on the wire
  net::TOptional<std::u16string> realProperties;

  static const net::TClassInfo& SoapClass();
  const net::TClassInfo& SoapType() const override { return SoapClass(); }
};

// A sanctions-list hit.
class SdnMatch : public net::TRemotable {
 public:
  net::TOptional<std::u16string> alternateIdentity;
  net::TOptional<std::u16string> city;
  net::TOptional<std::u16string> country;
  net::TOptional<std::u16string> individual;
  net::TOptional<std::u16string> name_;  // "name" on the wire
  net::TOptional<std::u16string> sanctionsProgram;
  net::TOptional<std::u16string> streetAddress;

  static const net::TClassInfo& SoapClass();
  const net::TClassInfo& SoapType() const override { return SoapClass(); }
};

// The hit classes inside the entries' arrays ("matches" on the wire).
class matches2 : public AlertMatch {
 public:
  static const net::TClassInfo& SoapClass();
  const net::TClassInfo& SoapType() const override { return SoapClass(); }
};
class matches3 : public SdnMatch {
 public:
  static const net::TClassInfo& SoapClass();
  const net::TClassInfo& SoapType() const override { return SoapClass(); }
};
// Part of the service's type set ("Matches" on the wire); no member or operation uses them.
class Matches4 : public SdnMatch {
 public:
  static const net::TClassInfo& SoapClass();
  const net::TClassInfo& SoapType() const override { return SoapClass(); }
};
class Matches5 : public AlertMatch {
 public:
  static const net::TClassInfo& SoapClass();
  const net::TClassInfo& SoapType() const override { return SoapClass(); }
};

class entry;
class entry2;

// Array types. The first four travel as SOAP-encoded arrays, the Array_Of_ ones inline.
using AlertMatches2 = net::TArray<matches2>;
using SdnMatches2 = net::TArray<matches3>;
using alertMatches = net::TArray<entry>;
using sdnMatches = net::TArray<entry2>;
using Array_Of_SearchCriteria = net::TArray<SearchCriteria>;
using Array_Of_SdnMatch = net::TArray<SdnMatch>;
using Array_Of_AlertMatch = net::TArray<AlertMatch>;

const net::TArrayInfo& AlertMatches2Info();
const net::TArrayInfo& SdnMatches2Info();
const net::TArrayInfo& alertMatchesInfo();
const net::TArrayInfo& sdnMatchesInfo();
const net::TArrayInfo& Array_Of_SearchCriteriaInfo();
const net::TArrayInfo& Array_Of_SdnMatchInfo();
const net::TArrayInfo& Array_Of_AlertMatchInfo();

// A searched name with its fraud-alert hits; it owns both.
class entry : public net::TRemotable {
 public:
  net::TOptional<std::unique_ptr<SearchCriteria>> key;
  net::TOptional<AlertMatches2> value;

  static const net::TClassInfo& SoapClass();
  const net::TClassInfo& SoapType() const override { return SoapClass(); }
};

// A searched name with its sanctions-list hits ("entry" on the wire too).
class entry2 : public net::TRemotable {
 public:
  net::TOptional<std::unique_ptr<SearchCriteria>> key;
  net::TOptional<SdnMatches2> value;

  static const net::TClassInfo& SoapClass();
  const net::TClassInfo& SoapType() const override { return SoapClass(); }
};

// The answer of a search: when the service searched, when its lists changed, and the hits per
// searched name. It owns the whole tree below it.
class Matches : public net::TRemotable {
 public:
  corvinel::alertMatches alertMatches;
  net::TOptional<std::u16string> currentDate;
  net::TOptional<std::u16string> lastUpdated;
  corvinel::sdnMatches sdnMatches;

  static const net::TClassInfo& SoapClass();
  const net::TClassInfo& SoapType() const override { return SoapClass(); }
};

// The port type. Failures of a call: net::ETransportError, net::ESoapFault,
// net::ESoapHttpError, or Exception for an answer that is no SOAP envelope (platform/net/Soap.h).
// An answer without a return value gives no object.
class SearchWS {
 public:
  virtual ~SearchWS() = default;
  virtual std::unique_ptr<Matches> MultisearchRefined(const Array_Of_SearchCriteria& criteria,
                                                      SearchScope scope, bool matchWords,
                                                      bool matchAll) = 0;
  virtual Array_Of_SdnMatch SearchSdns(const std::u16string& firstName,
                                       const std::u16string& lastName,
                                       const std::u16string& alternateIdentity) = 0;
  virtual std::unique_ptr<Matches> SearchRefined(const std::u16string& firstName,
                                                 const std::u16string& lastName,
                                                 const std::u16string& alternateIdentity,
                                                 SearchScope scope, bool matchWords,
                                                 bool matchAll) = 0;
  virtual std::unique_ptr<Matches> Multisearch(const Array_Of_SearchCriteria& criteria,
                                               SearchScope scope) = 0;
  virtual Array_Of_AlertMatch SearchAlertsRefined(const std::u16string& firstName,
                                                  const std::u16string& lastName,
                                                  const std::u16string& alternateIdentity,
                                                  bool matchWords, bool matchAll) = 0;
  virtual std::unique_ptr<Matches> Search(const std::u16string& firstName,
                                          const std::u16string& lastName,
                                          const std::u16string& alternateIdentity,
                                          SearchScope scope) = 0;
  virtual Array_Of_AlertMatch SearchAlerts(const std::u16string& firstName,
                                           const std::u16string& lastName,
                                           const std::u16string& alternateIdentity) = 0;
  virtual Array_Of_SdnMatch SearchSdnsRefined(const std::u16string& firstName,
                                              const std::u16string& lastName,
                                              const std::u16string& alternateIdentity,
                                              bool matchWords, bool matchAll) = 0;
};

// The interface as the SOAP runtime knows it: namespace, operations in declaration order and
// the action list. The actions are matched to the operations by index, so only the first four
// operations carry one and Search goes out with an empty SOAPAction; services built against
// that wire form rely on it.
const net::TInterfaceInfo& SearchWSInterface();

// The default endpoint: the service base + "/services/Search".
std::string SearchDefaultAddress();

// A proxy of the service. An empty address takes the default (its "?wsdl" form with useWSDL,
// then service "Search", port "SearchPort"); without a remote interface object a new one is
// made. Contacts nothing: failures come with the first call.
std::shared_ptr<SearchWS> CreateSearchProxy(bool useWSDL, const std::string& addr,
                                            std::shared_ptr<net::THTTPRIO> rio = nullptr);

}  // namespace corvinel
