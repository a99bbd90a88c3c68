/*
 * Checks how findings and index records are stored, copied and compared. The first part saves a
 * TExcept to its one-line text and loads it back, with plain, malformed and hostile values. The
 * next part covers how findings bind to a TAnalysisIndex, and what CloneFor and Assign carry over.
 * IndexRecordTest then fills one TIndex with raw texts and follows them through AssignFromIndex
 * into typed fields, parties and lands. The last tests cover RefersTo between two records and the
 * XML text of owners, where the streaming and the tree code have to agree.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>

#include "analysis/AnalysisRecords.h"
#include "analysis/Owners.h"
#include "core/Index.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"

namespace corvinel {
namespace {

// Has the shape of TUUID::ToText: 26 characters, the last one within 0-7 because it holds only
// three bits. It contains no bar or line break, so it is stored as it stands.
const std::string kUuid = "0123456789ABCDEFGHIJKLMNO7";

// Copies the list into a vector so that one EXPECT_EQ compares count, order and spelling together.
std::vector<std::string> Names(const rtl::TStringList& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.Count(); ++i) out.push_back(list[i]);
  return out;
}

// ---- exception record text ----

TEST(ExceptRecordText, WritesTheKnownForm) {
  TExcept item;
  item.Description = "Open mortgage";
  item.Exception = "{Doc Type} recorded {Rec Date}";
  item.SetApply(1);
  item.TypeUUid = kUuid;
  // Set after SetApply on purpose: that setter can put Position back to 0, as ReadingRules shows.
  item.Position = 3;
  item.iRecIdOfIndex = 57;
  // The order of the keys is part of the form. Requirement is empty here and so has no key at all,
  // while Color and Score appear with their defaults, 255 and 5.
  EXPECT_EQ(item.SaveToText(),
            "Description=Open mortgage||Exception={Doc Type} recorded {Rec Date}||Apply=1||"
            "Color=255||Score=5||Manual=0||TypeUUid=" +
                kUuid +
                "||Position=3||Ignore=0||"
                "iRecIdOfIndex=57");

  TExcept bare;  // empty texts are left out, the numbers never
  // TypeUUid is missing too, since a newly constructed item has none; loading this text would
  // therefore give the item a new one.
  EXPECT_EQ(bare.SaveToText(),
            "Apply=0||Color=255||Score=5||Manual=0||Position=0||Ignore=0||iRecIdOfIndex=0");
}

TEST(ExceptRecordText, RoundTrip) {
  TExcept item;
  item.Description = "Lien";
  // A blank line, and a final line break right before the next key.
  item.Requirement = "Pay off\r\n\r\nthe lien of {Grantees}";
  item.Exception = "Line one\r\nLine two\r\n";
  item.SetApply(1);
  item.SetIgnore(true);
  item.Score = -12;
  item.Color = 0x00FF00;
  item.Manual = true;
  item.TypeUUid = kUuid;
  item.Position = 9;
  item.iRecIdOfIndex = 4;
  const std::string text = item.SaveToText();
  EXPECT_EQ(text.find('\r'), std::string::npos);
  // Each CR LF is written as one bar, so the blank line in Requirement becomes "||", the same as
  // the separator between fields. The reader can only tell them apart by whether a known key
  // follows. The final line break of Exception adds one bar before the separator, which makes the
  // three bars in front of Apply.
  EXPECT_NE(text.find("Requirement=Pay off||the lien of {Grantees}||"
                      "Exception=Line one|Line two|||Apply=1||"),
            std::string::npos);

  TExcept back;
  back.LoadFromText(text);
  EXPECT_EQ(back.Description, "Lien");
  EXPECT_EQ(back.Requirement, item.Requirement);
  EXPECT_EQ(back.Exception, item.Exception);
  EXPECT_EQ(back.Apply(), 1);
  EXPECT_TRUE(back.Ignore());
  EXPECT_EQ(back.Score, -12);
  EXPECT_EQ(back.Color, 0x00FF00);
  EXPECT_TRUE(back.Manual);
  EXPECT_EQ(back.TypeUUid, kUuid);
  EXPECT_EQ(back.Position, 9);
  EXPECT_EQ(back.iRecIdOfIndex, 4);
  // Saving what was loaded has to give the identical text, so a load and save without edits leaves
  // a stored record unchanged.
  EXPECT_EQ(back.SaveToText(), text);
}

TEST(ExceptRecordText, ReadingRules) {
  TExcept back;
  // Apply is applied before Position, so the position survives its reset.
  back.LoadFromText("Apply=1||Position=7||Ignore=1");
  EXPECT_EQ(back.Apply(), 1);
  EXPECT_TRUE(back.Ignore());
  EXPECT_EQ(back.Position, 7);
  // Both flags are set at this point. SetApply(0) takes Position from 7 to 0, and after 4 is put
  // back SetIgnore(false) clears it again. Code that wants to keep a position must set it after
  // both calls.
  back.SetApply(0);
  EXPECT_EQ(back.Position, 0);
  back.Position = 4;
  back.SetIgnore(false);
  EXPECT_EQ(back.Position, 0);

  // Numbers: the low byte of Apply; malformed numbers keep the field, except iRecIdOfIndex.
  struct Case {
    const char* text;
    int apply;
    int score;
    int color;
    // Unlike the other numbers this one does not keep its old value: it goes from 5 to 0 when the
    // key is malformed and also when it is missing, as in the first row.
    int recId;
  };
  // Apply keeps only its low byte: 257 is 0x101 and gives 1, -1 gives 0xFF, which is 255. A
  // leading blank and the $ prefix for hexadecimal are accepted, so $FF reads as 255. 99999999999
  // does not fit in 32 bits, counts as malformed and leaves Score at 9.
  const Case cases[] = {
      {"Apply=2", 2, 9, 7, 0},
      {"Apply=257", 1, 9, 7, 0},
      {"Apply=-1", 255, 9, 7, 0},
      {"Apply=x||Score=abc||Color=||iRecIdOfIndex=12x", 3, 9, 7, 0},
      {"Score= 42||Color=$FF||iRecIdOfIndex=-3", 3, 42, 255, -3},
      {"score=11||COLOR=12||irecidofindex=13", 3, 11, 12, 13},  // keys ignore case
      {"Score=99999999999", 3, 9, 7, 0},
  };
  for (const Case& c : cases) {
    TExcept e;
    // The starting values differ from the defaults (Apply 0, Score 5, Color 255), so a field that
    // was kept can be told from one that was reset.
    e.SetApply(3);
    e.Score = 9;
    e.Color = 7;
    e.iRecIdOfIndex = 5;
    e.LoadFromText(c.text);
    EXPECT_EQ(e.Apply(), c.apply) << c.text;
    EXPECT_EQ(e.Score, c.score) << c.text;
    EXPECT_EQ(e.Color, c.color) << c.text;
    EXPECT_EQ(e.iRecIdOfIndex, c.recId) << c.text;
  }

  // Apply 2 shows the exception text.
  TExcept two;
  // The two texts differ so that the choice is visible; with Apply 0 the requirement is shown,
  // which the clone test further down relies on.
  two.LoadFromText("Exception=E||Requirement=R||Apply=2");
  EXPECT_EQ(two.GetText(), "E");
}

// Values the plain form cannot carry, in each text of the record: they read back exactly, the
// numbers after them stay, and a reader of the plain form still finds every number.
TEST(ExceptRecordText, HostileValuesRoundTrip) {
  // Bars collide with the signs for line breaks and separators, and a lone CR or LF would come
  // back as CR LF. Some values imitate fields: with line breaks turned into bars,
  // "\r\n\r\nScore=99" would read "||Score=99". The percent values look like escapes or like the
  // key of an exact line. The last value needs its length of 8 given, since a plain literal would
  // stop at the NUL.
  const std::string values[] = {"a|b",
                                "a||b",
                                "|",
                                "||",
                                "~~~ and !!",
                                "a\nb",
                                "a\rb",
                                "a\r\nb",
                                "x\r\nScore=99",
                                "x\nScore=99",
                                "\r\n\r\nScore=99",
                                "a||Score=99",
                                "a|||Apply=7",
                                "\r\n",
                                "line\r\n|",
                                "50% off %7C",
                                "a||Exception%=zz",
                                std::string("nul\0byte", 8)};
  // Pointers to members let the same checks run on each of the four texts.
  std::string TExcept::*fields[] = {&TExcept::Description, &TExcept::Requirement,
                                    &TExcept::Exception, &TExcept::TypeUUid};
  for (auto field : fields) {
    for (const std::string& value : values) {
      TExcept item;
      item.Description = "D";
      item.Requirement = "R1\r\nR2";
      item.Exception = "E";
      item.SetApply(1);
      item.Score = 7;
      item.Color = 11;
      item.TypeUUid = kUuid;
      item.Position = 3;
      item.iRecIdOfIndex = 21;
      // Replaces one of the texts set above. The numbers are chosen so that a leak shows: a value
      // that escapes its field as Score=99 or Apply=7 would clash with the expected 7 and 1.
      item.*field = value;
      const std::string text = item.SaveToText();
      SCOPED_TRACE(text);
      // A record has to stay on one line, whatever its texts contain.
      EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);

      TExcept back;
      back.LoadFromText(text);
      EXPECT_EQ(back.Description, item.Description);
      EXPECT_EQ(back.Requirement, item.Requirement);
      EXPECT_EQ(back.Exception, item.Exception);
      EXPECT_EQ(back.TypeUUid, item.TypeUUid);
      EXPECT_EQ(back.Apply(), 1);
      EXPECT_EQ(back.Score, 7);
      EXPECT_EQ(back.Color, 11);
      EXPECT_EQ(back.Position, 3);
      EXPECT_EQ(back.iRecIdOfIndex, 21);
      EXPECT_EQ(back.SaveToText(), text);

      // Without the exact forms, if any (as a reader of the plain form sees the text), only
      // the hostile text may differ.
      size_t exact = text.size();
      // Finds where the earliest exact line starts. find returns npos, the largest size_t, for a
      // key that is absent, so min passes over it, and with none of the keys present the whole
      // text is used. The checks below hold only if exact lines come after iRecIdOfIndex, the last
      // of the plain numbers.
      for (const char* key :
           {"||Description%=", "||Requirement%=", "||Exception%=", "||TypeUUid%="})
        exact = std::min(exact, text.find(key));
      TExcept plain;
      plain.LoadFromText(text.substr(0, exact));
      EXPECT_EQ(plain.Score, 7);
      EXPECT_EQ(plain.Color, 11);
      EXPECT_EQ(plain.Position, 3);
      EXPECT_EQ(plain.iRecIdOfIndex, 21);
    }
  }
}

// Texts in the plain form read exactly as they always did, including the faults of that form.
TEST(ExceptRecordText, PlainFormReadsAsBefore) {
  struct Case {
    const char* text;
    const char* description;
    const char* requirement;
    const char* exception;
  };
  // A single bar stays a bar in Description but is a line break in Requirement and Exception. In
  // those two, a piece without a known key is joined on after a blank line: "A||B" gives A, two CR
  // LF, B, and an empty Exception followed by C starts with the two line breaks. In "A|||Apply=1"
  // the first bar belongs to the text and the next two are the separator. Percent signs in a plain
  // line are not decoded.
  const Case cases[] = {
      {"Description=First||Second||Apply=0", "First", "", ""},  // a line break ended it
      {"Description=a|b||Requirement=A|B||Apply=0", "a|b", "A\r\nB", ""},
      {"Exception=A|||Apply=1", "", "", "A\r\n"},
      {"Requirement=A||B||Exception=||C||Apply=0", "", "A\r\n\r\nB", "\r\n\r\nC"},
      {"Description=50%41 %7C||Apply=0", "50%41 %7C", "", ""},
      // An exact-looking line that does not match its plain value is part of the text.
      {"Requirement=X||Requirement%=Y||Apply=0", "", "X\r\n\r\nRequirement%=Y", ""},
      {"Description=X||Description%=X%7C||Apply=0", "X", "", ""},
  };
  for (const Case& c : cases) {
    TExcept item;
    item.LoadFromText(c.text);
    EXPECT_EQ(item.Description, c.description) << c.text;
    EXPECT_EQ(item.Requirement, c.requirement) << c.text;
    EXPECT_EQ(item.Exception, c.exception) << c.text;
  }
  // What the plain form carried is still written in the plain form, without exact lines.
  TExcept item;
  // Both texts survive the plain form: a single bar is harmless in Description, and in Requirement
  // the blank line and the final break become "||" and "|".
  item.Description = "a|b";
  item.Requirement = "A\r\n\r\nB\r\n";
  item.TypeUUid = kUuid;
  EXPECT_EQ(item.SaveToText(),
            "Description=a|b||Requirement=A||B|||Apply=0||Color=255||Score=5||"
            "Manual=0||TypeUUid=" +
                kUuid +
                "||Position=0||Ignore=0||"
                "iRecIdOfIndex=0");
}

// Loading makes up a TypeUUid when the text has none, so two loads of the same stored text give
// findings that cannot be matched by it.
TEST(ExceptRecordText, MissingTypeUUidGetsANewOneEachRead) {
  TExcept a;
  a.LoadFromText("Description=X");
  TExcept b;
  b.LoadFromText("Description=X");
  EXPECT_EQ(a.TypeUUid.size(), 26u);
  EXPECT_EQ(b.TypeUUid.size(), 26u);
  EXPECT_NE(a.TypeUUid, b.TypeUUid);
  const std::string first = a.TypeUUid;
  // An id already in the item is no substitute for the missing key: the second load replaces the
  // one made by the first.
  a.LoadFromText("Description=X");
  EXPECT_NE(a.TypeUUid, first);
}

// The fixed seed makes a failing text come up again on the next run. No particular reading is
// demanded, only that loading survives and that the numbers it settled on come back after a save.
TEST(ExceptRecordText, HostileTextNeverFails) {
  std::mt19937 random(3);
  // The NUL needs the counted constructor, because the literal "\0" would convert to an empty
  // string.
  const std::string pieces[] = {
      "||", "|",  "=", "Apply", "Position", "Score", "TypeUUid", "Description",
      "\r", "\n", "-", "$",     "x",        "9",     "\xFF",     std::string(1, '\0')};
  for (int n = 0; n < 500; ++n) {
    std::string text;
    // Gives 0 to 39 pieces, so the empty text is tried as well.
    const int count = static_cast<int>(random() % 40);
    for (int i = 0; i < count; ++i) text += pieces[random() % std::size(pieces)];
    TExcept item;
    item.LoadFromText(text);
    TExcept again;
    again.LoadFromText(item.SaveToText());
    EXPECT_EQ(again.Apply(), item.Apply()) << text;
    EXPECT_EQ(again.Score, item.Score) << text;
    // Position is the delicate one: it stays equal only if the flags are restored before it on the
    // second load.
    EXPECT_EQ(again.Position, item.Position) << text;
  }
}

// ---- findings and their records ----

TEST(Except, NewAndTemplate) {
  TExcept item;
  EXPECT_EQ(item.Apply(), 0);
  EXPECT_FALSE(item.Ignore());
  EXPECT_EQ(item.Score, 5);
  EXPECT_EQ(item.Color, 255);
  // Only CreateType and a load without the key hand out an id; the constructor leaves it empty.
  EXPECT_TRUE(item.TypeUUid.empty());
  EXPECT_EQ(item.Index(), nullptr);
  const auto type = TExcept::CreateType();
  EXPECT_EQ(type->TypeUUid.size(), 26u);
  EXPECT_NE(type->TypeUUid, TExcept::CreateType()->TypeUUid);
}

TEST(Except, CloneForBindsTemplatesToTheRecord) {
  TAnalysisIndex record;
  record.iRecordID = 77;
  const auto type = TExcept::CreateType();
  type->Description = "Open";
  type->Manual = true;
  type->SetApply(1);
  type->Score = 8;

  const auto item = type->CloneFor(&record);
  // The clone points at the caller's record itself, not at a copy, so the record has to outlive
  // the clone.
  EXPECT_EQ(item->Index(), &record);
  EXPECT_EQ(item->iRecIdOfIndex, 77);
  // The finding keeps the id of its type, which is what ties it back to that type. Assign behaves
  // differently and leaves the target's id alone.
  EXPECT_EQ(item->TypeUUid, type->TypeUUid);
  EXPECT_TRUE(item->Manual);
  EXPECT_EQ(item->Apply(), 1);
  EXPECT_EQ(item->Score, 8);

  // Without a record the clone remains a template: no Index and a record number of 0.
  const auto unbound = type->CloneFor(nullptr);
  EXPECT_EQ(unbound->Index(), nullptr);
  EXPECT_EQ(unbound->iRecIdOfIndex, 0);
}

// Cloning an item that is already bound copies the record it is bound to, rather than binding the
// clone to the record passed in.
TEST(Except, CloneOfABoundItemOwnsACopyOfItsRecord) {
  auto record = std::make_unique<TAnalysisIndex>();
  record->iRecordID = 5;
  record->DocType = "MTG";
  TAnalysisIndex other;
  other.iRecordID = 6;

  TExcept item;
  item.Requirement = "Release {Doc Type}";
  item.SetIndex(record.get());
  const auto clone = item.CloneFor(&other);
  ASSERT_NE(clone->Index(), nullptr);
  EXPECT_NE(clone->Index(), record.get());
  EXPECT_NE(clone->Index(), &other);
  EXPECT_EQ(clone->Index()->DocType, "MTG");
  // The number does come from the record passed in, so here the contents are those of record 5 and
  // the number is 6. With nullptr, as below, the number stays 5.
  EXPECT_EQ(clone->iRecIdOfIndex, 6);

  const auto copy = item.CloneFor(nullptr);
  // The item was bound to this very object by SetIndex, so from here on only the copies may use
  // their record.
  record.reset();  // the copies outlive the record they came from
  // Apply is 0, so Requirement is shown, with {Doc Type} filled from the copied record.
  EXPECT_EQ(copy->GetDisplayText(), "Release MTG");
  EXPECT_EQ(copy->iRecIdOfIndex, 5);

  // Assigning from an unbound item unbinds.
  TExcept unbound;
  copy->Assign(unbound);
  EXPECT_EQ(copy->Index(), nullptr);
  EXPECT_EQ(copy->GetDisplayText(), "");
}

TEST(Except, AssignKeepsTypeAndCopiesTheRest) {
  TExcept source;
  source.Description = "D";
  source.Requirement = "R";
  source.Exception = "E";
  source.SetApply(1);
  source.SetIgnore(true);
  // Comes after SetApply and SetIgnore so that neither can reset it.
  source.Position = 4;
  source.Score = 1;
  source.Color = 2;
  source.Manual = true;
  source.iRecIdOfIndex = 3;
  source.TypeUUid = kUuid;
  TExcept target;
  target.TypeUUid = "mine";
  target.Assign(source);
  EXPECT_EQ(target.TypeUUid, "mine");
  EXPECT_EQ(target.Description, "D");
  EXPECT_EQ(target.Requirement, "R");
  EXPECT_EQ(target.Exception, "E");
  EXPECT_EQ(target.Apply(), 1);
  EXPECT_TRUE(target.Ignore());
  // Holds only if copying the two flags does not clear the position afterwards.
  EXPECT_EQ(target.Position, 4);
  EXPECT_EQ(target.Score, 1);
  EXPECT_EQ(target.Color, 2);
  EXPECT_TRUE(target.Manual);
  EXPECT_EQ(target.iRecIdOfIndex, 3);
  // SetText writes to the text that Apply selects; with Apply 1 that is Exception.
  target.SetText("new");
  EXPECT_EQ(target.Exception, "new");
}

// ---- records from the core index record ----

class IndexRecordTest : public ::testing::Test {
 protected:
  // Fills the core record with raw texts as input for the conversions. Several entries are there
  // to be dropped or merged, such as names that differ only in case.
  void SetUp() override {
    index_.ID() = "57";
    index_.FiledDate() = "01/15/2005";
    index_.DocDate() = "01/10/2005";
    index_.BookType() = "OR";
    index_.BookNo() = "123";
    index_.PageNo() = "45";
    index_.ImageID() = "990";
    index_.DocType() = "MTG";
    index_.DocNo() = "2005-001";
    index_.Consideration() = "$1,250.50";
    index_.FullLegal() = "LOT 5\r\nBLOCK 12";
    for (const char* name : {"SMITH, JOHN", "smith, john"}) {
      index_.Grantors().NewItem()->Full() = name;
    }
    for (const char* name : {"DOE, JANE", "doe, jane", "ADAMS, AL"}) {
      index_.Grantees().NewItem()->Full() = name;
    }
    TRelated* related = index_.Relateds().NewItem();
    related->RBookType() = "DR";
    related->RBookNo() = "9";
    related->RPageNo() = "8";
    related->RDocType() = "DEED";
    related->RDocNo() = "2004-7";
    // A second related document, which must not show up: the R fields of the record come from the
    // first one.
    index_.Relateds().NewItem()->RDocNo() = "second";
    TLand* land = index_.Lands().NewItem();
    land->Sections() = "01NENW";
    // This text must not appear in the result either, since QUARTERS is answered from Sections.
    land->Quarters() = "ignored";
    land->Lots() = "5";
    land->Blocks() = "12";
    land->Subdivision() = "OAK PARK";
    land->PlatBookType() = "PB";
    land->AbstractNo() = "A-1";
    land->Units() = "U";
  }
  TIndex index_;
};

// Records of one load share equal land texts; each still reads exactly what it was given,
// also past the number of texts shared.
TEST_F(IndexRecordTest, LandTextsOfOneLoadAreSharedAndKeepTheirValues) {
  TLandTexts shared;
  TAnalysisIndex alone, first, second;
  alone.AssignFromIndex(index_);
  first.AssignFromIndex(index_, &shared);
  second.AssignFromIndex(index_, &shared);
  const auto subdivision = [](const TAnalysisIndex& r) {
    return r.Lands[0]->GetValue("SUBDIVISION");
  };
  for (size_t i = 0; i < TAnalysisLand::kValueCount; ++i) {
    EXPECT_TRUE(first.Lands[0]->Values[i] == alone.Lands[0]->Values[i]) << i;
    EXPECT_TRUE(second.Lands[0]->Values[i] == alone.Lands[0]->Values[i]) << i;
  }
  // Compares addresses, not characters: the same buffer proves that the two records share one
  // text. The record loaded without the store has a buffer of its own.
  EXPECT_EQ(subdivision(first).AsText().data(), subdivision(second).AsText().data());
  EXPECT_NE(subdivision(alone).AsText().data(), subdivision(first).AsText().data());

  // Lots run from LOT 0 to LOT 5999, all different, while the subdivision alternates between two
  // texts, so the store meets new and repeated texts side by side.
  std::vector<TAnalysisLand> lands(6000);
  for (size_t n = 0; n < lands.size(); ++n) {
    TLand land;
    land.Lots() = "LOT " + std::to_string(n);
    land.Subdivision() = n % 2 ? "EAST" : "WEST";
    lands[n].AssignFromLand(land, &shared);
  }
  for (size_t n = 0; n < lands.size(); ++n) {
    EXPECT_EQ(lands[n].GetValue("LOT").AsText(), "LOT " + std::to_string(n));
    EXPECT_EQ(lands[n].GetValue("SUBDIVISION").AsText(), n % 2 ? "EAST" : "WEST");
    EXPECT_EQ(lands[n].GetValue("PARCEL").Kind(), alone.Lands[0]->GetValue("PARCEL").Kind());
  }
}

TEST_F(IndexRecordTest, AssignFromIndex) {
  TAnalysisIndex record;
  record.AssignFromIndex(index_);
  EXPECT_EQ(record.iRecordID, 57);
  EXPECT_EQ(record.Date, rtl::EncodeDate(2005, 1, 15));
  EXPECT_EQ(record.InstrDate, rtl::EncodeDate(2005, 1, 10));
  EXPECT_EQ(record.BookType, "OR");
  EXPECT_EQ(record.Book, "123");
  EXPECT_EQ(record.Page, "45");
  EXPECT_EQ(record.ImageID, 990);
  EXPECT_EQ(record.DocType, "MTG");
  EXPECT_EQ(record.Doc, "2005-001");
  // The raw value counts ten-thousandths: 1250.50 times 10000 is 12505000.
  EXPECT_EQ(record.Consideration, rtl::Currency::FromRaw(12505000));
  EXPECT_EQ(record.RBookType, "DR");
  EXPECT_EQ(record.RBook, "9");
  EXPECT_EQ(record.RPage, "8");
  EXPECT_EQ(record.RDocType, "DEED");
  EXPECT_EQ(record.RDoc, "2004-7");
  EXPECT_EQ(record.Legal, "LOT 5\r\nBLOCK 12");
  // Grantors keep both spellings; grantees are sorted and keep the first of equal names.
  EXPECT_EQ(Names(record.Grantors), (std::vector<std::string>{"SMITH, JOHN", "smith, john"}));
  EXPECT_EQ(Names(record.Grantees), (std::vector<std::string>{"ADAMS, AL", "DOE, JANE"}));
  EXPECT_EQ(record.GrantorsText(), "SMITH, JOHN; smith, john");
  EXPECT_EQ(record.MissingPartiesText(), "");

  // A fatal check, because the next line dereferences the first land.
  ASSERT_EQ(record.Lands.size(), 1u);
  const TAnalysisLand& land = *record.Lands[0];
  // QUARTERS repeats the section text. PARCEL was not set and still reads as an empty text rather
  // than a value of another kind.
  const std::pair<const char*, const char*> values[] = {{"SECTION", "01NENW"},
                                                        {"QUARTERS", "01NENW"},
                                                        {"LOT", "5"},
                                                        {"BLOCK", "12"},
                                                        {"SUBDIVISION", "OAK PARK"},
                                                        {"PLAT TYPE", "PB"},
                                                        {"ABSTRACT #", "A-1"},
                                                        {"UNIT", "U"},
                                                        {"PARCEL", ""}};
  for (const auto& [name, value] : values) {
    EXPECT_EQ(land.GetValue(name).Kind(), TVarKind::Text) << name;
    EXPECT_EQ(land.GetValue(name).ToText(), value) << name;
  }
  for (std::string_view name : LandFieldNames) EXPECT_NO_THROW(land.GetValue(name));
  try {
    // Land field names are matched with their case, and an unknown name raises an error instead of
    // giving an empty value.
    land.GetValue("lot");
    FAIL() << "no error for a lower-case name";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Field lot not found in land collection.");
  }
}

TEST_F(IndexRecordTest, ConsiderationTexts) {
  struct Case {
    const char* text;
    int64_t raw;
    bool fails;
  };
  // Dollar signs and commas are dropped before the conversion. An empty text counts as 0, but
  // "$,$" is an error although nothing is left of it, so emptiness is judged on the text as given.
  const Case cases[] = {
      {"$1,250.50", 12505000, false},
      {"1250", 12500000, false},
      {"", 0, false},
      {"$,$", 0, true},
      {"N/A", 0, true},
      {"12.5.1", 0, true},
  };
  for (const Case& c : cases) {
    index_.Consideration() = c.text;
    TAnalysisIndex record;
    if (c.fails) {
      EXPECT_THROW(record.AssignFromIndex(index_), EConvertError) << c.text;
    } else {
      record.AssignFromIndex(index_);
      EXPECT_EQ(record.Consideration.raw, c.raw) << c.text;
    }
  }
}

TEST_F(IndexRecordTest, UnknownAndEmptyFields) {
  TIndex bare;
  // An ID that is not a number becomes 0 without an error, whereas the same text in Consideration
  // throws.
  bare.ID() = "N/A";
  TAnalysisIndex record;
  record.AssignFromIndex(bare);
  EXPECT_EQ(record.iRecordID, 0);
  EXPECT_EQ(record.Date, 0);
  EXPECT_EQ(record.InstrDate, 0);
  EXPECT_TRUE(record.Lands.empty());
  EXPECT_EQ(record.RDoc, "");
  EXPECT_EQ(record.DisplayColor(), kWindowTextColor);
  record.Exceptions.push_back(std::make_unique<TExcept>());
  // The second finding keeps the default 255, and the record still shows the colour of the first.
  // With no findings it falls back to the window text colour, as checked above.
  record.Exceptions.back()->Color = 0x123456;
  record.Exceptions.push_back(std::make_unique<TExcept>());
  EXPECT_EQ(record.DisplayColor(), 0x123456);
}

TEST_F(IndexRecordTest, FieldValues) {
  TAnalysisIndex record;
  record.AssignFromIndex(index_);
  // Values keep their type: dates come back as date variants and the consideration as currency,
  // not as text.
  EXPECT_EQ(record.GetFieldValue("DATE"), Variant::FromDate(rtl::EncodeDate(2005, 1, 15)));
  EXPECT_EQ(record.GetFieldValue("INSTRUMENT DATE"),
            Variant::FromDate(rtl::EncodeDate(2005, 1, 10)));
  EXPECT_EQ(record.GetFieldValue("CONSIDERATION"), Variant(rtl::Currency::FromRaw(12505000)));
  const std::pair<const char*, const char*> texts[] = {
      {"BOOK TYPE", "OR"},   {"BOOK", "123"},      {"PAGE", "45"}, {"DOC TYPE", "MTG"},
      {"DOC #", "2005-001"}, {"RBOOK TYPE", "DR"}, {"RBOOK", "9"}, {"RPAGE", "8"},
      {"RDOC TYPE", "DEED"}, {"RDOC #", "2004-7"}};
  for (const auto& [name, value] : texts) EXPECT_EQ(record.GetFieldValue(name), Variant(value));
  for (std::string_view name : IndexFieldNames) EXPECT_NO_THROW(record.GetFieldValue(name));
  // Wrong case, a land field and an empty name are refused alike, and the message repeats the name
  // as it was asked for.
  for (const char* name : {"date", "Doc #", "LOT", ""}) {
    try {
      record.GetFieldValue(name);
      FAIL() << name;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), std::string("Field ") + name + " not found in index collection.");
    }
  }
}

TEST_F(IndexRecordTest, AssignCopiesRecordButNotFindings) {
  TAnalysisIndex source;
  source.AssignFromIndex(index_);
  source.IsHidden = source.IsActivePrior = source.IsAddedByLienSearch = true;
  source.Released = source.InChain = source.IsSpecial = source.IsPrior = true;
  source.MissingParties.Add("GONE, G");
  source.AssType = 2;
  source.Buyers = "BUYER, B";
  source.Exceptions.push_back(std::make_unique<TExcept>());
  TAnalysisIndex release;
  // Releases holds plain pointers to records owned elsewhere; here the target lives on the stack.
  source.Releases.push_back(&release);

  TAnalysisIndex copy;
  copy.Assign(source);
  EXPECT_EQ(copy.iRecordID, 57);
  EXPECT_EQ(copy.Consideration, source.Consideration);
  EXPECT_EQ(copy.RDoc, "2004-7");
  EXPECT_EQ(Names(copy.Grantors), Names(source.Grantors));
  EXPECT_EQ(Names(copy.Grantees), Names(source.Grantees));
  EXPECT_EQ(Names(copy.MissingParties), std::vector<std::string>{"GONE, G"});
  EXPECT_TRUE(copy.IsHidden && copy.IsActivePrior && copy.IsAddedByLienSearch);
  EXPECT_TRUE(copy.Released && copy.InChain && copy.IsSpecial && copy.IsPrior);
  EXPECT_EQ(copy.AssType, 2);
  EXPECT_EQ(copy.Legal, source.Legal);
  // Findings, releases and buyers stay behind, so a copy starts without results even when its
  // source has them.
  EXPECT_TRUE(copy.Exceptions.empty());
  EXPECT_TRUE(copy.Releases.empty());
  EXPECT_EQ(copy.Buyers, "");
  ASSERT_EQ(copy.Lands.size(), 1u);
  EXPECT_NE(copy.Lands[0].get(), source.Lands[0].get());
  // The lands are separate objects, so a change in the source must not reach the copy. The check
  // has force only while slot 6 is the one that GetValue reads for LOT.
  source.Lands[0]->Values[6] = Variant("changed");
  EXPECT_EQ(copy.Lands[0]->GetValue("LOT").ToText(), "5");
  EXPECT_TRUE(copy.Grantees.Sorted());
  // The sorted state is copied along with the names, so a later Add still goes to its place, here
  // ahead of ADAMS, AL.
  copy.Grantees.Add("AARON, A");
  EXPECT_EQ(copy.Grantees[0], "AARON, A");
}

TEST(AnalysisIndex, RefersTo) {
  struct Case {
    const char* rDoc;
    const char* rBook;
    const char* rPage;
    const char* doc;
    const char* book;
    const char* page;
    bool refers;
  };
  // A document number that is given and equal decides at once. Otherwise book and page must both
  // be equal, and they count only if something is given: all empty is no match, but page 20 with
  // an empty book on both sides is. So X against Y still matches through 10/20.
  const Case cases[] = {
      {"D1", "", "", "D1", "", "", true},
      {"d1", "", "", "D1", "", "", false},  // exact comparison
      {"", "", "", "", "", "", false},      // nothing to compare
      {"", "10", "20", "", "10", "20", true},
      {"X", "10", "20", "Y", "10", "20", true},  // a document number mismatch falls back
      {"", "10", "21", "", "10", "20", false},
      {"", "", "20", "", "", "20", true},  // book empty on both sides, page given
  };
  // The relation has a direction: the R fields are read from the release and the plain fields from
  // the other record.
  for (const Case& c : cases) {
    TAnalysisIndex release;
    release.RDoc = c.rDoc;
    release.RBook = c.rBook;
    release.RPage = c.rPage;
    TAnalysisIndex other;
    other.Doc = c.doc;
    other.Book = c.book;
    other.Page = c.page;
    EXPECT_EQ(release.RefersTo(other), c.refers)
        << c.rDoc << "/" << c.rBook << "/" << c.rPage << " -> " << c.doc << "/" << c.book << "/"
        << c.page;
  }
}

TEST(Owners, OwnerHoldsPartiesAndDates) {
  TOwners owners;
  TOwner* owner = owners.NewItem();
  EXPECT_EQ(owner->Owner(), &owners);
  owner->Parties().NewItem()->Full() = "SMITH, JOHN";
  owner->FromDate = "01/02/2003";
  EXPECT_EQ(owner->Parties().Count(), 1);
  EXPECT_EQ(owners.ElementName(), std::string("OWNERS"));
  // An owner reports no fields of its own, which is why its parties and FromDate do not appear in
  // the XML below.
  EXPECT_EQ(owner->FieldHigh(), -1);

  // Their text (an element per owner, nothing more) is streamed as the tree has it.
  owners.NewItem();
  auto doc = xml::TDocument::CreateForOutput("Body");
  owners.WriteXML(doc->Root());
  const std::string text = owners.ToXMLString();
  // Two ways of writing, directly to text and through a document tree, have to give the same
  // characters.
  EXPECT_EQ(text, XMLDocToString(*doc));
  // Reads the text just written, then a hand-made one with an attribute, a child element, a
  // comment and a self-closing owner. Both hold two owners, and the streaming reader has to skip
  // the extras just as the tree reader does.
  for (const std::string& read : {text, std::string("<Body><OWNERS><OWNER x=\"1\"><Name/></OWNER>"
                                                    "<!-- c --><OWNER/></OWNERS></Body>")}) {
    TOwners streamed;
    streamed.FromXMLString(read);
    TOwners tree;
    tree.ReadXML(ParseXMLString(read)->Root());
    EXPECT_EQ(streamed.Count(), 2);
    EXPECT_EQ(streamed.ToXMLString(), tree.ToXMLString());
  }
}

}  // namespace
}  // namespace corvinel
