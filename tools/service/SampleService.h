#pragma once
// Sample mode of the service: the actions of the controls answered from the sample county plant
// (SamplePlant.h) and an SQLite store (SampleStore.h) under ROOT/service, so the host program
// works end to end and what the controls save is there on the next run.
//
// A new store holds the demo user "demo" of the company "Acme Title" (company id "1") and the
// demo order "1001" with several stored searches. A fixture file for an action (when the service
// has a fixture folder) still answers that action instead of the sample.
#include <filesystem>
#include <memory>
#include <string>

namespace corvinel {
class TIndex;
}

namespace corvinel::tools {

class TService;
class TSamplePlant;
class TSampleStore;

inline constexpr const char* kDemoUser = "demo";
inline constexpr const char* kDemoUserName = "Demo User";
inline constexpr const char* kDemoCompany = "Acme Title";
inline constexpr const char* kDemoCompanyID = "1";
inline constexpr const char* kDemoOrder = "1001";

// The state behind the sample handlers: the plant and the store of one root.
class TSampleMode {
 public:
  // Opens ROOT/service/plant (generating the records on first use) and ROOT/service/store.db
  // (seeding a new one). Throws Exception when either cannot be made.
  explicit TSampleMode(const std::filesystem::path& root);
  ~TSampleMode();

  const TSamplePlant& Plant() const { return *plant_; }
  TSampleStore& Store() { return *store_; }

  // The answer to a SEARCH body (criteria XML): a search-set XML document. Its effective dates
  // are the part of the search's date range that the plant covers.
  // Its criteria's SearchOptions carry RowsInTempTable and Hits, the number of matches before
  // the MaxRows cap, and MaxRows "0" (no limit) when the request gave none. Throws Exception
  // when the body is no criteria or a value is too long.
  std::string Search(const std::string& criteriaXml, const std::string& orderID) const;

  // The answer to a PHONEBOOK body (criteria XML): the plant's parties whose names match the
  // criteria's names (the last name as NAME searches match it, the first name as a prefix), each
  // once, sorted, as a phone-book name list. A name without a letter or digit matches nothing.
  std::string PhoneBook(const std::string& criteriaXml) const;

  // The answer to GETPICKLIST: kind 0 the plant's book types, 1 its document types, 4 the
  // additions and 5 the subdivisions of its legal descriptions, sorted and unique, as a pick
  // list; an empty pick list for any other kind.
  std::string PickList(const std::string& kind) const;

  // The county database's dates (mm/dd/yyyy): where the plant starts and the last day it is
  // posted through (its latest filing).
  const std::string& PlantStartDate() const { return plantStartDate_; }
  const std::string& EffectiveDate() const { return effectiveDate_; }

 private:
  void SeedDemoOrder();
  void GiveDemoOrderItsAddress();
  const TIndex& DemoDeed() const;
  std::string plantStartDate_;
  std::string effectiveDate_;
  std::unique_ptr<TSamplePlant> plant_;
  std::unique_ptr<TSampleStore> store_;
};

// The answer to GETLFOPTIONS: the sample county's land-field layout (a "Subdivision" page with
// the plat fields and the auto-chain choice, a "Survey" page with township, range, arb, abstract
// and parcel fields and the acreage drawing); any other county has none (an empty list).
std::string LandFieldLayout(const std::string& county);

// Sets the sample handlers on the service (before or after Start). The fixture folder, when not
// empty, answers any action that has a fixture file there.
void InstallSampleMode(TService& service, const std::filesystem::path& root,
                       const std::filesystem::path& fixtures = {});

}  // namespace corvinel::tools
