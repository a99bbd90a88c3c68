#include "services/SearchWS.h"

#include "platform/net/Soap.h"

namespace corvinel::services {

namespace {

const std::string& Base() {
  static const std::string base = kSanctionsServiceBase;
  return base;
}

// The type namespace is the bare service base; the interface namespace ends in "/".
const std::string& TypeNs() { return Base(); }

soap::TQName Type(const char* name) { return {TypeNs(), name}; }

class TSearchWSProxy : public SearchWS, private soap::TSoapProxy {
 public:
  explicit TSearchWSProxy(std::shared_ptr<soap::THTTPRIO> rio)
      : soap::TSoapProxy(std::move(rio), SearchWSInterface()) {}

  std::unique_ptr<Matches> MultisearchRefined(const Array_Of_SearchCriteria& criteria,
                                              SearchScope scope, bool matchWords,
                                              bool matchAll) override {
    soap::TSoapParts in;
    in.Add("criteria", criteria, Array_Of_SearchCriteriaInfo())
        .Add("scope", scope, SearchScopeInfo())
        .Add("matchWords", matchWords)
        .Add("matchAll", matchAll);
    return Invoke("MultisearchRefined", in).ReturnAs<std::unique_ptr<Matches>>();
  }

  Array_Of_SdnMatch SearchSdns(const std::u16string& firstName, const std::u16string& lastName,
                               const std::u16string& alternateIdentity) override {
    soap::TSoapParts in = Names(firstName, lastName, alternateIdentity);
    return Invoke("SearchSdns", in).ReturnAs<std::unique_ptr<SdnMatch>>(Array_Of_SdnMatchInfo());
  }

  std::unique_ptr<Matches> SearchRefined(const std::u16string& firstName,
                                         const std::u16string& lastName,
                                         const std::u16string& alternateIdentity,
                                         SearchScope scope, bool matchWords,
                                         bool matchAll) override {
    soap::TSoapParts in = Names(firstName, lastName, alternateIdentity);
    in.Add("scope", scope, SearchScopeInfo())
        .Add("matchWords", matchWords)
        .Add("matchAll", matchAll);
    return Invoke("SearchRefined", in).ReturnAs<std::unique_ptr<Matches>>();
  }

  std::unique_ptr<Matches> Multisearch(const Array_Of_SearchCriteria& criteria,
                                       SearchScope scope) override {
    soap::TSoapParts in;
    in.Add("criteria", criteria, Array_Of_SearchCriteriaInfo())
        .Add("scope", scope, SearchScopeInfo());
    return Invoke("Multisearch", in).ReturnAs<std::unique_ptr<Matches>>();
  }

  Array_Of_AlertMatch SearchAlertsRefined(const std::u16string& firstName,
                                          const std::u16string& lastName,
                                          const std::u16string& alternateIdentity,
                                          bool matchWords, bool matchAll) override {
    soap::TSoapParts in = Names(firstName, lastName, alternateIdentity);
    in.Add("matchWords", matchWords).Add("matchAll", matchAll);
    return Invoke("SearchAlertsRefined", in)
        .ReturnAs<std::unique_ptr<AlertMatch>>(Array_Of_AlertMatchInfo());
  }

  std::unique_ptr<Matches> Search(const std::u16string& firstName, const std::u16string& lastName,
                                  const std::u16string& alternateIdentity,
                                  SearchScope scope) override {
    soap::TSoapParts in = Names(firstName, lastName, alternateIdentity);
    in.Add("scope", scope, SearchScopeInfo());
    return Invoke("Search", in).ReturnAs<std::unique_ptr<Matches>>();
  }

  Array_Of_AlertMatch SearchAlerts(const std::u16string& firstName,
                                   const std::u16string& lastName,
                                   const std::u16string& alternateIdentity) override {
    soap::TSoapParts in = Names(firstName, lastName, alternateIdentity);
    return Invoke("SearchAlerts", in)
        .ReturnAs<std::unique_ptr<AlertMatch>>(Array_Of_AlertMatchInfo());
  }

  Array_Of_SdnMatch SearchSdnsRefined(const std::u16string& firstName,
                                      const std::u16string& lastName,
                                      const std::u16string& alternateIdentity, bool matchWords,
                                      bool matchAll) override {
    soap::TSoapParts in = Names(firstName, lastName, alternateIdentity);
    in.Add("matchWords", matchWords).Add("matchAll", matchAll);
    return Invoke("SearchSdnsRefined", in)
        .ReturnAs<std::unique_ptr<SdnMatch>>(Array_Of_SdnMatchInfo());
  }

 private:
  // Every name part travels, also when empty.
  static soap::TSoapParts Names(const std::u16string& firstName, const std::u16string& lastName,
                                const std::u16string& alternateIdentity) {
    soap::TSoapParts in;
    in.Add("firstName", firstName)
        .Add("lastName", lastName)
        .Add("alternateIdentity", alternateIdentity);
    return in;
  }
};

}  // namespace

const soap::TEnumInfo& SearchScopeInfo() {
  static const soap::TEnumInfo info{Type("SearchScope"), {"ALERT", "SDN", "BOTH"}};
  return info;
}

const soap::TArrayInfo& AlertMatches2Info() {
  static const soap::TArrayInfo info{Type("AlertMatches"), false};
  return info;
}
const soap::TArrayInfo& SdnMatches2Info() {
  static const soap::TArrayInfo info{Type("SdnMatches"), false};
  return info;
}
const soap::TArrayInfo& alertMatchesInfo() {
  static const soap::TArrayInfo info{Type("alertMatches"), false};
  return info;
}
const soap::TArrayInfo& sdnMatchesInfo() {
  static const soap::TArrayInfo info{Type("sdnMatches"), false};
  return info;
}
const soap::TArrayInfo& Array_Of_SearchCriteriaInfo() {
  static const soap::TArrayInfo info{Type("Array_Of_SearchCriteria"), true};
  return info;
}
const soap::TArrayInfo& Array_Of_SdnMatchInfo() {
  static const soap::TArrayInfo info{Type("Array_Of_SdnMatch"), true};
  return info;
}
const soap::TArrayInfo& Array_Of_AlertMatchInfo() {
  static const soap::TArrayInfo info{Type("Array_Of_AlertMatch"), true};
  return info;
}

const soap::TClassInfo& SearchCriteria::SoapClass() {
  static const soap::TClassInfo info =
      soap::TClassInfo::Of<SearchCriteria>("SearchCriteria", TypeNs())
          .Member("alternateIdentity", &SearchCriteria::alternateIdentity)
          .Member("firstName", &SearchCriteria::firstName)
          .Member("lastName", &SearchCriteria::lastName);
  return info;
}

const soap::TClassInfo& AlertMatch::SoapClass() {
  static const soap::TClassInfo info = soap::TClassInfo::Of<AlertMatch>("AlertMatch", TypeNs())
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

const soap::TClassInfo& SdnMatch::SoapClass() {
  static const soap::TClassInfo info =
      soap::TClassInfo::Of<SdnMatch>("SdnMatch", TypeNs())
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

const soap::TClassInfo& matches2::SoapClass() {
  static const soap::TClassInfo info =
      soap::TClassInfo::Of<matches2>("matches", TypeNs()).Inherit(AlertMatch::SoapClass());
  return info;
}
const soap::TClassInfo& matches3::SoapClass() {
  static const soap::TClassInfo info =
      soap::TClassInfo::Of<matches3>("matches", TypeNs()).Inherit(SdnMatch::SoapClass());
  return info;
}
const soap::TClassInfo& Matches4::SoapClass() {
  static const soap::TClassInfo info =
      soap::TClassInfo::Of<Matches4>("Matches", TypeNs()).Inherit(SdnMatch::SoapClass());
  return info;
}
const soap::TClassInfo& Matches5::SoapClass() {
  static const soap::TClassInfo info =
      soap::TClassInfo::Of<Matches5>("Matches", TypeNs()).Inherit(AlertMatch::SoapClass());
  return info;
}

const soap::TClassInfo& entry::SoapClass() {
  static const soap::TClassInfo info = soap::TClassInfo::Of<entry>("entry", TypeNs())
                                           .Member("key", &entry::key)
                                           .Member("value", &entry::value, AlertMatches2Info());
  return info;
}

const soap::TClassInfo& entry2::SoapClass() {
  static const soap::TClassInfo info = soap::TClassInfo::Of<entry2>("entry", TypeNs())
                                           .Member("key", &entry2::key)
                                           .Member("value", &entry2::value, SdnMatches2Info());
  return info;
}

const soap::TClassInfo& Matches::SoapClass() {
  static const soap::TClassInfo info =
      soap::TClassInfo::Of<Matches>("Matches", TypeNs())
          .Member("alertMatches", &Matches::alertMatches, alertMatchesInfo())
          .Member("currentDate", &Matches::currentDate)
          .Member("lastUpdated", &Matches::lastUpdated)
          .Member("sdnMatches", &Matches::sdnMatches, sdnMatchesInfo());
  return info;
}

const soap::TInterfaceInfo& SearchWSInterface() {
  static const soap::TInterfaceInfo info{
      "SearchWS",
      Base() + "/",
      {"MultisearchRefined", "SearchSdns", "SearchRefined", "Multisearch", "SearchAlertsRefined",
       "Search", "SearchAlerts", "SearchSdnsRefined"},
      "|" + Base() + "/services/Multisearch" + "|" + Base() + "/services/SearchSdns" + "|" +
          Base() + "/services/Search" + "|" + Base() + "/services/SearchAlerts"};
  return info;
}

std::string SearchDefaultAddress() { return Base() + "/services/Search"; }

std::shared_ptr<SearchWS> CreateSearchProxy(bool useWSDL, const std::string& addr,
                                            std::shared_ptr<soap::THTTPRIO> rio) {
  static const soap::TServiceDefaults defaults{SearchDefaultAddress(),
                                               SearchDefaultAddress() + "?wsdl", "Search",
                                               "SearchPort"};
  return std::make_shared<TSearchWSProxy>(
      soap::PrepareRIO(useWSDL, addr, std::move(rio), defaults));
}

}  // namespace corvinel::services
