/*
 * Answers the sample county service's requests from the generated plant and a small store. A
 * search reads criteria XML, turns each value it names into a probe, runs the probes over the
 * plant's records and returns a search set as XML; name lists and pick lists are built from the
 * same records. TSampleMode holds the plant, its date range and the store, and its constructor
 * sets them up in that order because seeding the demo order runs real searches. InstallSampleMode
 * then registers one handler per action, and a fixture file found for a request is answered ahead
 * of the handler. Orders, events, layouts and analysis data go through the store.
 */
#include "tools/service/SampleService.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "core/Conversions.h"
#include "core/Criteria.h"
#include "core/Index.h"
#include "core/Order.h"
#include "core/Sections.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StringList.h"
#include "platform/text/Text.h"
#include "tools/service/SampleAnalysis.h"
#include "tools/service/SampleMail.h"
#include "tools/service/SampleOutsideLinks.h"
#include "tools/service/SamplePlant.h"
#include "tools/service/SampleStore.h"
#include "tools/service/SampleValidation.h"
#include "tools/service/Service.h"

namespace corvinel::tools {

namespace fs = std::filesystem;

namespace {

// Case-independent match where "%" stands for any run of characters.
bool LikeMatch(std::string_view pattern, std::string_view text) {
  // Greedy matching with one point to fall back to: starP is the last "%" met and starT the text
  // position where its run currently ends. Remembering only the last "%" is enough, since a later
  // one can absorb whatever an earlier one could have.
  size_t p = 0, t = 0, starP = std::string_view::npos, starT = 0;
  // Folds only the ASCII letters, so an 8-bit letter has to match byte for byte.
  auto up = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '%') {
      // The "%" first stands for an empty run. With "SM%TH" against "SMITH", T fails on I, the run
      // grows by one character, and TH then matches the rest.
      starP = p++;
      starT = t;
    } else if (p < pattern.size() && up(pattern[p]) == up(text[t])) {
      ++p;
      ++t;
    } else if (starP != std::string_view::npos) {
      // On a mismatch the last "%" takes one more character and the pattern resumes just behind
      // it. As starT grows each time, the loop ends.
      p = starP + 1;
      t = ++starT;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '%') ++p;
  // The text is used up here, so what is left of the pattern may only be "%" signs, skipped above.
  // An empty pattern therefore matches only an empty text.
  return p == pattern.size();
}

// Compares without regard to case or outer blanks. Two blank values count as the same, so callers
// for which a blank means "not asked" must test for that first.
bool Same(std::string_view a, std::string_view b) {
  return text::SameText(text::Trim(a), text::Trim(b));
}

// "mm/dd/yyyy" as yyyymmdd; 0 when it is no such date.
int DateKey(const std::string& date) {
  // The year leads the key, so comparing keys as integers compares the dates: "03/15/2004" gives
  // 20040315, which is below 20040401. Callers also use the 0 of an empty date as "no limit".
  int m = 0, d = 0, y = 0;
  if (std::sscanf(date.c_str(), "%d/%d/%d", &m, &d, &y) != 3) return 0;
  return y * 10000 + m * 100 + d;
}

// A searched value longer than this is no value of the county's records; refusing it keeps a
// hostile criteria from costing the matching time it would.
constexpr size_t kMaxSearchedText = 1000;

// Walks the record's own fields and then, recursively, its child lists and single child records,
// so a long value is found at any depth. FieldHigh is the last valid index, hence the inclusive
// loop.
size_t LongestText(const TDataObject& record) {
  size_t longest = 0;
  for (int i = 0; i <= record.FieldHigh(); ++i) longest = std::max(longest, record.Field(i).size());
  for (const TChildDef& child : record.Children()) {
    if (child.List) {
      // Assumes that List gives a list whenever the child definition has one; only a single child
      // record may be absent, which the branch below tests.
      const TDataObjectList& list = *child.List(record);
      for (int i = 0; i < list.Count(); ++i)
        longest = std::max(longest, LongestText(*list.Items(i)));
    } else if (const TDataObject* sub = child.Record ? child.Record(record) : nullptr) {
      longest = std::max(longest, LongestText(*sub));
    }
  }
  return longest;
}

// Throws when a template record or a name of the criteria holds a value too long to search for.
void CheckSearchedValues(const TCriteria& criteria) {
  // One maximum is kept over everything, and the check comes once at the end, so the error tells
  // the limit but not which value broke it.
  size_t longest = 0;
  for (int i = 0; i < criteria.Indexes().Count(); ++i)
    longest = std::max(longest, LongestText(*criteria.Indexes().Items(i)));
  if (const TSearchOptions* options = criteria.SearchOptions()) {
    // The casts give both lists the common type TParties, without which the braces could not form
    // one initializer list to loop over.
    for (const TParties* list : {static_cast<const TParties*>(&options->NameVariations()),
                                 static_cast<const TParties*>(&options->PhoneBookNames())})
      for (int i = 0; i < list->Count(); ++i)
        longest = std::max(longest, LongestText(*list->Items(i)));
  }
  if (longest > kMaxSearchedText)
    throw Exception("A searched value is longer than " + std::to_string(kMaxSearchedText) +
                    " characters.");
}

// Some letter or digit (an 8-bit letter counts), not only wildcards, blanks and dashes.
bool HasLetterOrDigit(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    // isalnum is only defined for values of an unsigned char, and a plain char may be negative for
    // an 8-bit letter.
    const auto b = static_cast<unsigned char>(c);
    return b >= 0x80 || std::isalnum(b) != 0;
  });
}

// The last name is required and may hold "%" wildcards; a blank first name accepts any. With
// firstPrefix, as the phone book asks, "JO" also finds "JOHN", while a record search needs the
// caller to write "JO%" itself.
bool PartyMatches(const TParty& wanted, const TParty& party, bool firstPrefix = false) {
  const std::string last = text::Trim(wanted.Last());
  if (last.empty()) return false;
  if (!LikeMatch(last, party.Last())) return false;
  const std::string first = text::Trim(wanted.First());
  return first.empty() || LikeMatch(firstPrefix ? first + "%" : first, party.First());
}

// The names a criteria looks for: the variations the client built, else the parties of its
// template records; only those with a last name.
std::vector<const TParty*> WantedNames(const TCriteria& criteria) {
  // The pointers refer into the criteria's own lists, so the result may be used only while the
  // criteria live and those lists stay unchanged.
  std::vector<const TParty*> names;
  auto add = [&names](const TParties& list) {
    for (int i = 0; i < list.Count(); ++i)
      if (!text::Trim(list.Items(i)->Last()).empty()) names.push_back(list.Items(i));
  };
  // Variations replace the template parties instead of adding to them. A single entry in the list,
  // even one without a last name, is enough to leave the template's grantors and grantees out.
  if (criteria.SearchOptions() && criteria.SearchOptions()->NameVariations().Count() > 0) {
    add(criteria.SearchOptions()->NameVariations());
  } else {
    for (int i = 0; i < criteria.Indexes().Count(); ++i) {
      add(criteria.Indexes().Items(i)->Grantors());
      add(criteria.Indexes().Items(i)->Grantees());
    }
  }
  return names;
}

// The sides of a record a name search looks at, by the options' name type: "GRANTOR",
// "GRANTEE", anything else both.
struct TSides {
  bool grantors = true, grantees = true;
};

TSides SidesOf(const TCriteria& criteria) {
  const std::string type = criteria.SearchOptions()
                               ? text::UpperCase(text::Trim(criteria.SearchOptions()->NameTypes()))
                               : std::string();
  // Each side is switched off only by the other side's name: "GRANTOR" gives {true, false}, while
  // "ALL" or a blank gives {true, true}.
  return {type != "GRANTEE", type != "GRANTOR"};
}

bool AnyParty(const TParty& wanted, const TIndex& r, TSides sides) {
  // The side's flag is part of the loop condition, so a side not asked for is skipped without
  // looking at its parties.
  for (int g = 0; sides.grantors && g < r.Grantors().Count(); ++g)
    if (PartyMatches(wanted, *r.Grantors().Items(g))) return true;
  for (int g = 0; sides.grantees && g < r.Grantees().Count(); ++g)
    if (PartyMatches(wanted, *r.Grantees().Items(g))) return true;
  return false;
}

// Tells whether the land holds any value that LegalMatches compares. This must be asked first,
// because LegalMatches treats blanks as fitting and an all-blank land would match every record
// that has a land.
bool LegalWanted(const TLand& wanted) {
  return !text::Trim(wanted.Lots()).empty() || !text::Trim(wanted.Blocks()).empty() ||
         !text::Trim(wanted.Subdivision()).empty() || !text::Trim(wanted.PID()).empty();
}

// All the values given must fit the same land of the record; a lot from one land and a block from
// another is no match.
bool LegalMatches(const TLand& wanted, const TIndex& r) {
  for (int i = 0; i < r.Lands().Count(); ++i) {
    const TLand& land = *r.Lands().Items(i);
    auto fits = [](const std::string& want, const std::string& have, bool prefix) {
      // A blank wanted value puts no condition on the land. Only the subdivision is matched as a
      // prefix, so "OAK" finds "OAK RIDGE", while lot "1" does not find lot "12".
      const std::string w = text::Trim(want);
      if (w.empty()) return true;
      return prefix ? LikeMatch(w + "%", have) : Same(w, have);
    };
    if (fits(wanted.Lots(), land.Lots(), false) && fits(wanted.Blocks(), land.Blocks(), false) &&
        fits(wanted.Subdivision(), land.Subdivision(), true) &&
        fits(wanted.PID(), land.PID(), false))
      return true;
  }
  return false;
}

// A city alone does not start an address search; it only narrows one that has a street name or
// number.
bool AddressWanted(const TAddress& wanted) {
  return !text::Trim(wanted.StreetName()).empty() || !text::Trim(wanted.StreetNo()).empty();
}

// As with lands, one address of the record has to meet every value given. The street name is a
// prefix, so "MAIN" finds "MAIN ST"; number and city must be equal.
bool AddressMatches(const TAddress& wanted, const TIndex& r) {
  for (int i = 0; i < r.Addresses().Count(); ++i) {
    const TAddress& a = *r.Addresses().Items(i);
    const std::string name = text::Trim(wanted.StreetName());
    if (!text::Trim(wanted.StreetNo()).empty() && !Same(wanted.StreetNo(), a.StreetNo())) continue;
    if (!name.empty() && !LikeMatch(name + "%", a.StreetName())) continue;
    if (!text::Trim(wanted.City()).empty() && !Same(wanted.City(), a.City())) continue;
    return true;
  }
  return false;
}

bool IsDocument(const TIndex& r, const std::string& docNo, const std::string& book,
                const std::string& page) {
  // A document number decides alone, and book and page are then not looked at. Callers that want a
  // book search pass an empty number.
  if (!text::Trim(docNo).empty()) return Same(docNo, r.DocNo());
  if (text::Trim(book).empty()) return false;
  // A blank page accepts every document of the book.
  return Same(book, r.BookNo()) && (text::Trim(page).empty() || Same(page, r.PageNo()));
}

bool RelatedWanted(const TRelated& wanted) {
  return !text::Trim(wanted.RDocNo()).empty() || !text::Trim(wanted.RBookNo()).empty();
}

// The document a related entry names, and every document that refers to it.
bool RelatedMatches(const TRelated& wanted, const TIndex& r) {
  if (IsDocument(r, wanted.RDocNo(), wanted.RBookNo(), wanted.RPageNo())) return true;
  for (int k = 0; k < r.Relateds().Count(); ++k) {
    const TRelated& own = *r.Relateds().Items(k);
    // The record's own references are compared by the same kind of key the search gave. In the
    // book case the page must agree too: unlike in IsDocument, a blank page here equals only a
    // blank page.
    if (!text::Trim(wanted.RDocNo()).empty()
            ? Same(wanted.RDocNo(), own.RDocNo())
            : (Same(wanted.RBookNo(), own.RBookNo()) && Same(wanted.RPageNo(), own.RPageNo())))
      return true;
  }
  return false;
}

// A parcel number as letters and digits, so "09-10-101-000" finds 0910101000; "%" stays a
// wildcard.
std::string ParcelKey(std::string_view apn) {
  std::string key;
  for (char c : apn)
    if (c == '%' || std::isalnum(static_cast<unsigned char>(c))) key += c;
  return key;
}

// Both sides are reduced to their key before matching, so the dashes in either one do not matter.
// A record's blank parcel field is passed over, since otherwise a pattern of only "%" would match
// it.
bool ApnMatches(const std::string& wanted, const TIndex& r) {
  for (int i = 0; i < r.UserFields().Count(); ++i) {
    const std::string have = ParcelKey(r.UserFields().Items(i)->sUserField5());
    if (!have.empty() && LikeMatch(ParcelKey(wanted), have)) return true;
  }
  return false;
}

// Guards ArbMatches as LegalWanted guards LegalMatches: with all four values blank every land
// would fit.
bool ArbWanted(const TLand& wanted) {
  return !text::Trim(wanted.Arbs()).empty() || !text::Trim(wanted.Township()).empty() ||
         !text::Trim(wanted.Range()).empty() || !text::Trim(wanted.Sections()).empty();
}

// Township and range are numbers: "040" is township 40, and so is "40N".
bool SameSurveyNumber(const std::string& want, const std::string& have) {
  const std::string w = text::Trim(want);
  if (w.empty()) return true;
  // A wanted value that starts with a digit is compared as a number, so the leading zeros and a
  // trailing direction letter do not count. One that starts with anything else is compared as
  // text.
  if (std::isdigit(static_cast<unsigned char>(w[0])))
    return StrToIntLoose(w) == StrToIntLoose(text::Trim(have));
  return Same(w, have);
}

// Some part of a section that both texts name.
bool SectionsOverlap(const std::string& a, const std::string& b) {
  // Each text becomes a bit mask per section, and a bit set in both masks at the same place is a
  // part they share. One such bit is enough; neither text has to contain the other.
  TSectionMasks x, y;
  ParseSectionsText(a, x);
  ParseSectionsText(b, y);
  for (int s = 0; s < TSectionMasks::SectionCount; ++s)
    for (int w = 0; w < TSectionMasks::WordCount; ++w)
      if (x[s][static_cast<size_t>(w)] & y[s][static_cast<size_t>(w)]) return true;
  return false;
}

// Looks for one land that passes every test; the first failed test moves on to the next land. The
// arb may hold wildcards, and each blank value leaves its test out.
bool ArbMatches(const TLand& wanted, const TIndex& r) {
  for (int i = 0; i < r.Lands().Count(); ++i) {
    const TLand& land = *r.Lands().Items(i);
    const std::string arb = text::Trim(wanted.Arbs());
    if (!arb.empty() && !LikeMatch(arb, text::Trim(land.Arbs()))) continue;
    if (!SameSurveyNumber(wanted.Township(), land.Township())) continue;
    if (!SameSurveyNumber(wanted.Range(), land.Range())) continue;
    if (!text::Trim(wanted.Sections()).empty() &&
        !SectionsOverlap(wanted.Sections(), land.Sections()))
      continue;
    return true;
  }
  return false;
}

using TProbe = std::function<bool(const TIndex&)>;

// One test of a plant record per value the criteria look for; none when they name nothing.
// The probes refer into criteria, which must outlive them.
std::vector<TProbe> Probes(const std::string& type, const TCriteria& criteria) {
  // The type must come trimmed and in upper case, as Search passes it. A type that no branch names
  // gives an empty list, the same as criteria without values.
  std::vector<TProbe> probes;
  if (type == "NAME") {
    const TSides sides = SidesOf(criteria);
    // Names do not depend on a single template record, so they are gathered once for the whole
    // criteria. The lambda copies the pointer, because the loop variable is gone by the time the
    // probe runs.
    for (const TParty* name : WantedNames(criteria))
      probes.emplace_back([name, sides](const TIndex& r) { return AnyParty(*name, r, sides); });
    return probes;
  }
  for (int i = 0; i < criteria.Indexes().Count(); ++i) {
    const TIndex& w = *criteria.Indexes().Items(i);
    // These lambdas refer to the record inside the criteria, not to a copy, so the criteria must
    // not be changed in a way that moves or removes its records until the last probe has run.
    if (type == "DOC" && !text::Trim(w.DocNo()).empty())
      probes.emplace_back([&w](const TIndex& r) { return IsDocument(r, w.DocNo(), "", ""); });
    if (type == "BOOK" && !text::Trim(w.BookNo()).empty())
      probes.emplace_back(
          [&w](const TIndex& r) { return IsDocument(r, "", w.BookNo(), w.PageNo()); });
    for (int k = 0; k < w.Lands().Count(); ++k) {
      const TLand& land = *w.Lands().Items(k);
      if (type == "LEGAL" && LegalWanted(land))
        probes.emplace_back([&land](const TIndex& r) { return LegalMatches(land, r); });
      if (type == "DATA TREE ARB" && ArbWanted(land))
        probes.emplace_back([&land](const TIndex& r) { return ArbMatches(land, r); });
    }
    for (int k = 0; type == "ADDRESS" && k < w.Addresses().Count(); ++k) {
      const TAddress& address = *w.Addresses().Items(k);
      if (AddressWanted(address))
        probes.emplace_back([&address](const TIndex& r) { return AddressMatches(address, r); });
    }
    for (int k = 0; type == "RELATED" && k < w.Relateds().Count(); ++k) {
      const TRelated& related = *w.Relateds().Items(k);
      if (RelatedWanted(related))
        probes.emplace_back([&related](const TIndex& r) { return RelatedMatches(related, r); });
    }
    for (int k = 0; type == "DATA TREE APN" && k < w.UserFields().Count(); ++k) {
      const std::string& apn = w.UserFields().Items(k)->sUserField5();
      // A parcel value of only wildcards or dashes makes no probe; "%" would otherwise return
      // every record with a parcel number.
      if (HasLetterOrDigit(apn))
        probes.emplace_back([&apn](const TIndex& r) { return ApnMatches(apn, r); });
    }
  }
  return probes;
}

std::string DateTimeText() { return rtl::DateTimeToStr(rtl::Now()); }

// The company an order belongs to: the request's, with the company id read as its name.
std::string CompanyOf(const TServiceRequest& r, const std::string& fallback = {}) {
  // The request's parameter comes first and the fallback is used only when that is blank. Turning
  // the demo id into the name makes both spellings reach the same stored order.
  std::string company = text::Trim(r.Param("Company"));
  if (company.empty()) company = text::Trim(fallback);
  if (company == kDemoCompanyID) company = kDemoCompany;
  return company;
}

// Company and order number together, so equal order numbers of two companies keep separate
// analysis data and HTML.
std::string OrderKey(const TServiceRequest& r) { return CompanyOf(r) + "|" + r.Param("OrderID"); }

// Moves every search set of `from` into `to`.
void MoveSearchSets(TSearchSets& from, TSearchSets& to) {
  // Extract shortens the source list, so index 0 is the next set each time and the loop ends when
  // none is left. The owner is changed before the set joins its new list.
  while (from.Count() > 0) {
    TDataObject* set = from.Extract(0);
    set->SetOwner(&to);
    to.TDataObjectList::Add(set);
  }
}

// A file named for both action and order, such as "SEARCH.1234", is looked for before the plain
// "SEARCH", which serves every other order.
bool FixtureExists(const fs::path& folder, const TServiceRequest& r) {
  if (folder.empty()) return false;
  std::error_code ec;
  const std::string order = r.Param("OrderID");
  // The order number comes from the request and becomes part of a file name, so one with a slash
  // or a zero byte, or one making the name longer than 255 characters, is not tried. For "SEARCH"
  // that leaves 248 characters for the number. Such a request still falls through to the plain
  // action file.
  if (!order.empty() && order.find('/') == std::string::npos &&
      order.find('\0') == std::string::npos && r.Action.size() + 1 + order.size() <= 255 &&
      fs::is_regular_file(folder / (r.Action + "." + order), ec))
    return true;
  // The error code overload reports a failed lookup as false instead of throwing, so a missing
  // folder just means no fixture.
  return fs::is_regular_file(folder / r.Action, ec);
}

TServiceAnswer Text(std::string body) { return {200, "", std::move(body)}; }

// A criteria that cannot be searched with is the sender's fault: status 400 with the reason as
// the status text, which the client shows.
TServiceAnswer CriteriaAnswer(const std::function<std::string()>& answer) {
  // Only Exception and what derives from it become a 400 answer; anything else passes on to the
  // caller.
  try {
    return Text(answer());
  } catch (const Exception& e) {
    return {400, e.what(), ""};
  }
}

}  // namespace

TSampleMode::TSampleMode(const fs::path& root) {
  if (root.empty())
    throw Exception("The sample mode needs a root folder (--root or CORVINEL_ROOT).");
  // The plant has to be open before the rest of the constructor: the effective date is read from
  // its records, and seeding the demo order searches them.
  plant_ = TSamplePlant::Open(root / "service" / "plant");
  // The plant's records begin in 2004; it is posted through its latest filing.
  plantStartDate_ = "01/01/2004";
  // Finds the latest filing by key but keeps the record's own text, which Search later puts into
  // its answers. Dates that give key 0 cannot win, and with no dated record the start date stands
  // in.
  int latest = 0;
  for (int i = 0; i < plant_->Records().Count(); ++i) {
    const std::string& filed = plant_->Records().Items(i)->FiledDate();
    if (DateKey(filed) > latest) {
      latest = DateKey(filed);
      effectiveDate_ = filed;
    }
  }
  if (effectiveDate_.empty()) effectiveDate_ = plantStartDate_;
  store_ = std::make_unique<TSampleStore>(root / "service" / "store.db");
  // An existing store that has lost its demo order is seeded again too. The other branch is
  // therefore reached only when the order can be loaded, which GiveDemoOrderItsAddress relies on.
  if (store_->IsNew() || !store_->LoadOrder(kDemoCompany, kDemoOrder)) SeedDemoOrder();
  else GiveDemoOrderItsAddress();
}

TSampleMode::~TSampleMode() = default;

std::string TSampleMode::Search(const std::string& criteriaXml, const std::string& orderID) const {
  const auto started = std::chrono::steady_clock::now();
  const std::string startText = DateTimeText();
  // The criteria are read into the set that becomes the answer, so the sender gets them back with
  // the row limit and hit counts filled in below.
  TSearchSet set;
  TCriteria& criteria = *set.Criteria();
  criteria.FromXMLString(criteriaXml);
  // Runs before any probe is built, so an overlong value is refused before matching starts.
  CheckSearchedValues(criteria);
  TSearchOptions& options = *criteria.SearchOptions();
  const std::string type = text::UpperCase(text::Trim(criteria.SearchType()));
  const std::vector<TProbe> probes = Probes(type, criteria);

  // A missing date gives 0, which the record loop takes as no limit on that side.
  const int from = DateKey(options.DateFrom()), to = DateKey(options.DateTo());
  // The answer names the row limit it applied: a request without one is searched without one,
  // and "0" says so (an answer without a limit is one the search manager cannot trust).
  if (text::Trim(options.MaxRows()).empty()) options.MaxRows() = "0";
  const int maxRows = StrToIntLoose(options.MaxRows());
  const std::string known = "|NAME|BOOK|DOC|RELATED|LEGAL|ADDRESS|DATA TREE APN|DATA TREE ARB|";
  int found = 0;
  // The bars make this a test for a whole type name. "BOO" is not found inside "BOOK", and a blank
  // type becomes "||", which the list does not contain.
  if (known.find("|" + type + "|") == std::string::npos) {
    set.Warnings().NewItem()->Value() =
        "The search type \"" + criteria.SearchType() + "\" is not available for this county.";
  } else if (probes.empty()) {
    // The search manager reads an "ME05" warning as an invalid search.
    set.Warnings().NewItem()->Value() = "ME05 The search criteria hold nothing to look for.";
  } else {
    const TIndexes& records = plant_->Records();
    for (int i = 0; i < records.Count(); ++i) {
      const TIndex& r = *records.Items(i);
      const int filed = DateKey(r.FiledDate());
      // Both ends are inclusive. From 01/01/2005 to 12/31/2005 keeps keys 20050101 through
      // 20051231.
      if ((from && filed < from) || (to && filed > to)) continue;
      // A record counts once as soon as one probe accepts it, so several names or lands widen the
      // search and never list a record twice.
      if (std::none_of(probes.begin(), probes.end(), [&r](const TProbe& p) { return p(r); }))
        continue;
      ++found;
      // Past the limit the loop goes on counting but stops copying. With a limit of 2 and 5
      // matches the answer holds 2 rows, warns "Only the first 2 of 5" and reports 5 hits. A limit
      // of 0 copies every match.
      if (maxRows > 0 && set.Indexes().Count() >= maxRows) continue;
      set.Indexes().NewItem()->Assign(r);
    }
    if (maxRows > 0 && found > maxRows)
      set.Warnings().NewItem()->Value() = "Only the first " + std::to_string(maxRows) + " of " +
                                          std::to_string(found) + " records are shown.";
    // The search manager's own text for a parcel number the county cannot place.
    if (type == "DATA TREE APN" && found == 0)
      set.Warnings().NewItem()->Value() = "Data Trace cross reference failed";
  }
  set.DateRun() = DateTimeText();
  // The dates reported are those really covered: the asked range cut to what the plant holds. A
  // start before 01/01/2004, or none, is reported as the plant's start, and an end past the latest
  // filing as the effective date.
  set.MDYEffectiveDateFrom() =
      from > DateKey(plantStartDate_) ? text::Trim(options.DateFrom()) : plantStartDate_;
  set.MDYEffectiveDateTo() =
      to && to < DateKey(effectiveDate_) ? text::Trim(options.DateTo()) : effectiveDate_;
  // Every match counts, also those past the row limit: the search manager refuses an answer
  // whose rows reach MaxRows.
  options.RowsInTempTable() = std::to_string(found);
  options.Hits() = std::to_string(found);
  TEvent* event = set.Events().NewItem();
  event->Action() = "SEARCH";
  event->County() = kSampleCounty;
  event->OrderID() = orderID;
  event->SearchID() = criteria.ID();
  event->Description() = criteria.Describe();
  event->sStartTime() = startText;
  event->sFinishTime() = set.DateRun();
  event->TotSecs() = std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now() - started)
                                        .count());
  event->Extra() = std::to_string(found) + " records";
  return set.ToXMLString();
}

std::string TSampleMode::PhoneBook(const std::string& criteriaXml) const {
  TCriteria criteria;
  criteria.FromXMLString(criteriaXml);
  CheckSearchedValues(criteria);
  std::vector<const TParty*> wanted = WantedNames(criteria);
  // Drops last names made only of wildcards or punctuation, since "%" would list every name in the
  // county. SEARCH has no such filter for names.
  std::erase_if(wanted, [](const TParty* p) { return !HasLetterOrDigit(p->Last()); });
  std::map<std::string, const TParty*> found;  // once per name, in name order
  auto consider = [&](const TParties& parties) {
    for (int i = 0; i < parties.Count(); ++i) {
      const TParty& party = *parties.Items(i);
      // One fitting wanted name is enough, so the rest are not tried for this party.
      for (const TParty* w : wanted)
        if (PartyMatches(*w, party, true)) {
          // The upper-case key merges spellings that differ only in case, and emplace keeps the
          // party met first. The stored pointers refer into the plant's records, which stay in
          // place while this runs.
          found.emplace(text::UpperCase(party.Last() + "," + party.First() + " " + party.Middle()),
                        &party);
          break;
        }
    }
  };
  // With no usable name the plant is not read at all and the answer is an empty list.
  for (int i = 0; !wanted.empty() && i < plant_->Records().Count(); ++i) {
    consider(plant_->Records().Items(i)->Grantors());
    consider(plant_->Records().Items(i)->Grantees());
  }
  TPhoneBookNames names;
  for (const auto& [key, party] : found) {
    TParty* name = names.NewItem();
    name->Last() = party->Last();
    name->First() = party->First();
    name->Middle() = party->Middle();
    name->Full() = party->Full();
    name->Normalize();
  }
  return names.ToXMLString();
}

std::string TSampleMode::PickList(const std::string& kind) const {
  const std::string k = text::Trim(kind);
  // The set removes duplicates and sorts. A kind other than "0", "1", "4" and "5" enters neither
  // loop and gives an empty list.
  std::set<std::string> values;
  for (int i = 0; (k == "0" || k == "1") && i < plant_->Records().Count(); ++i) {
    const TIndex& r = *plant_->Records().Items(i);
    values.insert(k == "0" ? r.BookType() : r.DocType());
    // Types that occur only in references to other documents are offered too, not just those of
    // the records themselves.
    for (int j = 0; j < r.Relateds().Count(); ++j)
      values.insert(k == "0" ? r.Relateds().Items(j)->RBookType()
                             : r.Relateds().Items(j)->RDocType());
  }
  // Additions and subdivisions of the plant's legal descriptions.
  for (int i = 0; (k == "4" || k == "5") && i < plant_->Records().Count(); ++i) {
    const TLands& lands = plant_->Records().Items(i)->Lands();
    for (int j = 0; j < lands.Count(); ++j)
      values.insert(
          text::Trim(k == "4" ? lands.Items(j)->Addition() : lands.Items(j)->Subdivision()));
  }
  // Records without the value have put a blank entry into the set; a pick list should not offer
  // it.
  values.erase("");
  TPickList list;
  for (const std::string& value : values) list.NewItem()->v() = value;
  return list.ToXMLString();
}

// Takes the first warranty deed whose first grantee has a first name, which the seeded name search
// needs. The reference points into the plant, so it is valid as long as the plant is.
const TIndex& TSampleMode::DemoDeed() const {
  const TIndexes& records = plant_->Records();
  for (int i = 0; i < records.Count(); ++i)
    if (records.Items(i)->DocType() == "WARRANTY DEED" &&
        records.Items(i)->Grantees().Count() > 0 &&
        !records.Items(i)->Grantees().Items(0)->First().empty())
      return *records.Items(i);
  throw Exception("The sample plant has no deed to seed the demo order with.");
}

void TSampleMode::GiveDemoOrderItsAddress() {
  // A store made before the demo order had a property address keeps the examiner's order; only
  // the address its tax report needs is added.
  TOrder order;
  order.FromXMLString(*store_->LoadOrder(kDemoCompany, kDemoOrder));
  // An order that already has an address is left alone, so this changes the store at most once and
  // later starts only read it.
  if (order.OrderInfo().Addresses().Count() > 0) return;
  const TIndex& deed = DemoDeed();
  if (deed.Addresses().Count() == 0) return;
  order.OrderInfo().Addresses().NewItem()->Assign(*deed.Addresses().Items(0));
  store_->SaveOrder(kDemoCompany, kDemoOrder, kDemoUser, order.ToXMLString());
}

void TSampleMode::SeedDemoOrder() {
  // Searches a title examiner would have run for the first parcel of the plant: its owner's
  // name, its legal description, its address and the book and page of its first deed.
  const TIndex* deed = &DemoDeed();

  TOrder order;
  order.OrderInfo().OrderID() = kDemoOrder;
  order.OrderInfo().Company() = kDemoCompany;
  order.OrderInfo().StartDate() = DateToText(rtl::Now());
  order.OrderInfo().Legal() = deed->FullLegal();
  order.UserInfo().UID() = kDemoUser;
  order.UserInfo().UserName() = kDemoUserName;
  order.OrderInfo().Addresses().NewItem()->Assign(*deed->Addresses().Items(0));

  // Runs one search the way a client would: the criteria go to Search as XML and the answer is
  // read back as a set, so the stored demo order has the same form as a live one. Must be called
  // in the order the searches should be numbered, as the id is the count so far plus one, giving 1
  // to 4.
  auto addSearch = [&](const std::string& type, auto fill) {
    TCriteria criteria;
    criteria.SearchType() = type;
    criteria.ID() = std::to_string(order.SearchSets().Count() + 1);
    criteria.SearchOptions()->NameTypes() = "ALL";
    criteria.SearchOptions()->MaxRows() = "1000";
    fill(*criteria.Indexes().NewItem(), criteria);
    TSearchSet* set = new TSearchSet(&order.SearchSets());
    set->FromXMLString(Search(criteria.ToXMLString(), kDemoOrder));
    // The searches of the seeding are not an examiner's work, so their events are not kept in the
    // order.
    set->Events().Clear();
    // The list owns the set created above with new.
    order.SearchSets().TDataObjectList::Add(set);
  };
  const TParty& owner = *deed->Grantees().Items(0);
  const TLand& land = *deed->Lands().Items(0);
  const TAddress& address = *deed->Addresses().Items(0);
  addSearch("NAME", [&](TIndex& w, TCriteria& c) {
    TParty* p = w.Grantors().NewItem();
    p->Last() = owner.Last();
    p->First() = owner.First();
    p->Full() = owner.Last() + ", " + owner.First();
    TParty* v = c.SearchOptions()->NameVariations().NewItem();
    // As a variation is present, WantedNames uses it and not the grantor filled in above. The
    // added "%" also finds longer first names, such as "JOHN A" for "JOHN".
    v->Last() = owner.Last();
    v->First() = owner.First() + "%";
  });
  addSearch("LEGAL", [&](TIndex& w, TCriteria&) {
    TLand* l = static_cast<TLand*>(w.LandList().NewItem());
    l->Lots() = land.Lots();
    l->Blocks() = land.Blocks();
    l->Subdivision() = land.Subdivision();
  });
  addSearch("ADDRESS", [&](TIndex& w, TCriteria&) {
    TAddress* a = w.Addresses().NewItem();
    a->StreetNo() = address.StreetNo();
    a->StreetName() = address.StreetName();
  });
  addSearch("BOOK", [&](TIndex& w, TCriteria&) {
    w.BookNo() = deed->BookNo();
    w.PageNo() = deed->PageNo();
  });
  // The record id is known only after the first save, so the order is saved a second time to have
  // the id in its own XML as well.
  const int64_t id = store_->SaveOrder(kDemoCompany, kDemoOrder, kDemoUser, order.ToXMLString());
  order.OrderInfo().RecordID() = std::to_string(id);
  store_->SaveOrder(kDemoCompany, kDemoOrder, kDemoUser, order.ToXMLString());
}

std::string LandFieldLayout(const std::string& county) {
  TLFOptions layout;
  // Another county gets a layout without any entries.
  if (!Same(county, kSampleCounty)) return layout.ToXMLString();
  // Positions in twelfths of a pixel; a field's left is where its editor starts, its caption
  // stands left of it. Two pages: lots of a plat, and the survey with the acreage drawing.
  struct TEntry {
    int Type, Left, Top, Width, Height;
    const char* Caption;
    bool Visible;
    int Tab;
  };
  constexpr int kEditor = 96, kSecond = 400, kRow = 32, kHeight = 24;
  // The table is in pixels and is multiplied by 12 on output. The plat type row has its top at 8 +
  // 4 * 32 = 136 and is sent as 1632.
  const TEntry entries[] = {
      {255, 0, 0, 0, 0, "Subdivision", true, 0},
      {1, kEditor, 8, 200, kHeight, "Lot", true, 0},
      {3, kSecond, 8, 200, kHeight, "Block", true, 0},
      {0, kEditor, 8 + kRow, 200, kHeight, "Unit", true, 0},
      {11, kSecond, 8 + kRow, 200, kHeight, "PID", true, 0},
      {6, kEditor, 8 + 2 * kRow, 504, kHeight, "Subdivision", true, 0},
      {5, kEditor, 8 + 3 * kRow, 504, kHeight, "Addition", true, 0},
      {7, kEditor, 8 + 4 * kRow, 100, kHeight, "Plat Type", true, 0},
      {8, 296, 8 + 4 * kRow, 100, kHeight, "Plat Book", true, 0},
      {9, 496, 8 + 4 * kRow, 100, kHeight, "Plat Page", true, 0},
      {21, kEditor, 8 + 5 * kRow, 100, kHeight, "Auto Chain", true, 0},
      {12, 16, 8 + 6 * kRow, 584, 96, "Comment", true, 0},
      {255, 0, 0, 0, 0, "Survey", true, 1},
      {13, kEditor, 8, 120, kHeight, "Township", true, 1},
      {14, kEditor, 8 + kRow, 120, kHeight, "Range", true, 1},
      {2, kEditor, 8 + 2 * kRow, 200, kHeight, "Arb", true, 1},
      {4, kEditor, 8 + 3 * kRow, 200, kHeight, "Previous Arb", true, 1},
      {10, kEditor, 8 + 4 * kRow, 200, kHeight, "Abstract #", true, 1},
      {16, kEditor, 8 + 5 * kRow, 200, kHeight, "Abst. Name", true, 1},
      {19, kEditor, 8 + 6 * kRow, 200, kHeight, "Parcel", true, 1},
      {20, kEditor, 8 + 7 * kRow, 200, kHeight, "Previous Parcel", false, 1},  // not kept here
      {15, 320, 8, 320, 330, "Acreage", true, 1},
  };
  // The tab order is the position in the table and runs on over both pages: the first page takes 0
  // to 11 and the "Survey" entry gets 12. Moving a row in the table changes the order in which
  // fields are visited.
  int order = 0;
  for (const TEntry& e : entries) {
    TLFOption* option = layout.NewItem();
    option->FieldType() = std::to_string(e.Type);
    option->Left() = std::to_string(e.Left * 12);
    option->Top() = std::to_string(e.Top * 12);
    option->Width() = std::to_string(e.Width * 12);
    option->Height() = std::to_string(e.Height * 12);
    option->TabOrder() = std::to_string(order++);
    option->Caption() = e.Caption;
    option->Visible() = e.Visible ? "TRUE" : "FALSE";
    option->Tab() = std::to_string(e.Tab);
  }
  return layout.ToXMLString();
}

void InstallSampleMode(TService& service, const fs::path& root, const fs::path& fixtures) {
  // Shared because the handlers outlive this function. Each one registered through "on" holds a
  // copy, which keeps the store and plant references taken below valid for as long as the handler
  // exists.
  auto mode = std::make_shared<TSampleMode>(root);
  TSampleStore& store = mode->Store();
  const TSamplePlant& plant = mode->Plant();
  // A plain pointer, so that the handlers can ask for the base URL when a request comes in; they
  // must not be called after the service is gone.
  TService* svc = &service;
  InstallSampleOutsideLinks(service, plant);

  auto on = [&service, mode, fixtures](const char* action, const TActionHandler& handler) {
    service.SetHandler(action, [mode, fixtures, handler](const TServiceRequest& r) {
      // Fixtures are looked up on each request, so adding or removing a file takes effect without
      // a restart.
      if (FixtureExists(fixtures, r)) return FixtureAnswer(fixtures, r);
      return handler(r);
    });
  };

  // Keeps an order: its events go to the event table, the rest to the order table.
  auto keep = [&store](TOrder& order, const std::string& company, const std::string& orderID,
                       const std::string& userID) {
    auto log = [&](TEvents& events) {
      for (int i = 0; i < events.Count(); ++i) {
        const TEvent& e = *events.Items(i);
        // The event is stored under the order being saved, whatever order number the event itself
        // carries.
        store.AddEvent(
            {e.Action(), e.UserID(), e.County(), orderID, e.Description(), e.ToXMLString()});
      }
      // Cleared once logged. If they stayed in the order, its XML would carry them and the next
      // save would log them again.
      events.Clear();
    };
    log(order.Events());
    for (int i = 0; i < order.SearchSets().Count(); ++i) log(order.SearchSets().Items(i)->Events());
    // Company and start date are filled only when blank, but the order number is always set, so
    // the XML agrees with the key it is stored under.
    order.OrderInfo().OrderID() = orderID;
    if (order.OrderInfo().Company().empty()) order.OrderInfo().Company() = company;
    if (order.OrderInfo().StartDate().empty())
      order.OrderInfo().StartDate() = DateToText(rtl::Now());
    const int64_t id = store.SaveOrder(company, orderID, userID, order.ToXMLString());
    // A new order does not know its id yet and is written twice, the second time with the id
    // inside. An order that already carries the right id is written once.
    if (order.OrderInfo().RecordID() != std::to_string(id)) {
      order.OrderInfo().RecordID() = std::to_string(id);
      store.SaveOrder(company, orderID, userID, order.ToXMLString());
    }
  };
  auto stored = [&store](const std::string& company, const std::string& orderID) {
    auto order = std::make_unique<TOrder>();
    // Gives null when the store has no such order, which callers use to tell a new order from a
    // known one.
    if (auto xml = store.LoadOrder(company, orderID)) order->FromXMLString(*xml);
    else order.reset();
    return order;
  };

  on("LOADORDER", [=](const TServiceRequest& r) {
    const std::string orderID = text::Trim(r.Param("OrderID"));
    if (orderID.empty()) return Text("");
    const std::string company = CompanyOf(r);
    std::unique_ptr<TOrder> order = stored(company, orderID);
    if (!order) {  // opening an order that does not exist yet starts it
      order = std::make_unique<TOrder>();
      order->UserInfo().UID() = r.Param("UserID");
      // Besides saving, this fills in the number, company, start date and record id, so the answer
      // below shows the order as stored.
      keep(*order, company, orderID, r.Param("UserID"));
    }
    return Text(order->ToXMLString());
  });
  auto saveOrder = [=](const TServiceRequest& r, bool headerOnly) {
    TOrder sent;
    sent.FromXMLString(r.Body);
    std::string orderID = text::Trim(r.Param("OrderID"));
    // The request's parameter wins over the number in the body; DELETEORDER looks at them the
    // other way round.
    if (orderID.empty()) orderID = text::Trim(sent.OrderInfo().OrderID());
    if (orderID.empty()) throw Exception("The order has no order number.");
    const std::string company = CompanyOf(r, sent.OrderInfo().Company());
    std::unique_ptr<TOrder> old = stored(company, orderID);
    if (old) {
      // The record id and start date are the store's; a header save keeps the stored searches.
      sent.OrderInfo().RecordID() = old->OrderInfo().RecordID();
      if (!old->OrderInfo().StartDate().empty())
        sent.OrderInfo().StartDate() = old->OrderInfo().StartDate();
      if (headerOnly) {
        // The sets sent with a header save are dropped before the stored ones move in, otherwise
        // the order would hold both. For an order not stored yet this is skipped, and the sent
        // sets are kept.
        sent.SearchSets().Clear();
        MoveSearchSets(old->SearchSets(), sent.SearchSets());
      }
    } else {
      // A record id sent with an unknown order cannot belong to this store; clearing it makes the
      // save below assign one.
      sent.OrderInfo().RecordID().clear();
    }
    keep(sent, company, orderID, r.Param("UserID"));
    // The sender gets back only the values the store may have set or changed, not the whole order
    // with its searches.
    TOrder answer;
    answer.OrderInfo().RecordID() = sent.OrderInfo().RecordID();
    answer.OrderInfo().OrderID() = orderID;
    answer.OrderInfo().Company() = sent.OrderInfo().Company();
    answer.OrderInfo().StartDate() = sent.OrderInfo().StartDate();
    return Text(answer.ToXMLString());
  };
  on("SAVEORDER", [=](const TServiceRequest& r) { return saveOrder(r, false); });
  on("SAVEORDERINFO", [=](const TServiceRequest& r) { return saveOrder(r, true); });
  // The store is named as a reference capture because a plain [=] would copy the store object
  // itself.
  on("DELETEORDER", [=, &store](const TServiceRequest& r) {
    TOrder sent;
    sent.FromXMLString(r.Body);
    std::string orderID = text::Trim(sent.OrderInfo().OrderID());
    if (orderID.empty()) orderID = text::Trim(r.Param("OrderID"));
    store.DeleteOrder(CompanyOf(r, sent.OrderInfo().Company()), orderID);
    return Text("");
  });
  on("GETORDERS", [&store](const TServiceRequest& r) {
    std::string company = text::Trim(r.Body);
    // The body may hold the company's id or name, and the id is turned into the name the orders
    // are stored under. A blank body falls back to the request's company parameter.
    if (company == kDemoCompanyID) company = kDemoCompany;
    if (company.empty()) company = CompanyOf(r);
    std::string answer;
    // Numbers are joined with bars and none at either end, so no orders gives an empty text.
    for (const std::string& number : store.OrderNumbers(company))
      answer += (answer.empty() ? "" : "|") + number;
    return Text(answer);
  });
  on("SEARCH", [mode](const TServiceRequest& r) {
    return CriteriaAnswer([&] { return mode->Search(r.Body, r.Param("OrderID")); });
  });
  on("PHONEBOOK", [mode](const TServiceRequest& r) {
    return CriteriaAnswer([&] { return mode->PhoneBook(r.Body); });
  });
  on("GETPICKLIST", [mode](const TServiceRequest& r) { return Text(mode->PickList(r.Body)); });
  on("GETLFOPTIONS",
     [](const TServiceRequest& r) { return Text(LandFieldLayout(r.Param("County"))); });
  // The legal description of the criteria against the plant's lands; the answer always reads,
  // a request that does not carries its reason in ErrMessage.
  on("VALIDATELAND", [&plant](const TServiceRequest& r) {
    return Text(ValidateLandAnswer(plant.Records(), r.Body));
  });
  on("QUICKIMAGESEARCH", [&plant](const TServiceRequest& r) {
    TQuickImage wanted;
    wanted.FromXMLString(r.Body);
    const std::string book = text::Trim(wanted.Book()), page = text::Trim(wanted.Page());
    const std::string doc = text::Trim(wanted.Document());
    const int pageNo = StrToIntLoose(page);
    for (int i = 0; i < plant.Records().Count(); ++i) {
      const TIndex& rec = *plant.Records().Items(i);
      bool hit = false;
      if (!book.empty()) {
        // Any page of a document finds it, not only its first.
        const int first = StrToIntLoose(rec.PageNo());
        // A document covers as many pages as it has, starting at its first: one of 3 pages at page
        // 120 answers to 120, 121 and 122. A missing page count is taken as 1, so its first page
        // still finds it.
        hit = Same(book, rec.BookNo()) && pageNo >= first &&
              pageNo < first + std::max(1, StrToIntLoose(rec.Pages()));
      } else if (!doc.empty()) {
        hit = Same(doc, rec.DocNo());
      }
      if (hit) return Text(rec.ImageID());
    }
    return Text("NOT FOUND");
  });
  on("GETIMAGEPAGE", [&plant](const TServiceRequest& r) {
    const int32_t image = StrToIntLoose(r.Param("ImageID"));
    const int page = StrToIntLoose(r.Param("PageNo"));
    // Page number -1 asks for the number of pages instead of an image, and the count comes back as
    // text.
    if (page == -1) return Text(std::to_string(plant.PageCount(image)));
    TServiceAnswer answer = Text(plant.PageImage(image, page));
    // Without an image the body stays empty and no TIFF type is claimed, though the status is
    // still 200.
    if (!answer.Body.empty()) answer.ContentType = "image/tiff";
    return answer;
  });
  on("GETDOCINFOFROMIMGID", [&plant](const TServiceRequest& r) {
    std::string id = text::Trim(r.Body);
    if (id.empty()) id = r.Param("ImageID");
    const TIndex* rec = plant.FindByImage(StrToIntLoose(id));
    return Text(rec ? rec->ToXMLString() : std::string());
  });
  on("GETIMAGEPATH", [&plant](const TServiceRequest& r) {
    const std::string id = text::Trim(r.Body);
    const TIndex* rec = plant.FindByImage(StrToIntLoose(id));
    return Text(rec ? std::string(kSampleCounty) + "\\" + rec->BookNo() + "\\" + id : "");
  });
  on("IMAGEFROMWHERE", [](const TServiceRequest&) {
    return Text(std::string("Sample plant, ") + kSampleCounty + " County");
  });
  auto logEvents = [&store](const TServiceRequest& r) {
    TEvents events;
    events.FromXMLString(r.Body);
    for (int i = 0; i < events.Count(); ++i) {
      const TEvent& e = *events.Items(i);
      // The event's own user and order come first; the request's parameters fill in only what it
      // leaves blank.
      store.AddEvent({e.Action(), e.UserID().empty() ? r.Param("UserID") : e.UserID(), e.County(),
                      e.OrderID().empty() ? r.Param("OrderID") : e.OrderID(), e.Description(),
                      e.ToXMLString()});
    }
    return Text("");
  };
  on("LOGEVENTS", logEvents);
  on("LOGLOOKUP", [&store](const TServiceRequest& r) {
    store.AddEvent(
        {"LOOKUP", r.Param("UserID"), r.Param("County"), r.Param("OrderID"), "", r.Body});
    return Text("");
  });
  on("REPORTERROR", [&store](const TServiceRequest& r) {
    // The first line of the report becomes the event's description and the whole text is kept
    // beside it. Without a line break find gives npos, and the whole text serves as both.
    store.AddEvent({"REPORTERROR", r.Param("UserID"), r.Param("County"), r.Param("OrderID"),
                    r.Body.substr(0, r.Body.find('\n')), r.Body});
    return Text("");
  });
  // Layouts are kept per user and county; saving the empty text goes back to the default.
  on("GETDEFAULTLAYOUT", [&store](const TServiceRequest& r) {
    // A user without a saved layout gets an empty text, the same answer as after an empty one was
    // saved.
    return Text(store.LoadText("layout", r.Param("UserID") + "|" + r.Param("County")).value_or(""));
  });
  on("SAVELAYOUT", [&store](const TServiceRequest& r) {
    store.SaveText("layout", r.Param("UserID") + "|" + r.Param("County"), r.Body);
    return Text("");
  });
  on("MAIL", MailAnswer);
  on("SASETTINGSLOAD", [](const TServiceRequest&) { return Text(SampleAnalysisSettings()); });
  on("SADATALOAD", [&store](const TServiceRequest& r) {
    return Text(store.LoadText("analysis", OrderKey(r)).value_or(""));
  });
  on("SADATASAVE", [&store](const TServiceRequest& r) {
    store.SaveText("analysis", OrderKey(r), r.Body);
    return Text("");
  });
  on("LOADHTML", [&store](const TServiceRequest& r) {
    return Text(store.LoadText("html", OrderKey(r) + "|" + text::Trim(r.Body)).value_or(""));
  });
  on("SAVEHTML", [&store](const TServiceRequest& r) {
    // Only the first bar separates, so the HTML may contain bars itself: "cover|a|b" saves "a|b"
    // under "cover". The name is trimmed here and in LOADHTML, so that both build the same key.
    const size_t bar = r.Body.find('|');
    if (bar == std::string::npos) throw Exception("SAVEHTML needs NAME|HTML.");
    store.SaveText("html", OrderKey(r) + "|" + text::Trim(r.Body.substr(0, bar)),
                   r.Body.substr(bar + 1));
    return Text("");
  });
  // The settings overlays: the list as sent, with the sample county's choices written over it.
  on("LOADCOUNTYMASTEROPTIONS", [svc, mode](const TServiceRequest& r) {
    rtl::TStringList list;
    list.SetText(r.Body);
    // Read on each request, so the links handed out follow the address the service has at that
    // moment.
    const std::string base = svc->BaseURL();
    list.SetValues("AllowQuickImages", "True");
    // The criteria editor's tabs the county searches by (the land tab as the defaults say).
    for (const char* tab : {"SearchByName", "SearchByAddress", "SearchByBook", "SearchByDoc",
                            "SearchByRelated", "SearchByDTTax", "SearchByDTArb"})
      list.SetValues(tab, "TRUE");
    list.SetValues("PatriotURL", base + "/services/Search");
    list.SetValues("CvlMailService", base + "/cvlmail/cvlmail.dll/soap/ICvlMail");
    list.SetValues("PlantStartDate", mode->PlantStartDate());
    list.SetValues("EffectiveDate", mode->EffectiveDate());
    return Text(list.Text());
  });
  on("LOADCOUNTYOPTIONS", [svc](const TServiceRequest& r) {
    rtl::TStringList list;
    list.SetText(r.Body);
    list.SetValues("MaxRows", "1000");
    list.SetValues("EnableIndexViewer", "TRUE");
    list.SetValues("LandValidationActive", "TRUE");
    // The grid's layout designer, which a county turns on for its examiners.
    list.SetValues("ShowLayoutButton", "TRUE");
    AddOutsideLinkSettings(list, svc->BaseURL());
    return Text(list.Text());
  });
  on("GETCOMPANYID", [](const TServiceRequest& r) {
    const std::string company = text::Trim(r.Body);
    // The reverse of CompanyOf: the demo company's name becomes its id, and any other text comes
    // back trimmed but otherwise as sent.
    return Text(Same(company, kDemoCompany) ? std::string(kDemoCompanyID) : company);
  });
  on("THINCLIENTMAXROWS", [](const TServiceRequest&) { return Text("1000"); });
  on("COUNTYINFO", [](const TServiceRequest&) {
    TCounty county;
    county.ID() = "1";
    county.Name() = kSampleCounty;
    county.FipsState() = "17";
    county.FipsCounty() = "089";
    return Text(county.ToXMLString());
  });
  on("STATEINFO", [](const TServiceRequest&) {
    TStateInfo state;
    state.FipsCode() = "17";
    state.Abbreviation() = "IL";
    state.Name() = "Illinois";
    return Text(state.ToXMLString());
  });
  on("PING", [](const TServiceRequest&) {
    return Text(std::string("Sample service for ") + kSampleCounty + " County is running.");
  });
}

}  // namespace corvinel::tools
