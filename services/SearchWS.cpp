/*
 * SOAP client for screening names against the sanctions list and the fraud-alert list. Each proxy
 * method packs its arguments under their message names, invokes the operation of the same name and
 * converts the answer into owned objects: either a Matches record with both kinds of hit, or a
 * plain array of one kind. The functions below the proxy supply the descriptions this conversion
 * relies on, linking the C++ classes, arrays and enum to the service's type names. They are built
 * on first use, and all take their namespace from one base address. CreateSearchProxy is the way
 * in.
 */
#include "services/SearchWS.h"

#include "platform/net/Soap.h"

namespace corvinel {

namespace {

// A local static is built at the first call, so the tables that need it find it ready whatever the
// order of initialisation between source files. Being a std::string, it can be extended with "+"
// to form the addresses and action texts.
const std::string& Base() {
  static const std::string base = kSanctionsServiceBase;
  return base;
}

// The type namespace is the bare service base; the interface namespace ends in "/".
const std::string& TypeNs() { return Base(); }

net::TQName Type(const char* name) { return {TypeNs(), name}; }

// Private inheritance keeps the SOAP calls out of the callers' sight; they hold the proxy as a
// SearchWS.
class TSearchWSProxy : public SearchWS, private net::TSoapProxy {
 public:
  explicit TSearchWSProxy(std::shared_ptr<net::THTTPRIO> rio)
      : net::TSoapProxy(std::move(rio), SearchWSInterface()) {}

  std::unique_ptr<Matches> MultisearchRefined(const Array_Of_SearchCriteria& criteria,
                                              SearchScope scope, bool matchWords,
                                              bool matchAll) override {
    net::TSoapParts in;
    // The array and the enum are passed with their descriptions, which carry their type names and,
    // for the enum, the value names; the two booleans need none.
    in.Add("criteria", criteria, Array_Of_SearchCriteriaInfo())
        .Add("scope", scope, SearchScopeInfo())
        .Add("matchWords", matchWords)
        .Add("matchAll", matchAll);
    return Invoke("MultisearchRefined", in).ReturnAs<std::unique_ptr<Matches>>();
  }

  Array_Of_SdnMatch SearchSdns(const std::u16string& firstName, const std::u16string& lastName,
                               const std::u16string& alternateIdentity) override {
    net::TSoapParts in = Names(firstName, lastName, alternateIdentity);
    // For an array answer, ReturnAs is given the element type together with the array's
    // description, where the Matches operations name just the record pointer.
    return Invoke("SearchSdns", in).ReturnAs<std::unique_ptr<SdnMatch>>(Array_Of_SdnMatchInfo());
  }

  std::unique_ptr<Matches> SearchRefined(const std::u16string& firstName,
                                         const std::u16string& lastName,
                                         const std::u16string& alternateIdentity, SearchScope scope,
                                         bool matchWords, bool matchAll) override {
    net::TSoapParts in = Names(firstName, lastName, alternateIdentity);
    // Scope and flags are appended after the three name parts, in the parameter order of the
    // method.
    in.Add("scope", scope, SearchScopeInfo())
        .Add("matchWords", matchWords)
        .Add("matchAll", matchAll);
    return Invoke("SearchRefined", in).ReturnAs<std::unique_ptr<Matches>>();
  }

  std::unique_ptr<Matches> Multisearch(const Array_Of_SearchCriteria& criteria,
                                       SearchScope scope) override {
    net::TSoapParts in;
    // The request of MultisearchRefined without the two match flags; the criteria array lets one
    // call carry several names.
    in.Add("criteria", criteria, Array_Of_SearchCriteriaInfo())
        .Add("scope", scope, SearchScopeInfo());
    return Invoke("Multisearch", in).ReturnAs<std::unique_ptr<Matches>>();
  }

  Array_Of_AlertMatch SearchAlertsRefined(const std::u16string& firstName,
                                          const std::u16string& lastName,
                                          const std::u16string& alternateIdentity, bool matchWords,
                                          bool matchAll) override {
    net::TSoapParts in = Names(firstName, lastName, alternateIdentity);
    // No scope travels here, since the operation itself settles that only fraud alerts are
    // searched.
    in.Add("matchWords", matchWords).Add("matchAll", matchAll);
    return Invoke("SearchAlertsRefined", in)
        .ReturnAs<std::unique_ptr<AlertMatch>>(Array_Of_AlertMatchInfo());
  }

  std::unique_ptr<Matches> Search(const std::u16string& firstName, const std::u16string& lastName,
                                  const std::u16string& alternateIdentity,
                                  SearchScope scope) override {
    net::TSoapParts in = Names(firstName, lastName, alternateIdentity);
    in.Add("scope", scope, SearchScopeInfo());
    return Invoke("Search", in).ReturnAs<std::unique_ptr<Matches>>();
  }

  Array_Of_AlertMatch SearchAlerts(const std::u16string& firstName, const std::u16string& lastName,
                                   const std::u16string& alternateIdentity) override {
    net::TSoapParts in = Names(firstName, lastName, alternateIdentity);
    return Invoke("SearchAlerts", in)
        .ReturnAs<std::unique_ptr<AlertMatch>>(Array_Of_AlertMatchInfo());
  }

  Array_Of_SdnMatch SearchSdnsRefined(const std::u16string& firstName,
                                      const std::u16string& lastName,
                                      const std::u16string& alternateIdentity, bool matchWords,
                                      bool matchAll) override {
    net::TSoapParts in = Names(firstName, lastName, alternateIdentity);
    // The sanctions-list counterpart of SearchAlertsRefined: the same five arguments, but another
    // operation and another element type in the answer.
    in.Add("matchWords", matchWords).Add("matchAll", matchAll);
    return Invoke("SearchSdnsRefined", in)
        .ReturnAs<std::unique_ptr<SdnMatch>>(Array_Of_SdnMatchInfo());
  }

 private:
  // Every name part travels, also when empty.
  static net::TSoapParts Names(const std::u16string& firstName, const std::u16string& lastName,
                               const std::u16string& alternateIdentity) {
    // All three parts are plain strings, so the compiler would not notice a swapped pair; callers
    // must keep the order first name, last name, alternate identity.
    net::TSoapParts in;
    in.Add("firstName", firstName)
        .Add("lastName", lastName)
        .Add("alternateIdentity", alternateIdentity);
    return in;
  }
};

}  // namespace

const net::TEnumInfo& SearchScopeInfo() {
  // The position of a name decides which enumerator it belongs to, so this list and SearchScope
  // must change together.
  static const net::TEnumInfo info{Type("SearchScope"), {"ALERT", "SDN", "BOTH"}};
  return info;
}

// The flag is false for the four lists that sit inside a record (entry, entry2 and Matches) and
// true for the three arrays that are themselves an argument or a result.
const net::TArrayInfo& AlertMatches2Info() {
  static const net::TArrayInfo info{Type("AlertMatches"), false};
  return info;
}
const net::TArrayInfo& SdnMatches2Info() {
  static const net::TArrayInfo info{Type("SdnMatches"), false};
  return info;
}
// Differs from AlertMatches2Info by the case of one letter. "alertMatches" is the outer list of
// entries in the answer, "AlertMatches" the inner list of hits within one entry. XML names are
// case-sensitive, so the two cannot be merged.
const net::TArrayInfo& alertMatchesInfo() {
  static const net::TArrayInfo info{Type("alertMatches"), false};
  return info;
}
// The same pairing for the sanctions list: "sdnMatches" holds the entries, "SdnMatches" the hits
// of one entry.
const net::TArrayInfo& sdnMatchesInfo() {
  static const net::TArrayInfo info{Type("sdnMatches"), false};
  return info;
}
const net::TArrayInfo& Array_Of_SearchCriteriaInfo() {
  static const net::TArrayInfo info{Type("Array_Of_SearchCriteria"), true};
  return info;
}
const net::TArrayInfo& Array_Of_SdnMatchInfo() {
  static const net::TArrayInfo info{Type("Array_Of_SdnMatch"), true};
  return info;
}
const net::TArrayInfo& Array_Of_AlertMatchInfo() {
  static const net::TArrayInfo info{Type("Array_Of_AlertMatch"), true};
  return info;
}

const net::TClassInfo& SearchCriteria::SoapClass() {
  static const net::TClassInfo info =
      net::TClassInfo::Of<SearchCriteria>("SearchCriteria", TypeNs())
          .Member("alternateIdentity", &SearchCriteria::alternateIdentity)
          .Member("firstName", &SearchCriteria::firstName)
          .Member("lastName", &SearchCriteria::lastName);
  return info;
}

const net::TClassInfo& AlertMatch::SoapClass() {
  // The trailing underscores of file_ and name_ exist only in C++. ExternalName refers to a member
  // by its C++ name and gives the name used in the message, so renaming the member means changing
  // both lines.
  static const net::TClassInfo info = net::TClassInfo::Of<AlertMatch>("AlertMatch", TypeNs())
                                          .Member("date", &AlertMatch::date)
                                          .Member("description", &AlertMatch::description)
                                          .Member("entity", &AlertMatch::entity)
                                          .Member("file_", &AlertMatch::file_)
                                          .Member("href", &AlertMatch::href)
                                          .Member("location", &AlertMatch::location)
                                          .Member("name_", &AlertMatch::name_)
                                          .Member("realProperties", &AlertMatch::realProperties)
                                          .ExternalName("file_", "file")
                                          .ExternalName("name_", "name");
  return info;
}

const net::TClassInfo& SdnMatch::SoapClass() {
  static const net::TClassInfo info = net::TClassInfo::Of<SdnMatch>("SdnMatch", TypeNs())
                                          .Member("alternateIdentity", &SdnMatch::alternateIdentity)
                                          .Member("city", &SdnMatch::city)
                                          .Member("country", &SdnMatch::country)
                                          .Member("individual", &SdnMatch::individual)
                                          .Member("name_", &SdnMatch::name_)
                                          .Member("sanctionsProgram", &SdnMatch::sanctionsProgram)
                                          .Member("streetAddress", &SdnMatch::streetAddress)
                                          .ExternalName("name_", "name");
  return info;
}

// Adds no fields of its own: the Inherit call takes over the AlertMatch table, which is thereby
// built first. matches2 and matches3 share the type name "matches", so that name alone does not
// tell which kind of hit is meant; the C++ class does.
const net::TClassInfo& matches2::SoapClass() {
  static const net::TClassInfo info =
      net::TClassInfo::Of<matches2>("matches", TypeNs()).Inherit(AlertMatch::SoapClass());
  return info;
}
const net::TClassInfo& matches3::SoapClass() {
  static const net::TClassInfo info =
      net::TClassInfo::Of<matches3>("matches", TypeNs()).Inherit(SdnMatch::SoapClass());
  return info;
}
// Mind the numbering: matches2 and Matches5 extend AlertMatch, while matches3 and Matches4 extend
// SdnMatch. Matches4 and Matches5 also carry the same type name as the answer record Matches.
const net::TClassInfo& Matches4::SoapClass() {
  static const net::TClassInfo info =
      net::TClassInfo::Of<Matches4>("Matches", TypeNs()).Inherit(SdnMatch::SoapClass());
  return info;
}
const net::TClassInfo& Matches5::SoapClass() {
  static const net::TClassInfo info =
      net::TClassInfo::Of<Matches5>("Matches", TypeNs()).Inherit(AlertMatch::SoapClass());
  return info;
}

// Pairs the searched name, as key, with the fraud-alert hits found for it.
const net::TClassInfo& entry::SoapClass() {
  static const net::TClassInfo info = net::TClassInfo::Of<entry>("entry", TypeNs())
                                          .Member("key", &entry::key)
                                          .Member("value", &entry::value, AlertMatches2Info());
  return info;
}

// Also called "entry" in the messages, but its value is a list of sanctions-list hits, so the two
// classes cannot stand in for each other.
const net::TClassInfo& entry2::SoapClass() {
  static const net::TClassInfo info = net::TClassInfo::Of<entry2>("entry", TypeNs())
                                          .Member("key", &entry2::key)
                                          .Member("value", &entry2::value, SdnMatches2Info());
  return info;
}

// The report builder visits sdnMatches before alertMatches, so the order of the members here has
// no bearing on the order of hits in the report.
const net::TClassInfo& Matches::SoapClass() {
  static const net::TClassInfo info =
      net::TClassInfo::Of<Matches>("Matches", TypeNs())
          .Member("alertMatches", &Matches::alertMatches, alertMatchesInfo())
          .Member("currentDate", &Matches::currentDate)
          .Member("lastUpdated", &Matches::lastUpdated)
          .Member("sdnMatches", &Matches::sdnMatches, sdnMatchesInfo());
  return info;
}

const net::TInterfaceInfo& SearchWSInterface() {
  // The eight operation names are the strings the proxy methods pass to Invoke, listed in the same
  // order; a new method needs its name here as well.
  static const net::TInterfaceInfo info{
      "SearchWS",
      Base() + "/",
      {"MultisearchRefined", "SearchSdns", "SearchRefined", "Multisearch", "SearchAlertsRefined",
       "Search", "SearchAlerts", "SearchSdnsRefined"},
      "|" + Base() + "/services/Multisearch" + "|" + Base() + "/services/SearchSdns" + "|" +
          Base() + "/services/Search" + "|" + Base() + "/services/SearchAlerts"};
  return info;
}

std::string SearchDefaultAddress() { return Base() + "/services/Search"; }

// The proxy takes over whatever remote interface object PrepareRIO returns, and the caller's
// handle is moved along rather than copied.
std::shared_ptr<SearchWS> CreateSearchProxy(bool useWSDL, const std::string& addr,
                                            std::shared_ptr<net::THTTPRIO> rio) {
  // The WSDL address is the service address with "?wsdl" appended, so a change to
  // SearchDefaultAddress moves both. The service and port names go with the WSDL form.
  static const net::TServiceDefaults defaults{
      SearchDefaultAddress(), SearchDefaultAddress() + "?wsdl", "Search", "SearchPort"};
  return std::make_shared<TSearchWSProxy>(net::PrepareRIO(useWSDL, addr, std::move(rio), defaults));
}

}  // namespace corvinel
