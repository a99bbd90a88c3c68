// Which releases release which encumbrances, where the run puts them, and which grantors
// continue the chain of title under the name-matching options.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/Analysis.h"
#include "analysis/tests/test_run_fixture.h"
#include "platform/rtl/DateTime.h"

namespace corvinel {
namespace {

using testing::Descriptions;
using testing::Ids;
using testing::RecordingUI;

// MTG is released by REL or SAT; a SAT is itself released by a REL; JUDG by JREL.
const char kSettings[] =
    "Conveyances=WD\r\n"
    "ConveyanceMissing=Description=Missing||Exception=Missing||Apply=1||Score=10\r\n"
    "ConveyanceOOO=Description=OOO||Requirement=Out of order||Apply=0||Score=3\r\n"
    "ConveyanceInexact=Description=Inexact||Requirement=Name differs||Apply=0||Score=1\r\n"
    "Assignment0_DocType=MTG\r\n"
    "Assignment0_Releases=REL|SAT\r\n"
    "Assignment0_Exception=Description=Open mortgage||Exception=Mortgage||Apply=1||Score=20\r\n"
    "Assignment0_AssType=1\r\n"
    "Assignment1_DocType=JUDG\r\n"
    "Assignment1_Releases=JREL\r\n"
    "Assignment1_Exception=Description=Judgement||Requirement=Pay||Apply=0||Score=7\r\n"
    "Assignment1_AssType=2\r\n"
    "Assignment2_DocType=SAT\r\n"
    "Assignment2_Releases=REL\r\n"
    "Assignment2_Exception=Description=Open satisfaction||Requirement=Pay||Apply=0||Score=1\r\n"
    "Assignment2_AssType=2\r\n";

struct Row {
  int32_t id;
  const char* type;
  const char* doc;
  const char* book;
  const char* page;
  const char* rdoc;
  const char* rbook;
  const char* rpage;
  bool hidden = false;
};

TAnalysisIndex* Add(TAnalysis& analysis, const Row& row) {
  TAnalysisIndex* index = testing::AddRecord(
      analysis,
      {row.id, row.type, rtl::EncodeDate(2001, 1, 1), {"OWNER"}, {"LENDER"}, row.doc, row.rdoc});
  index->Book = row.book;
  index->Page = row.page;
  index->RBook = row.rbook;
  index->RPage = row.rpage;
  index->IsHidden = row.hidden;
  return index;
}

std::vector<int32_t> Order(const TAnalysis& analysis) {
  std::vector<int32_t> ids;
  for (const auto& index : analysis.Indexes) ids.push_back(index->iRecordID);
  return ids;
}

const TAnalysisIndex& Record(const TAnalysis& analysis, int32_t id) {
  for (const auto& index : analysis.Indexes)
    if (index->iRecordID == id) return *index;
  throw std::runtime_error("no record " + std::to_string(id));
}

class ReleaseMatching : public ::testing::Test {
 protected:
  void SetUp() override { analysis.LoadSettings(kSettings); }
  TAnalysis analysis;
  RecordingUI ui;
};

TEST_F(ReleaseMatching, ByInstrumentAndByBookAndPageInRecordOrder) {
  for (const Row& row : std::vector<Row>{
           {1, "REL", "901", "", "", "", "10", "5"},  // before its mortgage, by book/page
           {2, "WD", "500", "", "", "", "", ""},
           {3, "MTG", "300", "10", "5", "", "", ""},
           {4, "MTG", "400", "", "", "", "", ""},        // no book and page: by number only
           {5, "SAT", "905", "", "", "400", "", ""},     // by instrument
           {6, "REL", "906", "", "", "400", "10", "5"},  // releases 4 by number, 3 by book/page
           {7, "JUDG", "700", "20", "1", "", "", ""},
           {8, "JREL", "908", "", "", "", "20", "1"},
           {9, "REL", "909", "", "", "700", "", ""},          // not a release type of judgements
           {10, "JREL", "910", "", "", "700", "", "", true},  // hidden: releases nothing
           {11, "MTG", "", "", "", "", "", ""},               // nothing to refer to it by
           {12, "REL", "912", "", "", "", "", ""},            // refers to nothing
           {13, "JREL", "913", "", "", "700", "", ""}})
    Add(analysis, row);
  analysis.Analyze(false);

  EXPECT_EQ(Ids(Record(analysis, 3).Releases), (std::vector<int32_t>{1, 6}));
  EXPECT_EQ(Ids(Record(analysis, 4).Releases), (std::vector<int32_t>{5, 6}));
  EXPECT_EQ(Ids(Record(analysis, 7).Releases), (std::vector<int32_t>{8, 13}));
  EXPECT_TRUE(Record(analysis, 11).Releases.empty());
  // A release of two mortgages stands in front of each of them in the list.
  EXPECT_EQ(Ids(analysis.Liens), (std::vector<int32_t>{1, 6, 3, 5, 6, 4, 11}));
  // The satisfaction is an encumbrance of its own that nothing releases.
  EXPECT_EQ(Ids(analysis.Judgements), (std::vector<int32_t>{5, 8, 13, 7}));
  EXPECT_EQ(Ids(analysis.OpenEncumbrances), (std::vector<int32_t>{5, 11}));
  for (int32_t id : {1, 5, 6, 8, 13}) EXPECT_TRUE(Record(analysis, id).Released) << id;
  for (int32_t id : {9, 10, 12}) EXPECT_FALSE(Record(analysis, id).Released) << id;
  // Releases after their encumbrance move in front of it; one before it stays where it is.
  // The first release taken ends at the encumbrance's old place and is passed over.
  EXPECT_EQ(Order(analysis), (std::vector<int32_t>{1, 2, 6, 3, 5, 4, 8, 13, 7, 9, 10, 11, 12}));
}

// The run against a direct reading of the rules on a generated order: each encumbrance is
// released by every record of its release types that refers to it (RefersTo), in record
// order; then, visiting the records in order, each encumbrance's later releases are moved one
// by one, the last first, to the visited place.
struct Expected {
  std::map<int32_t, std::vector<int32_t>> releases;
  std::vector<int32_t> liens, judgements, order;
};

Expected Reference(const TAnalysis& loaded) {
  const std::map<std::string, std::pair<std::vector<std::string>, int>> kinds = {
      {"MTG", {{"REL", "SAT"}, 1}}, {"JUDG", {{"JREL"}, 2}}, {"SAT", {{"REL"}, 2}}};
  Expected expected;
  for (const auto& index : loaded.Indexes) {
    auto kind = kinds.find(index->DocType);
    if (index->IsHidden || kind == kinds.end()) continue;
    const auto& [types, assType] = kind->second;
    std::vector<int32_t>& list = assType == 1 ? expected.liens : expected.judgements;
    std::vector<int32_t>& releases = expected.releases[index->iRecordID];
    for (const auto& release : loaded.Indexes) {
      if (release->IsHidden ||
          std::find(types.begin(), types.end(), release->DocType) == types.end() ||
          !release->RefersTo(*index))
        continue;
      releases.push_back(release->iRecordID);
      list.push_back(release->iRecordID);
    }
    list.push_back(index->iRecordID);
  }
  std::vector<int32_t>& order = expected.order;
  order = Order(loaded);
  for (size_t i = 0; i < order.size(); ++i) {
    auto releases = expected.releases.find(order[i]);
    if (releases == expected.releases.end()) continue;
    for (auto r = releases->second.rbegin(); r != releases->second.rend(); ++r) {
      const size_t at =
          static_cast<size_t>(std::find(order.begin(), order.end(), *r) - order.begin());
      if (at > i)
        std::rotate(order.begin() + static_cast<std::ptrdiff_t>(i),
                    order.begin() + static_cast<std::ptrdiff_t>(at),
                    order.begin() + static_cast<std::ptrdiff_t>(at) + 1);
    }
  }
  return expected;
}

TEST_F(ReleaseMatching, GeneratedOrdersAgreeWithTheDirectReading) {
  const char* const types[] = {"MTG", "MTG", "JUDG", "SAT", "REL", "REL", "JREL", "WD", "AFF"};
  // Few numbers, books and pages, some empty: many releases per encumbrance, releases of
  // several encumbrances, numbers shared by two encumbrances.
  const char* const numbers[] = {"", "1", "2", "3", "4", "5", "6", "7"};
  const char* const books[] = {"", "10", "11"};
  const char* const pages[] = {"", "1", "2", "3"};
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    std::mt19937 random(seed);
    auto pick = [&random](const auto& items) {
      return items[random() % (sizeof(items) / sizeof(items[0]))];
    };
    TAnalysis run;
    run.LoadSettings(kSettings);
    for (int32_t id = 1; id <= 60; ++id)
      Add(run, {id, pick(types), pick(numbers), pick(books), pick(pages), pick(numbers),
                pick(books), pick(pages), random() % 10 == 0});
    const Expected expected = Reference(run);
    run.Analyze(false);
    SCOPED_TRACE("seed " + std::to_string(seed));
    for (const auto& [id, releases] : expected.releases)
      EXPECT_EQ(Ids(Record(run, id).Releases), releases) << "record " << id;
    EXPECT_EQ(Ids(run.Liens), expected.liens);
    EXPECT_EQ(Ids(run.Judgements), expected.judgements);
    EXPECT_EQ(Order(run), expected.order);
  }
}

// ---- chain of title: which grantor continues a grantee ----

struct ContinuationCase {
  const char* name;
  const char* options;                // the NameMatching setting
  const char* grantee;                // of the first conveyance
  const char* grantor;                // of the third, behind an unrelated second one
  std::vector<std::string> findings;  // of the third
};

class ChainContinuation : public ::testing::TestWithParam<ContinuationCase> {};

TEST_P(ChainContinuation, FindsTheConveyanceBehindAnUnrelatedOne) {
  const ContinuationCase& c = GetParam();
  RecordingUI ui;
  TAnalysis analysis;
  analysis.LoadSettings(std::string(kSettings) + "NameMatching=" + c.options + "\r\n");
  const rtl::TDateTime day = rtl::EncodeDate(2001, 1, 1);
  testing::AddRecord(analysis, {1, "WD", day, {"FOUNDER, ADAM"}, {c.grantee}});
  // Same last name as the grantee: only the first and middle names tell them apart.
  testing::AddRecord(analysis, {2, "WD", day + 1, {"SMITH, ZED X"}, {"ROE, AL"}});
  testing::AddRecord(analysis, {3, "WD", day + 2, {c.grantor}, {"DOE, JANE"}});
  analysis.Analyze(false);
  const bool continued = c.findings.empty() || c.findings.back() == "OOO";
  EXPECT_EQ(Ids(analysis.Chain),
            continued ? (std::vector<int32_t>{1, 3, 2}) : (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(Descriptions(Record(analysis, 3).Exceptions), c.findings);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChainContinuation,
    ::testing::Values(
        ContinuationCase{"SameName", "", "SMITH, JOHN Q", "SMITH, JOHN Q", {"OOO"}},
        ContinuationCase{"OtherCase", "", "Smith, John Q", "SMITH, JOHN Q", {"OOO"}},
        ContinuationCase{"OtherMiddle", "", "SMITH, JOHN Q", "SMITH, JOHN R", {"Missing"}},
        ContinuationCase{
            "FirstInitial", "FirstInitial=1", "SMITH, J Q", "SMITH, JOHN Q", {"Inexact", "OOO"}},
        ContinuationCase{"FirstInitialNotOfTheLastName",
                         "FirstInitial=1",
                         "SMITH, J",
                         "SMYTH, JOHN",
                         {"Missing"}},
        ContinuationCase{
            "InexactNeedsTheCase", "FirstInitial=1", "Smith, J Q", "SMITH, JOHN Q", {"Missing"}},
        ContinuationCase{"MiddleInitial",
                         "MiddleInitial=1",
                         "SMITH, JOHN QUINCY",
                         "SMITH, JOHN Q",
                         {"Inexact", "OOO"}},
        ContinuationCase{"BlankFirst", "FirstBlank=1", "SMITH", "SMITH, JOHN", {"Inexact", "OOO"}},
        ContinuationCase{
            "BlankMiddle", "MiddleBlank=1", "SMITH, JOHN", "SMITH, JOHN Q", {"Inexact", "OOO"}},
        ContinuationCase{"BlankMiddleNotOtherFirst",
                         "MiddleBlank=1",
                         "SMITH, JOHN",
                         "SMITH, JACK Q",
                         {"Missing"}},
        ContinuationCase{"SoundAlikeLastName",
                         "Soundex=1|SoundexPercent=50",
                         "SMITH, JOHN",
                         "SMYTH, JOHN",
                         {"Inexact", "OOO"}}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace corvinel
