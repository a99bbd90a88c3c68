#pragma once
// Remotable types of the shapes the system's services use: optional members, renamed members,
// derived hit classes with a shared wire name, owned objects, SOAP-ENC and inline arrays,
// enumerations, a property with its own reader.
#include <memory>
#include <string>

#include "platform/net/Soap.h"

namespace sample {

namespace soap = corvinel::soap;

inline const std::string kNs = "urn:corvinel-peer";

enum class SearchScope { ALERT, SDN, BOTH };
inline const soap::TEnumInfo kSearchScope{{kNs, "SearchScope"}, {"ALERT", "SDN", "BOTH"}};

enum class TResponseType { rrError, rrOK };
inline const soap::TEnumInfo kResponseType{{kNs, "TResponseType"}, {"rrError", "rrOK"}};

class SearchCriteria : public soap::TRemotable {
 public:
  soap::TOptional<std::u16string> alternateIdentity, firstName, lastName;
  static const soap::TClassInfo& SoapClass() {
    static const auto info = soap::TClassInfo::Of<SearchCriteria>("SearchCriteria", kNs)
                                 .Member("alternateIdentity", &SearchCriteria::alternateIdentity)
                                 .Member("firstName", &SearchCriteria::firstName)
                                 .Member("lastName", &SearchCriteria::lastName);
    return info;
  }
  const soap::TClassInfo& SoapType() const override { return SoapClass(); }
};

class AlertMatch : public soap::TRemotable {
 public:
  soap::TOptional<std::u16string> date, file_, name_;
  static const soap::TClassInfo& SoapClass() {
    static const auto info = soap::TClassInfo::Of<AlertMatch>("AlertMatch", kNs)
                                 .Member("date", &AlertMatch::date)
                                 .Member("file_", &AlertMatch::file_)
                                 .Member("name_", &AlertMatch::name_)
                                 .ExternalName("file_", "file")
                                 .ExternalName("name_", "name");
    return info;
  }
  const soap::TClassInfo& SoapType() const override { return SoapClass(); }
};

class SdnMatch : public soap::TRemotable {
 public:
  soap::TOptional<std::u16string> city, country, individual, name_, sanctionsProgram,
      streetAddress;
  static const soap::TClassInfo& SoapClass() {
    static const auto info = soap::TClassInfo::Of<SdnMatch>("SdnMatch", kNs)
                                 .Member("city", &SdnMatch::city)
                                 .Member("country", &SdnMatch::country)
                                 .Member("individual", &SdnMatch::individual)
                                 .Member("name_", &SdnMatch::name_)
                                 .Member("sanctionsProgram", &SdnMatch::sanctionsProgram)
                                 .Member("streetAddress", &SdnMatch::streetAddress)
                                 .ExternalName("name_", "name");
    return info;
  }
  const soap::TClassInfo& SoapType() const override { return SoapClass(); }
};

// Hit classes of the entries' arrays: no members of their own, wire name "matches".
class matches2 : public AlertMatch {
 public:
  static const soap::TClassInfo& SoapClass() {
    static const auto info =
        soap::TClassInfo::Of<matches2>("matches", kNs).Inherit(AlertMatch::SoapClass());
    return info;
  }
  const soap::TClassInfo& SoapType() const override { return SoapClass(); }
};
class matches3 : public SdnMatch {
 public:
  static const soap::TClassInfo& SoapClass() {
    static const auto info =
        soap::TClassInfo::Of<matches3>("matches", kNs).Inherit(SdnMatch::SoapClass());
    return info;
  }
  const soap::TClassInfo& SoapType() const override { return SoapClass(); }
};

inline const soap::TArrayInfo kAlertMatches2{{kNs, "AlertMatches"}, false};
inline const soap::TArrayInfo kSdnMatches2{{kNs, "SdnMatches"}, false};
inline const soap::TArrayInfo kAlertMatchesArray{{kNs, "alertMatches"}, false};
inline const soap::TArrayInfo kSdnMatchesArray{{kNs, "sdnMatches"}, false};
inline const soap::TArrayInfo kArrayOfSdnMatch{{kNs, "Array_Of_SdnMatch"}, true};
inline const soap::TArrayInfo kArrayOfSearchCriteria{{kNs, "Array_Of_SearchCriteria"}, true};

class entry : public soap::TRemotable {
 public:
  soap::TOptional<std::unique_ptr<SearchCriteria>> key;
  soap::TOptional<soap::TArray<matches2>> value;
  static const soap::TClassInfo& SoapClass() {
    static const auto info = soap::TClassInfo::Of<entry>("entry", kNs)
                                 .Member("key", &entry::key)
                                 .Member("value", &entry::value, kAlertMatches2);
    return info;
  }
  const soap::TClassInfo& SoapType() const override { return SoapClass(); }
};

class entry2 : public soap::TRemotable {
 public:
  soap::TOptional<std::unique_ptr<SearchCriteria>> key;
  soap::TOptional<soap::TArray<matches3>> value;
  static const soap::TClassInfo& SoapClass() {
    static const auto info = soap::TClassInfo::Of<entry2>("entry", kNs)
                                 .Member("key", &entry2::key)
                                 .Member("value", &entry2::value, kSdnMatches2);
    return info;
  }
  const soap::TClassInfo& SoapType() const override { return SoapClass(); }
};

class Matches : public soap::TRemotable {
 public:
  soap::TArray<entry> alertMatches;
  soap::TOptional<std::u16string> currentDate, lastUpdated;
  soap::TArray<entry2> sdnMatches;
  static const soap::TClassInfo& SoapClass() {
    static const auto info = soap::TClassInfo::Of<Matches>("Matches", kNs)
                                 .Member("alertMatches", &Matches::alertMatches, kAlertMatchesArray)
                                 .Member("currentDate", &Matches::currentDate)
                                 .Member("lastUpdated", &Matches::lastUpdated)
                                 .Member("sdnMatches", &Matches::sdnMatches, kSdnMatchesArray);
    return info;
  }
  const soap::TClassInfo& SoapType() const override { return SoapClass(); }
};

// An exchange record: plain fields of every simple kind, an enumeration, and a version that
// reads as a constant whatever was written.
class TExchange : public soap::TRemotable {
 public:
  std::u16string sRequestId;
  std::string sRequestData;  // 8-bit text
  std::int32_t iRequestResult = 0;
  std::int64_t iBig = 0;
  bool bFlag = false;
  double dAmount = 0;
  TResponseType iResponseType = TResponseType::rrError;
  std::u16string sResultData;
  std::string ServiceVersion() const { return "1.3"; }
  void SetServiceVersion(const std::string&) {}
  static const soap::TClassInfo& SoapClass() {
    static const auto info =
        soap::TClassInfo::Of<TExchange>("TExchange", kNs)
            .Member("sRequestId", &TExchange::sRequestId)
            .Member("sRequestData", &TExchange::sRequestData)
            .Member("iRequestResult", &TExchange::iRequestResult)
            .Member("iBig", &TExchange::iBig)
            .Member("bFlag", &TExchange::bFlag)
            .Member("dAmount", &TExchange::dAmount)
            .Member("iResponseType", &TExchange::iResponseType, kResponseType)
            .Member("sResultData", &TExchange::sResultData)
            .Property<TExchange, std::string>("sServiceVersion", &TExchange::ServiceVersion,
                                              &TExchange::SetServiceVersion);
    return info;
  }
  const soap::TClassInfo& SoapType() const override { return SoapClass(); }
};

}  // namespace sample
