// What the criteria editor and the searches ask of the sample service, through the client: the
// land-field layout, the pick lists, the name lookup, every search type with its row counts,
// and criteria that cannot be searched with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "client/SearchManagerClient.h"
#include "core/Conversions.h"
#include "core/Criteria.h"
#include "core/Index.h"
#include "core/Order.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StringList.h"
#include "platform/system/System.h"
#include "tools/service/tests/SampleModeTest.h"

namespace corvinel::tools {
namespace {

using TRecordTest = std::function<bool(const TIndex&)>;

// substr cuts the text to at most the length of start, so a shorter text compares unequal and an
// empty start matches any text.
bool StartsWith(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

// The cast to unsigned char is needed: std::tolower is undefined for negative values other than
// EOF, and a plain char may be negative.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Stops at the first party the test accepts, grantors before grantees. The casts give both lists
// the common type that one initializer list needs. A test that returns false throughout turns this
// into a visit to every party, as the phone book test uses it.
bool AnyParty(const TIndex& r, const std::function<bool(const TParty&)>& test) {
  for (const TParties* list :
       {static_cast<const TParties*>(&r.Grantors()), static_cast<const TParties*>(&r.Grantees())})
    for (int i = 0; i < list->Count(); ++i)
      if (test(*list->Items(i))) return true;
  return false;
}

// Conditions that one land must meet together belong in a single test; two calls could be met by
// two different lands of the record.
bool AnyLand(const TIndex& r, const std::function<bool(const TLand&)>& test) {
  for (int i = 0; i < r.Lands().Count(); ++i)
    if (test(*r.Lands().Items(i))) return true;
  return false;
}

// Holds the service's answers against what a predicate picks from plant_, the fixture's own copy
// of the records. The expected results thus follow the plant and need no fixed lists of IDs.
class SampleCriteriaTest : public SampleModeTest {
 protected:
  void SetUp() override {
    SampleModeTest::SetUp();
    // The folder lies in this test's own temporary root, so a list cached by another test cannot
    // stand in for the service's answer.
    sys::SetRoot(root_ / "client");  // the client's pick-list cache
  }
  void TearDown() override {
    // The root is set through a free function and would outlast the test object, so it is cleared
    // before the temporary folder it points into goes away.
    sys::SetRoot({});
    SampleModeTest::TearDown();
  }

  // The expected side of a comparison: the IDs of the plant records that the predicate accepts,
  // without regard to their order.
  std::set<std::string> PlantIDs(const TRecordTest& test) const {
    std::set<std::string> ids;
    for (int i = 0; i < plant_.Records().Count(); ++i)
      if (test(*plant_.Records().Items(i))) ids.insert(plant_.Records().Items(i)->ID());
    return ids;
  }

  // A set hides repeats, so a test that wants each record once must also compare its size with the
  // count of Indexes.
  static std::set<std::string> IDs(const TSearchSet& set) {
    std::set<std::string> ids;
    for (int i = 0; i < set.Indexes().Count(); ++i) ids.insert(set.Indexes().Items(i)->ID());
    return ids;
  }

  // The record stays owned by plant_, so the pointer is good as long as the fixture is. It is null
  // when nothing matches, which callers assert before they use it.
  const TIndex* FirstRecord(const TRecordTest& test) const {
    for (int i = 0; i < plant_.Records().Count(); ++i)
      if (test(*plant_.Records().Items(i))) return plant_.Records().Items(i);
    return nullptr;
  }

  // A release: parties, a legal, an address, the parcel's APN and related documents.
  const TIndex* Release() const {
    return FirstRecord([](const TIndex& r) { return r.DocType() == "RELEASE"; });
  }
};

TEST_F(SampleCriteriaTest, LandFieldLayoutHasTheCountysPagesAndAnyOtherCountyNone) {
  auto client = Client();
  std::unique_ptr<TLFOptions> options = client->GetLFOptions();
  ASSERT_NE(options, nullptr);
  std::map<int, std::string> tabs;     // tab number -> caption
  std::map<int, std::set<int>> types;  // tab number -> visible field types
  int hidden = 0;
  for (int i = 0; i < options->Count(); ++i) {
    const TLFOption& o = *options->Items(i);
    const int type = StrToIntLoose(o.FieldType()), tab = StrToIntLoose(o.Tab());
    // Type 255 stands for a tab and carries its caption, so it skips the checks on position.
    // emplace reports false for a number already in the map, which makes a second caption for one
    // tab fail.
    if (type == 255) {
      EXPECT_TRUE(TextToBool(o.Visible()));
      EXPECT_TRUE(tabs.emplace(tab, o.Caption()).second) << "tab " << tab << " twice";
      continue;
    }
    EXPECT_FALSE(o.Caption().empty()) << type;
    // Twelfths of a pixel, so that the page of the criteria dialog holds every field.
    EXPECT_EQ(StrToIntLoose(o.Left()) % 12, 0) << type;
    // Positions are in twelfths, so a right edge of 7920 gives 660, the widest allowed, and a
    // bottom edge of 4320 gives 360.
    EXPECT_LE((StrToIntLoose(o.Left()) + StrToIntLoose(o.Width())) / 12, 660) << type;
    EXPECT_LE((StrToIntLoose(o.Top()) + StrToIntLoose(o.Height())) / 12, 360) << type;
    // insert reports false for a type already visible on this tab, so a field shown twice fails.
    // Hidden fields are only counted, and one is expected.
    if (TextToBool(o.Visible())) EXPECT_TRUE(types[tab].insert(type).second) << type;
    else ++hidden;
  }
  EXPECT_EQ(tabs, (std::map<int, std::string>{{0, "Subdivision"}, {1, "Survey"}}));
  EXPECT_EQ(types[0], (std::set<int>{0, 1, 3, 5, 6, 7, 8, 9, 11, 12, 21}));
  EXPECT_EQ(types[1], (std::set<int>{2, 4, 10, 13, 14, 15, 16, 19}));
  EXPECT_EQ(hidden, 1);

  // Another county: a document of no options, not no answer.
  client->County = "Cook";
  std::string answer;
  // The raw text is fetched because a count of 0 from GetLFOptions would not show that a document
  // was really sent.
  client->SendRequest(acGetLFOptions, "", answer, true);
  EXPECT_EQ(answer, TLFOptions().ToXMLString());
  EXPECT_EQ(client->GetLFOptions()->Count(), 0);
}

TEST_F(SampleCriteriaTest, AdditionAndSubdivisionPickListsHoldThePlantsLegals) {
  struct Case {
    int kind;
    std::function<std::string(const TLand&)> value;
    std::string oneOfThem;
  } cases[] = {
      {4, [](const TLand& l) { return l.Addition(); }, "FOX MILL FIRST ADDITION"},
      {5, [](const TLand& l) { return l.Subdivision(); }, "EAGLE BROOK"},
  };
  auto client = Client();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    rtl::TStringList items;
    client->GetPickList(c.kind, items);
    std::vector<std::string> lines;
    for (int i = 0; i < items.Count(); ++i) lines.push_back(items[i]);
    // is_sorted lets equal neighbours pass; repeats are caught by comparing the two sizes further
    // down.
    EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end()));
    std::set<std::string> used;
    for (int i = 0; i < plant_.Records().Count(); ++i)
      for (int j = 0; j < plant_.Records().Items(i)->Lands().Count(); ++j)
        used.insert(c.value(*plant_.Records().Items(i)->Lands().Items(j)));
    // Lands without this field add an empty string, which the list must not hold. Erasing it does
    // nothing if no land added one.
    used.erase("");
    EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()), used);
    EXPECT_EQ(lines.size(), used.size());  // each once
    // A value known by name keeps the comparison from passing on two empty sets.
    EXPECT_TRUE(used.count(c.oneOfThem));
  }
}

// Book and document types come from two places, the record itself and the related documents it
// names. A type that stands only in a related entry must be in the list as well, so both getters
// feed the expected set.
TEST_F(SampleCriteriaTest, PickListsHoldThePlantsOwnValuesSortedAndOnce) {
  struct Case {
    int kind;
    std::function<std::string(const TIndex&)> value;
    std::function<std::string(const TRelated&)> related;
    std::string oneOfThem;
  } cases[] = {
      {0, [](const TIndex& r) { return r.BookType(); },
       [](const TRelated& r) { return r.RBookType(); }, "OR"},
      {1, [](const TIndex& r) { return r.DocType(); },
       [](const TRelated& r) { return r.RDocType(); }, "ASSIGNMENT OF MORTGAGE"},
  };
  auto client = Client();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    rtl::TStringList items;
    client->GetPickList(c.kind, items);
    std::vector<std::string> lines;
    for (int i = 0; i < items.Count(); ++i) lines.push_back(items[i]);
    // The named value rules out an empty list. The check after it looks for neighbours with a >=
    // b, so it catches both a wrong order and a repeat.
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.oneOfThem), lines.end());
    // Sorted, each value once.
    EXPECT_EQ(std::adjacent_find(lines.begin(), lines.end(),
                                 [](const std::string& a, const std::string& b) { return a >= b; }),
              lines.end());
    std::set<std::string> used;
    for (int i = 0; i < plant_.Records().Count(); ++i) {
      const TIndex& r = *plant_.Records().Items(i);
      used.insert(c.value(r));
      for (int k = 0; k < r.Relateds().Count(); ++k) used.insert(c.related(*r.Relateds().Items(k)));
    }
    used.erase("");
    EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()), used);
  }

  // Any other kind is an empty list, also a kind that is no number.
  for (int kind : {2, 6, 7, -1}) {
    rtl::TStringList items;
    client->GetPickList(kind, items);
    EXPECT_EQ(items.Count(), 0) << kind;
  }
  // These bodies go out raw, as GetPickList takes an int and could not carry them: letters,
  // nothing, digits with a letter behind, and a number beyond 64 bits. Each must give the empty
  // list document, so "01x" may not be read as kind 1.
  for (const char* body : {"abc", "", "01x", "99999999999999999999"}) {
    std::string answer;
    client->SendRequest(acGetPickList, body, answer, true);
    EXPECT_EQ(answer, TPickList().ToXMLString()) << body;
  }
}

TEST_F(SampleCriteriaTest, PhoneBookListsEachMatchingPartyOnce) {
  // The first name needs at least three letters, so that the two letters typed in one case below
  // are a true prefix.
  const TIndex* deed = FirstRecord([](const TIndex& r) {
    return r.DocType() == "WARRANTY DEED" && r.Grantees().Count() > 0 &&
           r.Grantees().Items(0)->First().size() > 2;
  });
  const TIndex* mortgage = FirstRecord([](const TIndex& r) { return r.DocType() == "MORTGAGE"; });
  ASSERT_TRUE(deed && mortgage);
  const std::string last = deed->Grantees().Items(0)->Last();
  const std::string first = deed->Grantees().Items(0)->First();
  const std::string bank = mortgage->Grantees().Items(0)->Last();
  const auto nobody = [](const TParty&) { return false; };
  struct Case {
    std::string typed;  // as in the editor's names memo
    std::function<bool(const TParty&)> listed;
    bool someone = true;
  } cases[] = {
      {last, [&](const TParty& p) { return p.Last() == last; }},
      {Lower(last), [&](const TParty& p) { return p.Last() == last; }},
      {last + ", " + first.substr(0, 2),
       [&](const TParty& p) {
         // A first name typed after the comma is matched from its start, so two letters are
         // enough, while the last name must be equal.
         return p.Last() == last && StartsWith(p.First(), first.substr(0, 2));
       }},
      {last.substr(0, 3) + "%",
       [&](const TParty& p) { return StartsWith(p.Last(), last.substr(0, 3)); }},
      {"%" + last.substr(1) + ", " + first,
       [&](const TParty& p) {
         // The leading % stands for the first letter, so the name must end in the rest. If last is
         // "SMITH", "GOLDSMITH" is read from 9 - 5 + 1 = 5, which gives "MITH". The length test
         // comes first because a much shorter name would wrap the unsigned start and make substr
         // throw.
         return p.Last().size() >= last.size() &&
                p.Last().substr(p.Last().size() - last.size() + 1) == last.substr(1) &&
                StartsWith(p.First(), first);
       }},
      {bank.substr(0, 6) + "%",
       [&](const TParty& p) { return StartsWith(p.Last(), bank.substr(0, 6)); }},
      {"ZZZNOBODY", nobody, false},
      {"%", nobody, false},  // wildcards alone list nobody
      {"% , %", nobody, false},
      {"", nobody, false},
  };
  auto client = Client();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    std::set<std::string> expected;
    for (int i = 0; i < plant_.Records().Count(); ++i)
      AnyParty(*plant_.Records().Items(i), [&](const TParty& p) {
        if (c.listed(p)) expected.insert(p.Full());
        // Returning false keeps AnyParty going through all parties of the record. The set then
        // folds a name that stands on many records into one.
        return false;
      });
    // Checks the case itself: a pattern meant to list someone but matching nobody in the plant
    // would otherwise pass with two empty lists.
    EXPECT_EQ(!expected.empty(), c.someone);
    TCriteria criteria;  // as the editor's Retrieve leaves it
    criteria.SearchType() = "NAME";
    TIndex& r = *criteria.Indexes().NewItem();
    // With nothing typed no party is added at all, so that case sends a template without a
    // grantor.
    if (!c.typed.empty()) {
      TParty* party = r.Grantors().NewItem();
      party->Full() = c.typed;
      party->Normalize();
    }
    std::unique_ptr<TPhoneBookNames> names = client->GetPhoneBookNames(criteria);
    ASSERT_NE(names, nullptr);
    std::vector<std::string> listed;
    for (int i = 0; i < names->Count(); ++i) {
      listed.push_back(names->Items(i)->Full());
      EXPECT_FALSE(names->Items(i)->Last().empty());
    }
    // Compares the number of different names with the number listed, because the set comparison
    // that follows would hide a name listed twice.
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()).size(), listed.size());
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), expected);
  }
}

// Each case fills a template from one release and gives a predicate for the records that should
// come back. The loop runs the search through the client and the predicate over the plant, then
// compares the two.
TEST_F(SampleCriteriaTest, EachSearchTypeFindsExactlyThePlantsMatches) {
  const TIndex* target = Release();
  ASSERT_NE(target, nullptr);
  // The code below reads item 0 of each of these lists, so they must not be empty.
  ASSERT_TRUE(target->Lands().Count() > 0 && target->Addresses().Count() > 0 &&
              target->Relateds().Count() > 0 && target->UserFields().Count() > 0);
  const TParty& owner = *target->Grantees().Items(0);
  const TLand& land = *target->Lands().Items(0);
  const TAddress& address = *target->Addresses().Items(0);
  const std::string apn = target->UserFields().Items(0)->sUserField5();
  ASSERT_FALSE(apn.empty());
  // The land cases copy these fields into the template. An empty one would leave nothing to search
  // for there, while the predicate would match lands that lack the field.
  ASSERT_FALSE(land.Township().empty() || land.Range().empty() || land.Arbs().empty() ||
               land.Sections().empty());
  const std::string related = target->Relateds().Items(0)->RDocNo();
  // The PID ties the records of one parcel together. A search by APN, or by township, range and
  // arb, is expected to bring back all records of the parcel and not just the target.
  auto sameParcel = [&](const TIndex& r) {
    return AnyLand(r, [&](const TLand& l) { return l.PID() == land.PID(); });
  };

  struct Case {
    std::string name, type;
    std::function<void(TIndex&, TCriteria&)> fill;
    TRecordTest expected;
  };
  // A template land with these fields of the target's land finds the records with a land that
  // has all of them.
  auto withLand = [&land](std::string name, std::string type,
                          const std::vector<std::string>& names) {
    // Names are turned into field indexes once, here. They must be spelled as in kFields: a name
    // not found there adds no index and so drops out of both the template and the expected match.
    std::vector<int> fields;
    for (const std::string& n : names)
      for (const TDataFieldDef& def : TLand::kFields)
        if (n == def.Name) fields.push_back(def.Index);
    // The target's land is captured by reference, as it outlives the cases. The indexes are
    // captured by value, since they are local to withLand and gone by the time the case runs.
    return Case{std::move(name), std::move(type),
                [&land, fields](TIndex& w, TCriteria&) {
                  TLand* l = w.Lands().NewItem();
                  for (int f : fields) l->Field(f) = land.Field(f);
                },
                [&land, fields](const TIndex& r) {
                  return AnyLand(r, [&](const TLand& l) {
                    return std::all_of(fields.begin(), fields.end(),
                                       [&](int f) { return l.Field(f) == land.Field(f); });
                  });
                }};
  };
  const Case cases[] = {
      {"name variation", "NAME",
       [&](TIndex&, TCriteria& c) {
         // The name goes into the search options and the template record stays blank, so this case
         // rests on the variation alone.
         TParty* v = c.SearchOptions()->NameVariations().NewItem();
         v->Last() = owner.Last();
         v->First() = owner.First();
       },
       [&](const TIndex& r) {
         return AnyParty(r, [&](const TParty& p) {
           return p.Last() == owner.Last() && p.First() == owner.First();
         });
       }},
      {"template grantee with a wildcard", "NAME",
       [&](TIndex& w, TCriteria&) {
         // Only the first three letters are given, so other last names with the same start are
         // expected as well.
         w.Grantees().NewItem()->Last() = owner.Last().substr(0, 3) + "%";
       },
       [&](const TIndex& r) {
         return AnyParty(
             r, [&](const TParty& p) { return StartsWith(p.Last(), owner.Last().substr(0, 3)); });
       }},
      withLand("lot, block and subdivision", "LEGAL", {"Lots", "Blocks", "Subdivision"}),
      {"street number and name", "ADDRESS",
       [&](TIndex& w, TCriteria&) {
         TAddress* a = w.Addresses().NewItem();
         a->StreetNo() = address.StreetNo();
         a->StreetName() = address.StreetName();
       },
       [&](const TIndex& r) {
         // Number and name must be met by the same address: the number has to be equal, while the
         // name may go on after the searched text.
         for (int i = 0; i < r.Addresses().Count(); ++i)
           if (r.Addresses().Items(i)->StreetNo() == address.StreetNo() &&
               StartsWith(r.Addresses().Items(i)->StreetName(), address.StreetName()))
             return true;
         return false;
       }},
      {"book and page", "BOOK",
       [&](TIndex& w, TCriteria&) {
         w.BookNo() = target->BookNo();
         w.PageNo() = target->PageNo();
       },
       [&](const TIndex& r) {
         return r.BookNo() == target->BookNo() && r.PageNo() == target->PageNo();
       }},
      {"whole book", "BOOK", [&](TIndex& w, TCriteria&) { w.BookNo() = target->BookNo(); },
       [&](const TIndex& r) { return r.BookNo() == target->BookNo(); }},
      {"document number", "DOC", [&](TIndex& w, TCriteria&) { w.DocNo() = target->DocNo(); },
       [&](const TIndex& r) { return r.DocNo() == target->DocNo(); }},
      {"related document", "RELATED",
       [&](TIndex& w, TCriteria&) { w.Relateds().NewItem()->RDocNo() = related; },
       [&](const TIndex& r) {
         // The document with that number counts too, not only the records that refer to it.
         if (r.DocNo() == related) return true;
         for (int i = 0; i < r.Relateds().Count(); ++i)
           if (r.Relateds().Items(i)->RDocNo() == related) return true;
         return false;
       }},
      {"APN", "DATA TREE APN",
       [&](TIndex& w, TCriteria&) { w.UserFields().NewItem()->sUserField5() = apn; }, sameParcel},
      {"APN written as the PID", "DATA TREE APN",
       [&](TIndex& w, TCriteria&) { w.UserFields().NewItem()->sUserField5() = land.PID(); },
       sameParcel},
      {"township, range and arb", "DATA TREE ARB",
       [&](TIndex& w, TCriteria&) {
         // Three land fields are searched for, yet the expected records are those of the parcel by
         // PID, so the three together must single out one parcel.
         TLand* l = w.Lands().NewItem();
         l->Township() = land.Township();
         l->Range() = land.Range();
         l->Arbs() = land.Arbs();
       },
       sameParcel},
      withLand("township, range and sections", "DATA TREE ARB", {"Township", "Range", "Sections"}),
      withLand("arb alone", "DATA TREE ARB", {"Arbs"}),
  };
  auto client = Client();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TCriteria criteria;
    criteria.SearchType() = c.type;
    criteria.ID() = "9";
    TSearchOptions& options = *criteria.SearchOptions();
    // The limit must lie above the number of matches in each case, because the full set of IDs is
    // compared. It is also read back from the answer, as are the two hit limit values.
    options.MaxRows() = "1000";
    options.EnableHitLimit() = "TRUE";
    options.HitLimit() = "777";
    c.fill(*criteria.Indexes().NewItem(), criteria);
    const std::set<std::string> expected = PlantIDs(c.expected);
    // The expected set must be neither empty nor the whole plant. An empty one would pass with a
    // search that finds nothing, a full one with a search that ignores its criteria.
    ASSERT_FALSE(expected.empty());
    ASSERT_LT(expected.size(), static_cast<size_t>(plant_.Records().Count()));
    // The template was filled from the target, so a predicate that misses it does not fit its own
    // case.
    EXPECT_TRUE(expected.count(target->ID()));

    std::unique_ptr<TSearchSet> set = client->Search(criteria);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(IDs(*set), expected);
    EXPECT_EQ(set->Indexes().Count(), static_cast<int>(expected.size()));  // each record once
    EXPECT_EQ(set->Warnings().Count(), 0);
    // These options are read from the criteria that came back inside the set, not from the ones
    // sent, so they show what the service answered.
    const TSearchOptions& answered = *set->Criteria()->SearchOptions();
    EXPECT_EQ(set->Criteria()->SearchType(), c.type);
    EXPECT_EQ(answered.RowsInTempTable(), std::to_string(expected.size()));
    EXPECT_EQ(answered.Hits(), std::to_string(expected.size()));
    EXPECT_EQ(answered.MaxRows(), "1000");
    EXPECT_EQ(answered.EnableHitLimit(), "TRUE");
    EXPECT_EQ(answered.HitLimit(), "777");
  }
}

// The name type picks the side a name is looked for on: grantors, grantees, or both.
TEST_F(SampleCriteriaTest, NameTypeChoosesTheSideOfTheRecord) {
  const TIndex* target = Release();
  ASSERT_NE(target, nullptr);
  const TParty& owner = *target->Grantees().Items(0);
  // Last and first name must belong to the same party; the two found on different parties of a
  // list do not count.
  auto named = [&owner](const TParties& list) {
    for (int i = 0; i < list.Count(); ++i)
      if (list.Items(i)->Last() == owner.Last() && list.Items(i)->First() == owner.First())
        return true;
    return false;
  };
  const std::set<std::string> asGrantor =
      PlantIDs([&](const TIndex& r) { return named(r.Grantors()); });
  const std::set<std::string> asGrantee =
      PlantIDs([&](const TIndex& r) { return named(r.Grantees()); });
  const std::set<std::string> either =
      PlantIDs([&](const TIndex& r) { return named(r.Grantors()) || named(r.Grantees()); });
  // The name stands on both sides somewhere, and on one side only elsewhere.
  ASSERT_FALSE(asGrantor.empty());
  // Either is the union of both sides. As neither side equals it, the three sets all differ, and a
  // service that ignored the name type could not pass every case.
  ASSERT_NE(asGrantor, either);
  ASSERT_NE(asGrantee, either);

  // An empty type means both sides, as ALL does. The last two cases hold that spaces around the
  // word and letter case make no difference. The sets are held by reference, so they must outlive
  // this table.
  const struct {
    const char* nameTypes;
    const std::set<std::string>& expected;
  } cases[] = {
      {"", either},           {"ALL", either},          {"GRANTOR", asGrantor},
      {"GRANTEE", asGrantee}, {" grantor ", asGrantor}, {"Grantee", asGrantee},
  };
  auto client = Client();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("NameTypes \"") + c.nameTypes + "\"");
    // Without a variation the name is put in as a grantor whatever the type says. With GRANTEE it
    // must still be found among the grantees, so the option decides the side and not the
    // template's list.
    for (bool variation : {true, false}) {
      TCriteria criteria;
      criteria.SearchType() = "NAME";
      criteria.SearchOptions()->NameTypes() = c.nameTypes;
      // Looked for as a name variation, or as the template's grantor.
      TParty* name = variation ? criteria.SearchOptions()->NameVariations().NewItem()
                               : criteria.Indexes().NewItem()->Grantors().NewItem();
      name->Last() = owner.Last();
      name->First() = owner.First();
      std::unique_ptr<TSearchSet> set = client->Search(criteria);
      ASSERT_NE(set, nullptr);
      EXPECT_EQ(IDs(*set), c.expected);
      EXPECT_EQ(set->Criteria()->SearchOptions()->Hits(), std::to_string(c.expected.size()));
    }
  }
}

TEST_F(SampleCriteriaTest, RowCountsTellEveryMatchPastTheRowLimit) {
  // The predicate takes every record, so this is the number of different IDs in the plant.
  const int all = static_cast<int>(PlantIDs([](const TIndex&) { return true; }).size());
  // The limits cover none given, zero, one that cuts, one that fits exactly and one past the end.
  // With 5, five records come back; with the others, all of them.
  struct Case {
    std::string maxRows;
    int returned;
  } cases[] = {
      {"", all}, {"0", all}, {"5", 5}, {std::to_string(all), all}, {std::to_string(all + 1), all},
  };
  auto client = Client();
  for (const Case& c : cases) {
    SCOPED_TRACE("MaxRows " + c.maxRows);
    TCriteria criteria;
    criteria.SearchType() = "NAME";
    // A lone % matches any last name in a search, whereas in the phone book it lists nobody.
    criteria.SearchOptions()->NameVariations().NewItem()->Last() = "%";
    criteria.SearchOptions()->MaxRows() = c.maxRows;
    std::unique_ptr<TSearchSet> set = client->Search(criteria);
    EXPECT_EQ(set->Indexes().Count(), c.returned);
    const TSearchOptions& answered = *set->Criteria()->SearchOptions();
    // Both counts tell what was found, not what was sent: with a limit of 5 they still give the
    // full number.
    EXPECT_EQ(answered.RowsInTempTable(), std::to_string(all));
    EXPECT_EQ(answered.Hits(), std::to_string(all));
    EXPECT_EQ(answered.MaxRows(), c.maxRows.empty() ? "0" : c.maxRows);  // no limit, said so
  }

  // No match: nothing counted.
  TCriteria none;
  none.SearchType() = "DOC";
  none.SearchOptions()->MaxRows() = "5";
  // No record has this number. The limit of 5 is set as well, to show that it does not leak into
  // the counts.
  none.Indexes().NewItem()->DocNo() = "1999K999999";
  std::unique_ptr<TSearchSet> set = client->Search(none);
  EXPECT_EQ(set->Indexes().Count(), 0);
  EXPECT_EQ(set->Criteria()->SearchOptions()->RowsInTempTable(), "0");
  EXPECT_EQ(set->Criteria()->SearchOptions()->Hits(), "0");
}

// A search with nothing usable in its template must come back as an empty set with a warning. It
// is not an exception, and it must not turn into a search that matches everything.
TEST_F(SampleCriteriaTest, CriteriaWithNothingToLookForAreAnInvalidSearch) {
  auto client = Client();
  for (const char* type :
       {"NAME", "LEGAL", "ADDRESS", "BOOK", "DOC", "RELATED", "DATA TREE APN", "DATA TREE ARB"}) {
    SCOPED_TRACE(type);
    TCriteria criteria;
    criteria.SearchType() = type;
    TIndex& w = *criteria.Indexes().NewItem();  // each sub-record there, and blank
    // Each value from here on is blank or cannot start a search by itself: two spaces, a land
    // type, a state, a related document's type, a parcel number of dashes only and a page without
    // its book.
    w.Grantors().NewItem()->Last() = "  ";
    w.Lands().NewItem()->LandType() = "SUBDIVISION";
    w.Addresses().NewItem()->State() = "IL";
    w.Relateds().NewItem()->RDocType() = "MORTGAGE";
    w.UserFields().NewItem()->sUserField5() = "--";
    w.PageNo() = "12";
    std::unique_ptr<TSearchSet> set = client->Search(criteria);
    EXPECT_EQ(set->Indexes().Count(), 0);
    EXPECT_EQ(set->Criteria()->SearchOptions()->RowsInTempTable(), "0");
    ASSERT_EQ(set->Warnings().Count(), 1);
    // Only the first four characters are compared, so the wording behind the code may change
    // freely.
    EXPECT_EQ(set->Warnings().Items(0)->Value().substr(0, 4), "ME05");
  }

  // A parcel number the county cannot place says so.
  TCriteria unknown;
  // Here there is something to look for, so the answer is not ME05 but the message of the failed
  // parcel lookup.
  unknown.SearchType() = "DATA TREE APN";
  unknown.Indexes().NewItem()->UserFields().NewItem()->sUserField5() = "99-99-999-999";
  std::unique_ptr<TSearchSet> set = client->Search(unknown);
  EXPECT_EQ(set->Indexes().Count(), 0);
  ASSERT_EQ(set->Warnings().Count(), 1);
  EXPECT_EQ(set->Warnings().Items(0)->Value(), "Data Trace cross reference failed");
}

TEST_F(SampleCriteriaTest, HostileCriteriaGetAClearErrorOrNothing) {
  auto client = Client();
  // Each call adds one more template record, so a TCriteria goes through this once. It returns its
  // argument, though the calls below do not use that.
  auto named = [](TCriteria& c, const std::string& last) -> TCriteria& {
    c.SearchType() = "NAME";
    c.Indexes().NewItem()->Grantors().NewItem()->Last() = last;
    return c;
  };
  // Text that is no criteria, and a name far longer than any the county keeps.
  TCriteria huge;
  named(huge, std::string(200000, 'A'));
  // Both actions get the same three bodies: a tag left open, bytes that are no XML, and proper
  // criteria whose name has 200000 letters.
  for (uint8_t action : {acSearch, acPhoneBook}) {
    SCOPED_TRACE(ActionNames[action]);
    std::string answer;
    for (const std::string& body :
         {std::string("<SearchCriteria"), std::string("\x01\xff<<>"), huge.ToXMLString()}) {
      try {
        client->SendRequest(action, body, answer, true);
        // Reached only when no exception came. ADD_FAILURE notes the failure and goes on, so the
        // remaining bodies are still tried.
        ADD_FAILURE() << "answered " << answer.substr(0, 80);
      } catch (const Exception& e) {
        // The message must name the action, so that a user can tell which request was refused.
        EXPECT_NE(std::string(e.what()).find(ActionNames[action]), std::string::npos) << e.what();
      }
    }
  }
  // The same name again, now through Search, to see that the reason with its limit of 1000
  // characters reaches the caller.
  try {
    client->Search(huge);
    ADD_FAILURE() << "a huge name was searched for";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find("longer than 1000 characters"), std::string::npos)
        << e.what();
  }

  // A long run of wildcards within the limit finds nothing at once; "%" alone finds every
  // record up to the row limit and counts them all.
  std::string wild;
  while (wild.size() < 990) wild += "%%Q";
  // The loop above adds three characters at a time and stops after 330 rounds at 990, just under
  // the limit of 1000, so the pattern is really matched and not refused for its length.
  TCriteria wildcards;
  named(wildcards, wild);
  // Many wildcards with letters between them are the costly case for a matcher that backtracks. No
  // time is asserted here, so a slow match would show only as a long run.
  EXPECT_EQ(client->Search(wildcards)->Indexes().Count(), 0);
  EXPECT_EQ(client->GetPhoneBookNames(wildcards)->Count(), 0);
  TCriteria everything;
  named(everything, "%");
  everything.SearchOptions()->MaxRows() = "10";
  std::unique_ptr<TSearchSet> set = client->Search(everything);
  EXPECT_EQ(set->Indexes().Count(), 10);
  EXPECT_EQ(set->Criteria()->SearchOptions()->RowsInTempTable(),
            std::to_string(plant_.Records().Count()));

  // The service goes on answering.
  TCriteria doc;
  doc.SearchType() = "DOC";
  doc.Indexes().NewItem()->DocNo() = plant_.Records().Items(0)->DocNo();
  // One match is expected, so this also relies on the first record's document number being unique
  // in the plant.
  EXPECT_EQ(client->Search(doc)->Indexes().Count(), 1);
}

TEST_F(SampleCriteriaTest, TheCountyShowsItsSearchTabs) {
  auto client = Client();
  TCriteria criteria;
  // This call brings the county's display options into the criteria, so it must come before they
  // are read.
  client->ApplySettingsToCriteria(criteria);
  const TDisplayOptions& shown = criteria.DisplayOptions();
  const std::pair<const char*, std::string> tabs[] = {
      {"Name", shown.SearchByName()},       {"Address", shown.SearchByAddress()},
      {"Book", shown.SearchByBook()},       {"Doc #", shown.SearchByDoc()},
      {"Related", shown.SearchByRelated()}, {"Tax", shown.SearchByDTTax()},
      {"Arb", shown.SearchByDTArb()},
  };
  for (const auto& [tab, value] : tabs) EXPECT_TRUE(TextToBool(value)) << tab << " " << value;
}

// Works on the plant alone, without a service. The first half checks that the records of one
// parcel agree and that parcels differ; the second writes a plant file with those values removed
// and checks what Open fills in again.
TEST(SamplePlantTest, ParcelNumbersAndSurveyFollowTheRecordsOwnLand) {
  const TSamplePlant fresh;
  // Each parcel one APN and one survey place of its own, on every record of the parcel.
  std::map<std::string, std::string> byPid;
  std::set<std::string> apns, places;
  for (int i = 0; i < fresh.Records().Count(); ++i) {
    const TIndex& r = *fresh.Records().Items(i);
    ASSERT_EQ(r.UserFields().Count(), 1) << r.DocNo();
    const TLand& land = *r.Lands().Items(0);
    const std::string place =
        land.Township() + "/" + land.Range() + "/" + land.Sections() + "/" + land.Arbs();
    // APN and survey place are joined into one text, so a single comparison per record covers
    // both.
    const std::string both = r.UserFields().Items(0)->sUserField5() + " " + place;
    // The first record of a parcel sets the value and later ones are compared with it. Uniqueness
    // is tested only when a parcel is new, because inserting the same values again for its next
    // record would fail.
    auto [it, added] = byPid.emplace(land.PID(), both);
    EXPECT_EQ(it->second, both) << r.DocNo();
    if (added) {
      EXPECT_TRUE(apns.insert(r.UserFields().Items(0)->sUserField5()).second) << land.PID();
      EXPECT_TRUE(places.insert(place).second) << place;
    }
  }
  // Guards against a plant with so few parcels that the checks above would say little.
  EXPECT_GT(byPid.size(), 50u);

  // A plant file written without them reads as the generated plant; values a record has stay.
  TIndexes stripped;
  stripped.Assign(fresh.Records());
  for (int i = 0; i < stripped.Count(); ++i) {
    TIndex& r = *stripped.Items(i);
    r.UserFields().Clear();
    for (int k = 0; k < r.Lands().Count(); ++k) {
      TLand& land = *r.Lands().Items(k);
      land.Township() = land.Range() = land.Arbs() = land.Sections() = "";
    }
  }
  // One record gets an APN and a township of its own, different from the generated ones, to see
  // that Open does not overwrite them.
  TIndex& kept = *stripped.Items(3);
  kept.UserFields().NewItem()->sUserField5() = "KEPT-1";
  kept.Lands().Items(0)->Township() = "12";
  const corvinel::testing::TTempFolder plantFolder{"corvinel-plant"};
  const fs::path& folder = plantFolder.Path();
  // The stream is a temporary and closes at the end of this statement, so the file is complete
  // before Open reads it.
  std::ofstream(folder / (std::string(kSampleCounty) + ".xml"), std::ios::binary)
      << stripped.ToXMLString();
  std::unique_ptr<TSamplePlant> read = TSamplePlant::Open(folder);
  const TIndex& keptRead = *read->Records().Items(3);
  EXPECT_EQ(keptRead.UserFields().Items(0)->sUserField5(), "KEPT-1");
  EXPECT_EQ(keptRead.Lands().Items(0)->Township(), "12");
  // The arb stays empty although it was stripped too: a land that has a township is left as it
  // stands, so generated values are not mixed with its own.
  EXPECT_EQ(keptRead.Lands().Items(0)->Arbs(), "");
  for (int i = 0; i < read->Records().Count(); ++i) {
    if (i == 3) continue;
    // The whole XML is compared, so for the other records every field written there must match the
    // generated plant, not only the ones that were stripped.
    EXPECT_EQ(read->Records().Items(i)->ToXMLString(), fresh.Records().Items(i)->ToXMLString());
  }
}

}  // namespace
}  // namespace corvinel::tools
