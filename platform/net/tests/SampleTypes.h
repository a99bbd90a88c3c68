/*
 * Gives the SOAP layer a set of sample classes to read and write. Each class describes itself in a
 * static SoapClass(), which ties wire names to member pointers, and SoapType() returns that
 * description through a virtual call, so an object held as its base still reports its own class.
 * The descriptions nest as the data does: Matches holds arrays of entry and entry2, which hold a
 * SearchCriteria key and an array of hits. The envelope fuzzer reads Matches, TExchange and an
 * array of SdnMatch from its input.
 */
#pragma once
// Remotable types of the shapes the system's services use: optional members, renamed members,
// derived hit classes with a shared wire name, owned objects, SOAP-ENC and inline arrays,
// enumerations, a property with its own reader.
#include <memory>
#include <string>

#include "platform/net/Soap.h"

namespace corvinel::testing {

namespace net = corvinel::net;

inline const std::string kNs = "urn:corvinel-peer";

enum class SearchScope { ALERT, SDN, BOTH };
// The names stand in the order of the enumerators (ALERT 0, SDN 1, BOTH 2). No values are given
// beside them, so a new enumerator must take the same place in both lists.
inline const net::TEnumInfo kSearchScope{{kNs, "SearchScope"}, {"ALERT", "SDN", "BOTH"}};

enum class TResponseType { rrError, rrOK };
inline const net::TEnumInfo kResponseType{{kNs, "TResponseType"}, {"rrError", "rrOK"}};

class SearchCriteria : public net::TRemotable {
 public:
  net::TOptional<std::u16string> alternateIdentity, firstName, lastName;
  static const net::TClassInfo& SoapClass() {
    // Built once, on the first call, and thread-safe as a local static. Plain auto keeps an object
    // of its own rather than a reference into the chain of calls, so the reference returned below
    // stays valid until the program ends.
    static const auto info = net::TClassInfo::Of<SearchCriteria>("SearchCriteria", kNs)
                                 .Member("alternateIdentity", &SearchCriteria::alternateIdentity)
                                 .Member("firstName", &SearchCriteria::firstName)
                                 .Member("lastName", &SearchCriteria::lastName);
    return info;
  }
  const net::TClassInfo& SoapType() const override { return SoapClass(); }
};

class AlertMatch : public net::TRemotable {
 public:
  // The trailing underscore belongs to the C++ names alone; ExternalName below maps file_ to
  // "file" and name_ to "name" on the wire.
  net::TOptional<std::u16string> date, file_, name_;
  static const net::TClassInfo& SoapClass() {
    static const auto info = net::TClassInfo::Of<AlertMatch>("AlertMatch", kNs)
                                 .Member("date", &AlertMatch::date)
                                 .Member("file_", &AlertMatch::file_)
                                 .Member("name_", &AlertMatch::name_)
                                 .ExternalName("file_", "file")
                                 .ExternalName("name_", "name");
    return info;
  }
  const net::TClassInfo& SoapType() const override { return SoapClass(); }
};

class SdnMatch : public net::TRemotable {
 public:
  net::TOptional<std::u16string> city, country, individual, name_, sanctionsProgram, streetAddress;
  static const net::TClassInfo& SoapClass() {
    // ExternalName finds its member by the string given to Member, so "name_" must be spelled the
    // same in both calls. The other members go out under their C++ names.
    static const auto info = net::TClassInfo::Of<SdnMatch>("SdnMatch", kNs)
                                 .Member("city", &SdnMatch::city)
                                 .Member("country", &SdnMatch::country)
                                 .Member("individual", &SdnMatch::individual)
                                 .Member("name_", &SdnMatch::name_)
                                 .Member("sanctionsProgram", &SdnMatch::sanctionsProgram)
                                 .Member("streetAddress", &SdnMatch::streetAddress)
                                 .ExternalName("name_", "name");
    return info;
  }
  const net::TClassInfo& SoapType() const override { return SoapClass(); }
};

// Hit classes of the entries' arrays: no members of their own, wire name "matches".
class matches2 : public AlertMatch {
 public:
  static const net::TClassInfo& SoapClass() {
    // Calling AlertMatch::SoapClass() here makes sure the base description is built before this
    // one takes it over, whichever class is used first.
    static const auto info =
        net::TClassInfo::Of<matches2>("matches", kNs).Inherit(AlertMatch::SoapClass());
    return info;
  }
  // Must be overridden again although nothing else is added: the inherited version would return
  // AlertMatch's description, with the wire name "AlertMatch" instead of "matches".
  const net::TClassInfo& SoapType() const override { return SoapClass(); }
};
class matches3 : public SdnMatch {
 public:
  static const net::TClassInfo& SoapClass() {
    static const auto info =
        net::TClassInfo::Of<matches3>("matches", kNs).Inherit(SdnMatch::SoapClass());
    return info;
  }
  const net::TClassInfo& SoapType() const override { return SoapClass(); }
};

// Differs from kAlertMatchesArray below by the case of one letter: "AlertMatches" is the array of
// hits inside an entry, "alertMatches" the array of entries inside Matches. The Sdn pair follows
// the same pattern.
inline const net::TArrayInfo kAlertMatches2{{kNs, "AlertMatches"}, false};
inline const net::TArrayInfo kSdnMatches2{{kNs, "SdnMatches"}, false};
inline const net::TArrayInfo kAlertMatchesArray{{kNs, "alertMatches"}, false};
inline const net::TArrayInfo kSdnMatchesArray{{kNs, "sdnMatches"}, false};
inline const net::TArrayInfo kArrayOfSdnMatch{{kNs, "Array_Of_SdnMatch"}, true};
inline const net::TArrayInfo kArrayOfSearchCriteria{{kNs, "Array_Of_SearchCriteria"}, true};

class entry : public net::TRemotable {
 public:
  // The optional and the pointer are separate layers: the optional can be unset, and when set it
  // holds a pointer that owns the criteria.
  net::TOptional<std::unique_ptr<SearchCriteria>> key;
  net::TOptional<net::TArray<matches2>> value;
  static const net::TClassInfo& SoapClass() {
    static const auto info = net::TClassInfo::Of<entry>("entry", kNs)
                                 .Member("key", &entry::key)
                                 .Member("value", &entry::value, kAlertMatches2);
    return info;
  }
  const net::TClassInfo& SoapType() const override { return SoapClass(); }
};

class entry2 : public net::TRemotable {
 public:
  net::TOptional<std::unique_ptr<SearchCriteria>> key;
  net::TOptional<net::TArray<matches3>> value;
  static const net::TClassInfo& SoapClass() {
    // Registered as "entry", not under the C++ name, so both entry classes look alike on the wire
    // and differ in the hits they carry.
    static const auto info = net::TClassInfo::Of<entry2>("entry", kNs)
                                 .Member("key", &entry2::key)
                                 .Member("value", &entry2::value, kSdnMatches2);
    return info;
  }
  const net::TClassInfo& SoapType() const override { return SoapClass(); }
};

class Matches : public net::TRemotable {
 public:
  // The two arrays are plain members while the dates are optional, so an array cannot be unset
  // here, just empty.
  net::TArray<entry> alertMatches;
  net::TOptional<std::u16string> currentDate, lastUpdated;
  net::TArray<entry2> sdnMatches;
  static const net::TClassInfo& SoapClass() {
    static const auto info = net::TClassInfo::Of<Matches>("Matches", kNs)
                                 .Member("alertMatches", &Matches::alertMatches, kAlertMatchesArray)
                                 .Member("currentDate", &Matches::currentDate)
                                 .Member("lastUpdated", &Matches::lastUpdated)
                                 .Member("sdnMatches", &Matches::sdnMatches, kSdnMatchesArray);
    return info;
  }
  const net::TClassInfo& SoapType() const override { return SoapClass(); }
};

// An exchange record: plain fields of every simple kind, an enumeration, and a version that
// reads as a constant whatever was written.
class TExchange : public net::TRemotable {
 public:
  std::u16string sRequestId;
  std::string sRequestData;  // 8-bit text
  // The numbers, the flag and the enumeration have initial values, so a field that nothing fills
  // still reads as a defined value.
  std::int32_t iRequestResult = 0;
  std::int64_t iBig = 0;
  bool bFlag = false;
  double dAmount = 0;
  TResponseType iResponseType = TResponseType::rrError;
  std::u16string sResultData;
  std::string ServiceVersion() const { return "1.3"; }
  void SetServiceVersion(const std::string&) {}
  static const net::TClassInfo& SoapClass() {
    // The enumeration passes kResponseType along, as a member pointer carries no enumerator names.
    // The version has no field behind it and is therefore registered through its getter and
    // setter.
    static const auto info =
        net::TClassInfo::Of<TExchange>("TExchange", kNs)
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
  const net::TClassInfo& SoapType() const override { return SoapClass(); }
};

}  // namespace corvinel::testing
