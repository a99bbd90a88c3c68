#pragma once
// Client of the sanctions-list search service: its port type SearchWS, the remotable types of
// its messages and the proxy factory. The search-manager frame calls only Search; the other
// operations go to the wire the same way.
#include <memory>
#include <string>

#include "platform/net/SoapTypes.h"

namespace corvinel::soap {
class THTTPRIO;
struct TInterfaceInfo;
}  // namespace corvinel::soap

namespace corvinel::services {

// Scheme and host of the sanctions service: the default endpoint, the namespaces and the SOAP
// actions are made from it.
inline constexpr char kSanctionsServiceBase[] = "http://sanctions.corvinel.example.com";

enum class SearchScope { ALERT = 0, SDN = 1, BOTH = 2 };
const soap::TEnumInfo& SearchScopeInfo();

// Every member but the two arrays of Matches is optional: it is written only once assigned.
class SearchCriteria : public soap::TRemotable {
 public:
  soap::TOptional<std::u16string> alternateIdentity;
  soap::TOptional<std::u16string> firstName;
  soap::TOptional<std::u16string> lastName;

  static const soap::TClassInfo& SoapClass();
  const soap::TClassInfo& SoapType() const override { return SoapClass(); }
};

// A fraud-alert hit.
class AlertMatch : public soap::TRemotable {
 public:
  soap::TOptional<std::u16string> date;
  soap::TOptional<std::u16string> description;
  soap::TOptional<std::u16string> entity;
  soap::TOptional<std::u16string> file_;  // "file" on the wire
  soap::TOptional<std::u16string> href;
  soap::TOptional<std::u16string> location;
  soap::TOptional<std::u16string> name_;  // "name" on the wire
  soap::TOptional<std::u16string> realProperties;

  static const soap::TClassInfo& SoapClass();
  const soap::TClassInfo& SoapType() const override { return SoapClass(); }
};

// A sanctions-list hit.
class SdnMatch : public soap::TRemotable {
 public:
  soap::TOptional<std::u16string> alternateIdentity;
  soap::TOptional<std::u16string> city;
  soap::TOptional<std::u16string> country;
  soap::TOptional<std::u16string> individual;
  soap::TOptional<std::u16string> name_;  // "name" on the wire
  soap::TOptional<std::u16string> sanctionsProgram;
  soap::TOptional<std::u16string> streetAddress;

  static const soap::TClassInfo& SoapClass();
  const soap::TClassInfo& SoapType() const override { return SoapClass(); }
};

// The hit classes inside the entries' arrays ("matches" on the wire).
class matches2 : public AlertMatch {
 public:
  static const soap::TClassInfo& SoapClass();
  const soap::TClassInfo& SoapType() const override { return SoapClass(); }
};
class matches3 : public SdnMatch {
 public:
  static const soap::TClassInfo& SoapClass();
  const soap::TClassInfo& SoapType() const override { return SoapClass(); }
};
// Part of the service's type set ("Matches" on the wire); no member or operation uses them.
class Matches4 : public SdnMatch {
 public:
  static const soap::TClassInfo& SoapClass();
  const soap::TClassInfo& SoapType() const override { return SoapClass(); }
};
class Matches5 : public AlertMatch {
 public:
  static const soap::TClassInfo& SoapClass();
  const soap::TClassInfo& SoapType() const override { return SoapClass(); }
};

class entry;
class entry2;

// Array types. The first four travel as SOAP-encoded arrays, the Array_Of_ ones inline.
using AlertMatches2 = soap::TArray<matches2>;
using SdnMatches2 = soap::TArray<matches3>;
using alertMatches = soap::TArray<entry>;
using sdnMatches = soap::TArray<entry2>;
using Array_Of_SearchCriteria = soap::TArray<SearchCriteria>;
using Array_Of_SdnMatch = soap::TArray<SdnMatch>;
using Array_Of_AlertMatch = soap::TArray<AlertMatch>;

const soap::TArrayInfo& AlertMatches2Info();
const soap::TArrayInfo& SdnMatches2Info();
const soap::TArrayInfo& alertMatchesInfo();
const soap::TArrayInfo& sdnMatchesInfo();
const soap::TArrayInfo& Array_Of_SearchCriteriaInfo();
const soap::TArrayInfo& Array_Of_SdnMatchInfo();
const soap::TArrayInfo& Array_Of_AlertMatchInfo();

// A searched name with its fraud-alert hits; it owns both.
class entry : public soap::TRemotable {
 public:
  soap::TOptional<std::unique_ptr<SearchCriteria>> key;
  soap::TOptional<AlertMatches2> value;

  static const soap::TClassInfo& SoapClass();
  const soap::TClassInfo& SoapType() const override { return SoapClass(); }
};

// A searched name with its sanctions-list hits ("entry" on the wire too).
class entry2 : public soap::TRemotable {
 public:
  soap::TOptional<std::unique_ptr<SearchCriteria>> key;
  soap::TOptional<SdnMatches2> value;

  static const soap::TClassInfo& SoapClass();
  const soap::TClassInfo& SoapType() const override { return SoapClass(); }
};

// The answer of a search: when the service searched, when its lists changed, and the hits per
// searched name. It owns the whole tree below it.
class Matches : public soap::TRemotable {
 public:
  services::alertMatches alertMatches;
  soap::TOptional<std::u16string> currentDate;
  soap::TOptional<std::u16string> lastUpdated;
  services::sdnMatches sdnMatches;

  static const soap::TClassInfo& SoapClass();
  const soap::TClassInfo& SoapType() const override { return SoapClass(); }
};

// The port type. Failures of a call: net::ETransportError, soap::ESoapFault,
// soap::ESoapHttpError, or Exception for an answer that is no SOAP envelope (platform/net/Soap.h).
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
const soap::TInterfaceInfo& SearchWSInterface();

// The default endpoint: the service base + "/services/Search".
std::string SearchDefaultAddress();

// A proxy of the service. An empty address takes the default (its "?wsdl" form with useWSDL,
// then service "Search", port "SearchPort"); without a remote interface object a new one is
// made. Contacts nothing: failures come with the first call.
std::shared_ptr<SearchWS> CreateSearchProxy(bool useWSDL, const std::string& addr,
                                            std::shared_ptr<soap::THTTPRIO> rio = nullptr);

}  // namespace corvinel::services
