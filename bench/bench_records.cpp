// The record layer: a search set of 10,000 index records (two grantors, two grantees, one legal,
// one address, one related each) read from its XML text and written back, beside the anchors
// that do the least work the same job needs, in this program:
//   BM_Sax2Parse      libxml2's SAX2 parse of the text with empty callbacks: the checks a read
//                     must make (reading goal: BM_SearchSetRead within 1.5x of it);
//   BM_PugixmlSave    pugixml's save of the same document (parsed before the timing) through
//                     its writer into a std::string that has room for the text beforehand,
//                     indented by two spaces, Latin-1, no declaration (writing goal:
//                     BM_SearchSetWrite within 2x of it).
// BM_SearchSetCopy (the same records made and freed by Assign, no text), BM_StreamedParse (the
// read's parse alone), BM_LibxmlParse, BM_DomParse and BM_PugixmlParse are for orientation. BM_SearchSetReadMemory
// reports, for one read, the heap it took at its peak above what the records read hold, as a
// multiple of the text's size (goal: within 2); every allocation of this program is counted
// (operator new and libxml2's allocator).
//
//   build-bench/bench/bench_records --benchmark_repetitions=5 --benchmark_report_aggregates_only
// CORVINEL_BENCH_RECORDS=<n> sets the record count (smaller for profiling).
#include <benchmark/benchmark.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/Criteria.h"
#include "core/Index.h"
#include "platform/xml/Dom.h"
#include "platform/xml/Stream.h"
#include "tests/support/CountedHeap.h"

// ---- counting the heap ----

namespace {

using corvinel::testing::CountedFree;
using corvinel::testing::CountedMalloc;
using corvinel::testing::CountedRealloc;
using corvinel::testing::CountedStrdup;

// libxml2 takes its allocator before its first use. The heap keeps the settings a host
// process has: what a read or write costs includes what the heap costs it there.
const bool kHeapSetUp = [] {
  xmlMemSetup(CountedFree, CountedMalloc, CountedRealloc, CountedStrdup);
  return true;
}();

}  // namespace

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

// Windows-1252 bytes (\xD1 N tilde, \xC9 E acute) and "&"/"'" travel like any other text.
const char* const kLastNames[] = {"SMITH",    "JOHNSON",  "WILLIAMS", "BROWN",    "JONES",
                                  "GARCIA",   "MILLER",   "DAVIS",    "MU\xD1OZ", "O'BRIEN",
                                  "MARTINEZ", "ANDERSON", "TAYLOR",   "THOMAS",   "HERNANDEZ",
                                  "MOORE",    "JACKSON",  "MARTIN",   "LEE",      "P\xC9REZ"};
const char* const kFirstNames[] = {"JAMES",    "MARY",    "ROBERT",  "PATRICIA", "JOHN",
                                   "JENNIFER", "MICHAEL", "LINDA",   "WILLIAM",  "ELIZABETH",
                                   "DAVID",    "BARBARA", "RICHARD", "SUSAN",    "JOSE"};
const char* const kCompanies[] = {"FIRST NATIONAL BANK", "WELLS & SONS LLC", "HOMESTEAD TITLE CO",
                                  "CITY OF SPRINGFIELD", "ACME MORTGAGE CORP"};
const char* const kDocTypes[] = {"WARRANTY DEED",   "DEED OF TRUST", "RELEASE",   "MORTGAGE",
                                 "QUIT CLAIM DEED", "LIS PENDENS",   "AFFIDAVIT", "EASEMENT"};
const char* const kSubdivisions[] = {"OAK HILLS",      "RIVERSIDE ESTATES", "PARKVIEW ADDN",
                                     "SUNSET MEADOWS", "ORIGINAL TOWN",     "COUNTRY CLUB PLACE"};
const char* const kStreets[] = {"MAIN", "OAK", "ELM", "MAPLE", "CEDAR", "WASHINGTON", "LAKE"};
const char* const kStreetTypes[] = {"ST", "AVE", "DR", "LN", "BLVD", "CT", "RD"};
const char* const kDirections[] = {"", "N", "S", "E", "W"};
const char* const kCities[] = {"SPRINGFIELD", "RIVERTON", "FAIRVIEW", "GREENVILLE"};
const char* const kQuarters[] = {"NE4", "NW4", "SE4", "SW4", "NE4 SW4", "S2 NW4"};

std::string Date(Rng& rng) {
  return std::to_string(1 + rng.Below(12)) + "/" + std::to_string(1 + rng.Below(28)) + "/" +
         std::to_string(1975 + rng.Below(50));
}

std::string Money(Rng& rng) {
  int64_t cents = 100 * (1000 + rng.Below(900'000));
  std::string digits = std::to_string(cents / 100);
  for (int pos = static_cast<int>(digits.size()) - 3; pos > 0; pos -= 3) digits.insert(pos, ",");
  return "$" + digits + ".00";
}

void FillParty(TParty& p, Rng& rng) {
  if (rng.Below(8) == 0) {
    p.Full() = rng.Pick(kCompanies);
    p.Last() = p.Full();
    return;
  }
  p.Last() = rng.Pick(kLastNames);
  p.First() = rng.Pick(kFirstNames);
  if (rng.Below(2) == 0) p.Middle() = std::string(1, static_cast<char>('A' + rng.Below(26)));
  p.Normalize();
}

void FillIndex(TIndex& r, int n, Rng& rng) {
  r.ID() = std::to_string(100000 + n);
  r.DocNo() = std::to_string(2000000000 + n * 7);
  r.BookType() = rng.Below(3) == 0 ? "DR" : "OR";
  r.BookNo() = std::to_string(1000 + rng.Below(9000));
  r.PageNo() = std::to_string(1 + rng.Below(999));
  r.FiledDate() = Date(rng);
  r.FiledTime() = std::to_string(1 + rng.Below(12)) + ":" + std::to_string(10 + rng.Below(50)) +
                  ":" + std::to_string(10 + rng.Below(50)) + (rng.Below(2) ? " AM" : " PM");
  r.DocDate() = Date(rng);
  r.DocType() = rng.Pick(kDocTypes);
  r.Consideration() = Money(rng);
  // Some comments span lines and carry markup characters.
  if (rng.Below(4) == 0) r.Comment() = "RE-RECORDED TO CORRECT LEGAL\r\nSEE BK <A> & PG \"B\"";
  r.MarketSource() = "COUNTY";
  if (rng.Below(5) == 0) r.CaseNo() = "CV-" + std::to_string(rng.Below(99999));
  r.FilmNo() = std::to_string(rng.Below(500000));
  r.RecordType() = "1";
  r.ImageID() = std::to_string(500000 + n);
  r.Status() = "0";
  if (rng.Below(3) == 0) r.Company() = rng.Pick(kCompanies);
  r.Pages() = std::to_string(1 + rng.Below(30));
  r.iFlags() = std::to_string(rng.Below(16));
  r.Selected = rng.Below(10) == 0;

  for (int k = 0; k < 2; ++k) FillParty(*r.Grantors().NewItem(), rng);
  for (int k = 0; k < 2; ++k) FillParty(*r.Grantees().NewItem(), rng);

  TLand& land = *r.Lands().NewItem();
  land.Lots() = std::to_string(1 + rng.Below(40));
  land.Blocks() = std::to_string(1 + rng.Below(20));
  land.Subdivision() = rng.Pick(kSubdivisions);
  land.PlatBookType() = "PB";
  land.PlatBookNo() = std::to_string(1 + rng.Below(80));
  land.PlatPageNo() = std::to_string(1 + rng.Below(300));
  land.Sections() = std::to_string(1 + rng.Below(36));
  land.Township() = std::to_string(1 + rng.Below(40));
  land.Range() = std::to_string(1 + rng.Below(40));
  land.Quarters() = rng.Pick(kQuarters);
  land.PID() = std::to_string(rng.Below(100)) + "-" + std::to_string(10000 + rng.Below(89999));
  land.LandID() = std::to_string(700000 + n);
  r.FullLegal() = "LOT " + land.Lots() + " BLK " + land.Blocks() + " " + land.Subdivision();

  TAddress& address = *r.Addresses().NewItem();
  address.StreetNo() = std::to_string(100 + rng.Below(9900));
  address.StreetDir() = rng.Pick(kDirections);
  address.StreetName() = rng.Pick(kStreets);
  address.StreetType() = rng.Pick(kStreetTypes);
  address.City() = rng.Pick(kCities);
  address.State() = "TX";
  address.Zip() = std::to_string(75000 + rng.Below(1000));
  address.PropAddress() = address.StreetLine();

  TRelated& related = *r.Relateds().NewItem();
  related.RBookType() = "OR";
  related.RBookNo() = std::to_string(1000 + rng.Below(9000));
  related.RPageNo() = std::to_string(1 + rng.Below(999));
  related.RDocType() = rng.Pick(kDocTypes);
  related.RDocNo() = std::to_string(1990000000 + rng.Below(10000000));
}

int RecordCount() {
  const char* env = std::getenv("CORVINEL_BENCH_RECORDS");
  int n = env ? std::atoi(env) : 0;
  return n > 0 ? n : 10000;
}

// The search set's XML text, built once.
const std::string& SearchSetText() {
  static const std::string text = [] {
    Rng rng(20240611);
    TSearchSet set;
    set.DateRun() = "6/11/2024 9:15:00 AM";
    set.MDYEffectiveDateFrom() = "1/1/1975";
    set.MDYEffectiveDateTo() = "6/7/2024";
    set.Criteria()->SearchType() = "Name";
    const int count = RecordCount();
    for (int n = 0; n < count; ++n) FillIndex(*set.Indexes().NewItem(), n, rng);
    return set.ToXMLString();
  }();
  return text;
}

// The text must survive a read and a write unchanged, or the figures measure the wrong thing.
bool RoundTrips(benchmark::State& state) {
  static const bool ok = [] {
    const std::string& text = SearchSetText();
    TSearchSet set;
    set.FromXMLString(text);
    return set.Indexes().Count() == RecordCount() && set.ToXMLString() == text;
  }();
  if (!ok) state.SkipWithError("the search set text does not round-trip");
  return ok;
}

void BM_LibxmlParse(benchmark::State& state) {
  const std::string& text = SearchSetText();
  for (auto _ : state) {
    xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                                  XML_PARSE_NONET);
    if (doc == nullptr) {
      state.SkipWithError("libxml2 could not parse the text");
      break;
    }
    benchmark::DoNotOptimize(doc);
    xmlFreeDoc(doc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}

void EmptyStart(void*, const xmlChar*, const xmlChar*, const xmlChar*, int, const xmlChar**, int,
                int, const xmlChar**) {}
void EmptyEnd(void*, const xmlChar*, const xmlChar*, const xmlChar*) {}
void EmptyCharacters(void*, const xmlChar*, int) {}

// The reading anchor: libxml2 checks the whole text and hands over every element and value.
void BM_Sax2Parse(benchmark::State& state) {
  const std::string& text = SearchSetText();
  xmlSAXHandler sax{};
  sax.initialized = XML_SAX2_MAGIC;
  sax.startElementNs = EmptyStart;
  sax.endElementNs = EmptyEnd;
  sax.characters = EmptyCharacters;
  for (auto _ : state) {
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    *ctxt->sax = sax;
    xmlCtxtReadMemory(ctxt, text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                      XML_PARSE_NONET);
    const bool ok = ctxt->wellFormed != 0;
    xmlFreeParserCtxt(ctxt);
    if (!ok) {
      state.SkipWithError("libxml2 could not parse the text");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}

// Our streamed parse with a handler that keeps nothing (and, as the record reader, could start
// over): the part of BM_SearchSetRead that is the parser's and its hand-over, for orientation.
void BM_StreamedParse(benchmark::State& state) {
  class TNothing final : public xml::TStreamHandler {
   public:
    void StartElement(std::string_view, std::span<const xml::TAttribute> attributes) override {
      benchmark::DoNotOptimize(attributes.data());
    }
    void EndElement() override {}
    bool Restartable() const override { return true; }
  } nothing;
  const std::string& text = SearchSetText();
  for (auto _ : state) xml::ParseStreamed(text, nothing);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}

// Our DOM's parse (8-bit text, no dictionary, no DTD) and free: what the record layer built on.
void BM_DomParse(benchmark::State& state) {
  const std::string& text = SearchSetText();
  for (auto _ : state) {
    auto doc = xml::TDocument::Parse(text);
    benchmark::DoNotOptimize(doc.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}

void BM_PugixmlParse(benchmark::State& state) {
  const std::string& text = SearchSetText();
  for (auto _ : state) {
    pugi::xml_document doc;
    if (!doc.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_declaration,
                         pugi::encoding_latin1)) {
      state.SkipWithError("pugixml could not parse the text");
      break;
    }
    benchmark::DoNotOptimize(doc.first_child());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}

struct TStringWriter final : pugi::xml_writer {
  std::string text;
  void write(const void* data, size_t size) override {
    text.append(static_cast<const char*>(data), size);
  }
};

// The writing anchor: pugixml lays out the same document, indented, in the same encoding.
void BM_PugixmlSave(benchmark::State& state) {
  const std::string& text = SearchSetText();
  pugi::xml_document doc;
  if (!doc.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_declaration,
                       pugi::encoding_latin1)) {
    state.SkipWithError("pugixml could not parse the text");
    return;
  }
  for (auto _ : state) {
    // Room for the text at once: pugixml's work, not a string growing by doubling and the page
    // faults of every block it passes through.
    TStringWriter out;
    out.text.reserve(text.size());
    doc.save(out, "  ", pugi::format_default | pugi::format_no_declaration, pugi::encoding_latin1);
    benchmark::DoNotOptimize(out.text.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}

// A fresh set each time: reading, and freeing the records, as a caller pays for them.
void BM_SearchSetRead(benchmark::State& state) {
  if (!RoundTrips(state)) return;
  const std::string& text = SearchSetText();
  for (auto _ : state) {
    auto set = std::make_unique<TSearchSet>();
    set->FromXMLString(text);
    benchmark::DoNotOptimize(set->Indexes().Count());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}

// The heap a read takes at its peak beyond what the records read hold, over the text's size.
void BM_SearchSetReadMemory(benchmark::State& state) {
  if (!RoundTrips(state)) return;
  const std::string& text = SearchSetText();
  double overText = 0;
  double recordsOverText = 0;
  for (auto _ : state) {
    auto set = std::make_unique<TSearchSet>();
    const int64_t before = corvinel::testing::HeapNow();
    corvinel::testing::ResetHeapPeak();
    set->FromXMLString(text);
    const int64_t held = corvinel::testing::HeapNow() - before;
    const int64_t peak = corvinel::testing::HeapPeak() - before;
    overText = static_cast<double>(peak - held) / static_cast<double>(text.size());
    recordsOverText = static_cast<double>(held) / static_cast<double>(text.size());
  }
  state.counters["peak_beyond_records_per_text_byte"] = overText;
  state.counters["records_per_text_byte"] = recordsOverText;
}

// Making and freeing the same records without any text (Assign from a set read before): the
// part of a read that no parser saves, for orientation beside BM_SearchSetRead.
void BM_SearchSetCopy(benchmark::State& state) {
  if (!RoundTrips(state)) return;
  TSearchSet source;
  source.FromXMLString(SearchSetText());
  for (auto _ : state) {
    auto set = std::make_unique<TSearchSet>();
    set->Assign(source);
    benchmark::DoNotOptimize(set->Indexes().Count());
  }
}

void BM_SearchSetWrite(benchmark::State& state) {
  if (!RoundTrips(state)) return;
  const std::string& text = SearchSetText();
  TSearchSet set;
  set.FromXMLString(text);
  for (auto _ : state) {
    std::string out = set.ToXMLString();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}

// An iteration takes a good part of a second. The first ones after another benchmark pay for
// the heap the previous one left (glibc reuses millions of freed nodes); the warm-up keeps that
// out, so each figure is the steady cost of one more read or write.
void Configure(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->MinWarmUpTime(1.0)->MinTime(2.0);
}

BENCHMARK(BM_Sax2Parse)->Apply(Configure);
BENCHMARK(BM_SearchSetRead)->Apply(Configure);
BENCHMARK(BM_PugixmlSave)->Apply(Configure);
BENCHMARK(BM_SearchSetWrite)->Apply(Configure);
BENCHMARK(BM_SearchSetReadMemory)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SearchSetCopy)->Apply(Configure);
BENCHMARK(BM_StreamedParse)->Apply(Configure);
BENCHMARK(BM_LibxmlParse)->Apply(Configure);
BENCHMARK(BM_DomParse)->Apply(Configure);
BENCHMARK(BM_PugixmlParse)->Apply(Configure);

}  // namespace
