// The search analysis of one order: the selected records (a chain of 30 conveyances, 200
// encumbrances, 150 releases and the rest other documents per 1,000 records) with 20 scripted
// rules, analysed and stored as text. BM_ReadRecordsXml is the yardstick: reading the same
// records from their XML text, at the same sizes. Goals: BM_AnalyzeAndStore within 4 times the
// read of as many records at 1,000 and at 10,000, /2000 at most 2.5 times /1000, and the growth
// to /100000 linear (/100000 within 12 times /10000).
//
//   build-bench/bench/bench_analysis --benchmark_repetitions=5 --benchmark_report_aggregates_only
//
// /100000 takes one iteration per repetition, so its first repetition is also the first time the
// process's heap grows to hold that many records: on a virtual machine, where a page fault costs
// about as much as writing the page many times over, that repetition pays the faults of some
// 130 MB that the smaller sizes' many iterations never see. The median of the repetitions is the
// figure that compares like with like; the mean and a single run include that first touch.
//
// With BENCH_ANALYSIS_TEXTS set to a folder, each size's stored analysis text is written there
// (analysis_<count>.txt): compare the files of two builds byte for byte to show that a change
// kept the findings, their texts and their order.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "analysis/Analysis.h"
#include "core/Index.h"
#include "platform/ui/UiServices.h"

namespace {

using namespace corvinel;

// Deterministic values: the same text on every run and machine.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  uint64_t Next() {  // splitmix64
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
  template <size_t N>
  const char* Pick(const char* const (&items)[N]) {
    return items[Below(static_cast<int>(N))];
  }

 private:
  uint64_t state_;
};

const char* const kLastNames[] = {"SMITH",  "JOHNSON", "WILLIAMS", "BROWN",   "JONES",    "GARCIA",
                                  "MILLER", "DAVIS",   "MU\xD1OZ", "O'BRIEN", "MARTINEZ", "LEE"};
const char* const kFirstNames[] = {"JAMES", "MARY",    "ROBERT", "PATRICIA", "JOHN",
                                   "LINDA", "WILLIAM", "SUSAN",  "DAVID",    "JOSE"};
const char* const kLenders[] = {"FIRST NATIONAL BANK", "ACME MORTGAGE CORP", "HOMESTEAD SAVINGS",
                                "CITY OF SPRINGFIELD", "STATE OF TEXAS"};
const char* const kOtherTypes[] = {"AFF", "EASEMENT", "PLAT", "LP", "POA", "CERT"};
const char* const kSubdivisions[] = {"OAK HILLS", "RIVERSIDE ESTATES", "PARKVIEW ADDN",
                                     "SUNSET MEADOWS", "ORIGINAL TOWN"};

// The per-1,000 mix of the order.
constexpr int kConveyances = 30;
constexpr int kEncumbrances = 200;
constexpr int kReleases = 150;

const char kSettingsHead[] =
    "Conveyances=WD|QCD\r\n"
    "ConveyanceMissing=Description=Missing||Exception=Missing {Missing Parties}||Apply=1||"
    "Score=10\r\n"
    "ConveyanceOOO=Description=OOO||Requirement=Out of order||Apply=0||Score=3\r\n"
    "ConveyanceInexact=Description=Inexact||Requirement=Name differs||Apply=0||Score=1\r\n"
    "Assignment0_DocType=MTG\r\n"
    "Assignment0_Releases=REL|SAT\r\n"
    "Assignment0_Exception=Description=Open mortgage||Exception=Mortgage {Doc #} by "
    "{Grantors}||Apply=1||Score=20\r\n"
    "Assignment0_AssType=1\r\n"
    "Assignment1_DocType=JUDG\r\n"
    "Assignment1_Releases=JREL\r\n"
    "Assignment1_Exception=Description=Judgement||Requirement=Pay judgement {Doc #}||Apply=0||"
    "Score=7\r\n"
    "Assignment1_AssType=2\r\n"
    "Special0_DocType=LP\r\n"
    "Special0_Exception=Description=Lis pendens||Exception=Lis pendens {Doc #}||Apply=1||"
    "Score=50\r\n"
    "PriorTypes=POL\r\n"
    "NameMatching=FirstInitial=1\r\n"
    "PassScore=30\r\n";

// Each rule scans every record; the flagging ones attach their finding to the records that
// meet the condition (a few per cent), the others are violated when any record does.
struct RuleSpec {
  const char* condition;
  bool flags;
};
const RuleSpec kRules[20] = {
    {"FIELD(I, \"CONSIDERATION\") > 880000", true},
    {"FIELD(I, \"DOC TYPE\") = \"LP\"", false},
    {"LAND_COUNT(I) = 0", false},
    {"GRANTOR_COUNT(I) = 0", false},
    {"GRANTEE_COUNT(I) > 2", false},
    {"LAND_FIELD(I, 1, \"LOT\") = \"13\"", true},
    {"FIELD(I, \"BOOK TYPE\") = \"DR\"", false},
    {"LEN(FIELD(I, \"DOC #\")) < 5", false},
    {"GRANTOR(I, 1) = \"SMITH, JOHN\"", true},
    {"FIELD(I, \"INSTRUMENT DATE\") > FIELD(I, \"DATE\")", false},
    {"INSTR(GRANTEE(I, 1), \"STATE OF\") > 0", true},
    {"FIELD(I, \"RDOC #\") = FIELD(I, \"DOC #\")", false},
    {"LAND_FIELD(I, 1, \"SUBDIVISION\") = \"SUNSET MEADOWS\"", false},
    {"FIELD(I, \"PAGE\") = \"999\"", true},
    {"LEFT(GRANTOR(I, 1), 3) = \"ZZZ\"", false},
    {"FIELD(I, \"RBOOK\") = \"1\"", false},
    {"LAND_FIELD(I, 1, \"BLOCK\") = \"7\" AND FIELD(I, \"DOC TYPE\") = \"MTG\"", true},
    {"FIELD(I, \"CONSIDERATION\") < 0", false},
    {"GRANTEE(I, 1) = GRANTOR(I, 1)", false},
    {"FIELD(I, \"DOC TYPE\") = \"POA\" AND GRANTOR_COUNT(I) > 1", true},
};

std::string SettingsText() {
  std::string text = kSettingsHead;
  for (int n = 0; n < 20; ++n) {
    const RuleSpec& rule = kRules[n];
    const std::string key = "Rule" + std::to_string(n);
    std::string code = "DECLARE I|RESULT := FALSE|FOR(I, 1, INDEX_COUNT())|IF(" +
                       std::string(rule.condition) + ")|";
    code += rule.flags ? "FLAG_INDEX(I)|RESULT := TRUE|END|END" : "RESULT := TRUE|END|END";
    text += key + "_Name=Check " + std::to_string(n) + "\r\n";
    text += key + "_Code=" + code + "\r\n";
    text += key + "_Exception=Description=Rule " + std::to_string(n) +
            "||Requirement=Review {Doc #}||Apply=0||Score=1\r\n";
    text += key + "_InActive=0\r\n";
  }
  return text;
}

std::string Date(int year, Rng& rng) {
  return std::to_string(1 + rng.Below(12)) + "/" + std::to_string(1 + rng.Below(28)) + "/" +
         std::to_string(year);
}

std::string Person(Rng& rng) {
  return std::string(rng.Pick(kLastNames)) + ", " + rng.Pick(kFirstNames);
}

void AddParty(TParties& parties, const std::string& name) {
  TParty& party = *parties.NewItem();
  party.Full() = name;
  party.Last() = name;
}

TIndex& NewRecord(TIndexes& indexes, int n, const char* docType, const std::string& date,
                  Rng& rng) {
  TIndex& r = *indexes.NewItem();
  r.ID() = std::to_string(100000 + n);
  r.DocNo() = std::to_string(2000000000 + n * 7);
  r.BookType() = rng.Below(3) == 0 ? "DR" : "OR";
  r.BookNo() = std::to_string(1000 + rng.Below(9000));
  r.PageNo() = std::to_string(1 + rng.Below(999));
  r.FiledDate() = date;
  r.DocDate() = date;
  r.DocType() = docType;
  r.ImageID() = std::to_string(500000 + n);
  r.Selected = true;
  TLand& land = *r.Lands().NewItem();
  land.Lots() = std::to_string(1 + rng.Below(40));
  land.Blocks() = std::to_string(1 + rng.Below(20));
  land.Subdivision() = rng.Pick(kSubdivisions);
  land.Sections() = std::to_string(1 + rng.Below(36));
  r.FullLegal() = "LOT " + land.Lots() + " BLK " + land.Blocks() + " " + land.Subdivision();
  return r;
}

// The order's records as the search manager hands them over: every one selected.
std::string RecordsText(int count) {
  Rng rng(20240611 + static_cast<uint64_t>(count));
  TIndexes indexes;
  const int scale = count / 1000;
  int n = 0;
  // The chain: each owner conveys to the next, year by year.
  std::string owner = "FOUNDER, ADAM";
  for (int c = 0; c < kConveyances * scale; ++c, ++n) {
    TIndex& r = NewRecord(indexes, n, c % 7 == 6 ? "QCD" : "WD", Date(1960 + c % 60, rng), rng);
    r.Consideration() = "$" + std::to_string(10000 + rng.Below(990000)) + ".00";
    AddParty(r.Grantors(), owner);
    owner = Person(rng) + " " + std::to_string(c);
    AddParty(r.Grantees(), owner);
  }
  // Encumbrances (three mortgages to a judgement), most of them released.
  std::vector<std::pair<std::string, bool>> encumbrances;  // doc #, is a mortgage
  for (int e = 0; e < kEncumbrances * scale; ++e, ++n) {
    const bool mortgage = e % 4 != 3;
    TIndex& r = NewRecord(indexes, n, mortgage ? "MTG" : "JUDG", Date(1970 + e % 50, rng), rng);
    r.Consideration() = "$" + std::to_string(10000 + rng.Below(990000)) + ".00";
    AddParty(r.Grantors(), Person(rng));
    AddParty(r.Grantees(), rng.Pick(kLenders));
    encumbrances.emplace_back(r.DocNo(), mortgage);
  }
  for (int k = 0; k < kReleases * scale; ++k, ++n) {
    const auto& [docNo, mortgage] = encumbrances[static_cast<size_t>(k)];
    TIndex& r = NewRecord(indexes, n, mortgage ? "REL" : "JREL", Date(2020, rng), rng);
    AddParty(r.Grantors(), rng.Pick(kLenders));
    AddParty(r.Grantees(), Person(rng));
    TRelated& related = *r.Relateds().NewItem();
    related.RBookType() = "OR";
    related.RDocType() = mortgage ? "MTG" : "JUDG";
    related.RDocNo() = docNo;
  }
  while (n < count) {
    TIndex& r = NewRecord(indexes, n, rng.Pick(kOtherTypes), Date(1975 + n % 49, rng), rng);
    for (int g = 1 + rng.Below(2); g > 0; --g) AddParty(r.Grantors(), Person(rng));
    AddParty(r.Grantees(), Person(rng));
    ++n;
  }
  return indexes.ToXMLString();
}

const std::string& CachedRecordsText(int count) {
  static std::map<int, std::string> texts;
  auto it = texts.find(count);
  if (it == texts.end()) it = texts.emplace(count, RecordsText(count)).first;
  return it->second;
}

// Counts what the run reports: a rule that fails to run would measure the wrong thing.
class CountingUI : public ui::THeadlessUi {
 public:
  int MessageDlg(const std::string& text, ui::TMsgDlgType type, ui::TMsgDlgButtons buttons,
                 const std::string& name, const std::string& caption) override {
    ++Messages;
    Last = text;
    return ui::THeadlessUi::MessageDlg(text, type, buttons, name, caption);
  }
  int Messages = 0;
  std::string Last;
};

void BM_ReadRecordsXml(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const std::string& text = CachedRecordsText(count);
  for (auto _ : state) {
    auto indexes = std::make_unique<TIndexes>();
    indexes->FromXMLString(text);
    benchmark::DoNotOptimize(indexes->Count());
  }
  state.SetItemsProcessed(state.iterations() * count);
}

void BM_AnalyzeAndStore(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  TIndexes indexes;
  indexes.FromXMLString(CachedRecordsText(count));
  CountingUI counting;
  const ui::TScopedUi installed(counting);
  TAnalysisManager manager;
  manager.LoadSettings(SettingsText());
  std::string text;
  for (auto _ : state) {
    if (!manager.LoadIndexes(indexes)) break;
    manager.Analysis->Analyze(false);
    text = manager.GetAnalysisText();
    benchmark::DoNotOptimize(text.data());
  }
  if (const char* folder = std::getenv("BENCH_ANALYSIS_TEXTS")) {
    std::ofstream(std::string(folder) + "/analysis_" + std::to_string(count) + ".txt",
                  std::ios::binary)
        << text;
  }
  TAnalysis& analysis = *manager.Analysis;
  if (counting.Messages > 0) {
    state.SkipWithError(("the run reported: " + counting.Last).c_str());
  } else if (static_cast<int>(analysis.Indexes.size()) != count ||
             static_cast<int>(analysis.Chain.size()) != kConveyances * count / 1000 ||
             analysis.ViolatedRules.empty()) {
    state.SkipWithError("the run did not analyse the order as built");
  }
  state.counters["stored_bytes"] = static_cast<double>(text.size());
  state.counters["score"] = static_cast<double>(analysis.GetScore());
  state.SetItemsProcessed(state.iterations() * count);
}

BENCHMARK(BM_ReadRecordsXml)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalyzeAndStore)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
