/*
 * Defines the field tables of the index records and their sub-records, and the work done on top of
 * them: completing party names, numbering fields as flat columns, merging result lists and
 * grouping related documents. An index record holds its own texts plus six sub-lists, and a column
 * map lays all of these out as one run of column numbers, from which the column methods find the
 * list and field to read. TIndex and TVIndex share that code and differ in the map they supply,
 * because their land tables differ in length. TIndexes works on whole lists: Merge leaves a mark
 * in the Changed field, and RelatedChains returns a root number per record.
 */
#include "core/Index.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/Conversions.h"
#include "core/NickNames.h"
#include "core/Sections.h"
#include "platform/rtl/StringList.h"
#include "platform/text/Text.h"

namespace corvinel {

namespace {

// Separates the texts of successive sub-records when a column of a sub-list is returned as one
// string.
constexpr const char* kCRLF = "\r\n";

}  // namespace

// ---- field tables ----

const TDataFieldDef TRelated::kFields[5] = {
    {0, "RBookType", "sBookType", "RBook Type", dftString},
    {1, "RBookNo", "sBookNo", "RBook #", dftNumberText},
    {2, "RPageNo", "sPageNo", "RPage #", dftNumberText},
    {3, "RDocType", "sInstrumentType", "RInstr Type", dftString},
    {4, "RDocNo", "sDocNo", "RDoc #", dftNumberText},
};

// Last stands first because the list sort compares fields in table order, and TParties::Describe
// needs equal last names side by side. Full and SoundexMatch have no database column.
const TDataFieldDef TParty::kFields[5] = {
    {0, "Last", "sNameLast", "", dftString},     {1, "First", "sNameFirst", "", dftString},
    {2, "Middle", "sNameMiddle", "", dftString}, {3, "Full", "", "Grantor", dftUntyped},
    {4, "SoundexMatch", "", "", dftUntyped},
};

// TLand and TVLand share these 24 entries at the same positions, so field numbers and accessors
// written for TLand hold for a TVLand too. An entry added here also moves the replat fields that
// follow it and the columns after the land range.
#define CVL_LAND_FIELDS                                                                            \
  {0, "Arbs", "", "Arb", dftNumberText}, {1, "Units", "", "Unit", dftNumberText},                  \
      {2, "Lots", "", "Lot", dftNumberText}, {3, "Blocks", "", "Block", dftNumberText},            \
      {4, "Action", "tiAction", "", dftSmallInt}, {5, "PlatDate", "dtRecDate", "", dftDate},       \
      {6, "LandType", "tiLandType", "", dftSmallInt},                                              \
      {7, "Addition", "sAddition", "Addition", dftString},                                         \
      {8, "Subdivision", "sSubdivision", "Subdivision", dftString},                                \
      {9, "PlatBookType", "sBookType", "Plat Type", dftString},                                    \
      {10, "PlatBookNo", "sBookNo", "Plat Book", dftString},                                       \
      {11, "PlatPageNo", "sPageNo", "Plat Page", dftString},                                       \
      {12, "AbstractNo", "sAbstractNo", "Abstract #", dftString},                                  \
      {13, "AbstractName", "sAbstractName", "Abstract Name", dftString},                           \
      {14, "PID", "sPID", "PID", dftString},                                                       \
      {15, "LandComment", "szComment", "Land Comment", dftString},                                 \
      {16, "Township", "sTownship", "Township", dftSmallInt},                                      \
      {17, "Range", "sRange", "Range", dftSmallInt},                                               \
      {18, "PreviousArb", "sPreviousArb", "Previous Arb", dftString},                              \
      {19, "Parcel", "sParcel", "Parcel", dftString},                                              \
      {20, "PreviousParcel", "sPreviousParcel", "Previous Parcel", dftString},                     \
      {21, "Sections", "", "Section", dftNumberText}, {22, "LandID", "iLandID", "", dftInteger}, { \
    23, "Quarters", "szQuarters", "Quarters", dftString                                            \
  }

const TDataFieldDef TLand::kFields[24] = {CVL_LAND_FIELDS};

const TDataFieldDef TVLand::kFields[28] = {
    CVL_LAND_FIELDS,
    {24, "ReplatArbs", "szReplatArbs", "ReplatArbs", dftString},
    {25, "ReplatUnits", "szReplatUnits", "ReplatUnits", dftString},
    // The plant carries no column of its own for replat lots.
    {26, "ReplatLots", "szReplatUnits", "ReplatLots", dftString},
    {27, "ReplatBlocks", "szReplatBlocks", "ReplatBlocks", dftString},
};

#undef CVL_LAND_FIELDS

const TDataFieldDef TAddress::kFields[12] = {
    {0, "Addressee", "sAddressee", "P Addressee", dftString},
    {1, "StreetNo", "sStreetNumber", "P Street #", dftString},
    {2, "StreetDir", "sStreetDirection", "P Street Dir", dftString},
    {3, "StreetName", "sStreetName", "P Street Name", dftString},
    {4, "StreetType", "sStreetType", "P Street Type", dftString},
    {5, "UnitNo", "sUnitNumber", "P Unit #", dftString},
    {6, "UnitType", "sUnitType", "P Unit Type", dftString},
    {7, "City", "sCity", "P City", dftString},
    {8, "State", "sState", "P State", dftString},
    {9, "Zip", "sZip", "P Zip", dftString},
    {10, "PropAddress", "", "Property Address", dftString},
    {11, "RetAddress", "", "Return Address", dftString},
};

const TDataFieldDef TUserField::kFields[5] = {
    {0, "sUserField1", "sField1", "sField1", dftString},
    {1, "sUserField2", "sField2", "sField2", dftString},
    {2, "sUserField3", "sField3", "sField3", dftString},
    {3, "sUserField4", "sField4", "sField4", dftString},
    {4, "sUserField5", "sField5", "sField5", dftString},
};

// An entry's position is both the field number and, since this range comes first in the column
// map, the flat column number 0 to 24. Inserting an entry in the middle shifts every later field
// and column, including those of the sub-lists.
const TDataFieldDef TIndexRecord::kFields[25] = {
    {0, "ID", "iRecordID", "iRecordID", dftInteger},
    {1, "DocNo", "sDocumentNo", "Doc #", dftNumberText},
    {2, "BookType", "sBookType", "Book Type", dftString},
    {3, "BookNo", "sBookNo", "Book #", dftNumberText},
    {4, "PageNo", "sPageNo", "Page #", dftNumberText},
    {5, "FiledDate", "dtFiledDate", "Filed Date", dftDate},
    {6, "FiledTime", "dtFiledTime", "Filed Time", dftTime},
    {7, "DocDate", "dtInstrumentDate", "Instr Date", dftDate},
    {8, "DocType", "sInstrumentType", "Instr Type", dftString},
    {9, "Consideration", "mnyConsideration", "Consideration", dftMoney},
    {10, "Comment", "szComment", "Comment", dftMemo},
    {11, "MarketSource", "sMarketSource", "Market Source", dftString},
    {12, "CaseNo", "sCaseNo", "Case #", dftString},
    {13, "UCCNo", "sUCCNo", "UCC #", dftString},
    {14, "FilmNo", "sFilmNo", "Film #", dftString},
    {15, "LoanNo", "sLoanNumber", "Loan #", dftString},
    {16, "RecordType", "tiRecordType", "tiRecordType", dftSmallInt},
    {17, "ImageID", "ImageID", "ImageID", dftInteger},
    {18, "Status", "iStatus", "iStatus", dftSmallInt},
    {19, "Company", "sCompany", "Company", dftString},
    {20, "OrderOfCourt", "sOrderOfCourt", "", dftString},
    {21, "Pages", "iPages", "Pages", dftUntyped},
    {22, "Changed", "", "", dftString},
    {23, "FullLegal", "", "Legal", dftMemo},
    {24, "iFlags", "iFlags", "iFlags", dftInteger},
};

// ---- small records ----

// Each class's fields fit the room it gives them.
static_assert(std::size(TRelated::kFields) <= 5 && std::size(TParty::kFields) <= 5 &&
              std::size(TLand::kFields) <= 28 && std::size(TVLand::kFields) <= 28 &&
              std::size(TAddress::kFields) <= 12 && std::size(TUserField::kFields) <= 5 &&
              std::size(TIndexRecord::kFields) <= 25);

// Passing fieldRoom_ keeps the texts inside the record instead of in a heap block; the other
// record classes here do the same. The assertion above fails to compile when a table outgrows its
// room.
TRelated::TRelated(TObject* owner) : TDataObject(owner, kFields, fieldRoom_) {}

TParty::TParty(TObject* owner) : TDataObject(owner, kFields, fieldRoom_) {}

// Runs after all fields are read, so Normalize sees the complete set whichever of Full or the name
// parts the element carried.
void TParty::ReadCompleted() { Normalize(); }

// Fills whichever form of the name is missing: Full from the parts, or the parts from Full. When
// both Last and Full have text, or both are empty, nothing changes, so a second call does no harm.
// Last "Smith", First "John", Middle "A" give Full "Smith, John A".
void TParty::Normalize() {
  if (Full().empty() && !Last().empty()) {
    std::string full = Last();
    if (!First().empty()) {
      full += ", " + First();
      // The middle name only ever follows a first name.
      if (!Middle().empty()) full += " " + Middle();
    }
    Full() = std::move(full);
  } else if (Last().empty() && !Full().empty()) {
    // The reverse direction: "Smith, John Allen Lee" splits at the comma into Last "Smith" and the
    // rest, and the rest splits at its first blank into First "John" and Middle "Allen Lee".
    const std::string full = Full();
    const size_t comma = full.find(',');
    // Without a comma there is nothing to tell the parts apart, so the whole text becomes Last,
    // and First and Middle stay as they are.
    if (comma == std::string::npos) {
      Last() = full;
      return;
    }
    Last() = text::Trim(std::string_view(full).substr(0, comma));
    std::string first = text::Trim(std::string_view(full).substr(comma + 1));
    const size_t blank = first.find(' ');
    if (blank != std::string::npos) {
      // Middle has to be taken before the next statement cuts the text down to its first word.
      Middle() = text::Trim(std::string_view(first).substr(blank + 1));
      first = text::Trim(std::string_view(first).substr(0, blank));
    }
    First() = std::move(first);
  }
}

// Builds one line of text for all parties. It sorts the list itself, so the order of the items is
// changed for the caller as well. Smith, John A; Smith, Mary; and Jones, Bob sort to Jones first
// and are joined as "Jones, Bob + Smith, John A & Mary" before ProperCase is applied.
std::string TParties::Describe() {
  Sort();
  std::string result;
  for (int i = 0; i < Count(); ++i) {
    TParty* party = Items(i);
    // Comparing with the previous item is enough because the sort has put equal last names next to
    // each other. A new last name starts a " +" group with the full name; a repeated one adds just
    // the first and middle names.
    if (i == 0 || party->Last() != Items(i - 1)->Last()) {
      result = JoinPairs(result, " +", {{" ", party->Full()}});
    } else {
      const std::string firstMiddle = text::Trim(party->First() + " " + party->Middle());
      // JoinPairs drops a pair with an empty value, so a party with neither first nor middle name
      // adds no dangling "&".
      result = JoinPairs(result, " &", {{" ", firstMiddle}});
    }
    if (UseNickNames) {
      std::unique_ptr<rtl::TStringList> variants = GlobalNickNames().Variants(party->First());
      // The pointer is tested in the loop condition, so a null result simply adds no variants. The
      // list is freed at the end of each pass by its unique_ptr.
      for (int v = 0; variants && v < variants->Count(); ++v) {
        const std::string name = text::Trim(variants->Strings(v));
        result = JoinPairs(result, " &", {{" ", name}});
      }
    }
  }
  return ProperCase(result, true);
}

TLand::TLand(TObject* owner) : TDataObject(owner, kFields, fieldRoom_) {}
// Lets TVLand hand over its own 28-entry table while using the same room. TLand's own table fills
// 24 of those texts.
TLand::TLand(TObject* owner, TFieldTable table) : TDataObject(owner, table, fieldRoom_) {}

void TLand::FormatSections(const TSectionMasks& masks) { Sections() = FormatSectionsText(masks); }

void TLand::ParseSections(TSectionMasks& masks) const { ParseSectionsText(Sections(), masks); }

TVLand::TVLand(TObject* owner) : TLand(owner, kFields) {}

TAddress::TAddress(TObject* owner) : TDataObject(owner, kFields, fieldRoom_) {}

// Joins the parts that have text with single blanks and puts "#" before the unit number: 12, N,
// Main, St, Apt and 4 give "12 N Main St Apt #4". Empty parts leave no double blank.
std::string TAddress::StreetLine() const {
  return JoinPairs("", " ",
                   {{"", StreetNo()},
                    {"", StreetDir()},
                    {"", StreetName()},
                    {"", StreetType()},
                    {"", UnitType()},
                    {"#", UnitNo()}});
}

TUserField::TUserField(TObject* owner) : TDataObject(owner, kFields, fieldRoom_) {}

// ---- flat columns ----

namespace {

// These values index the arrays in TIndexColumnMap and select the list in TIndexRecord::SubList,
// so the three must be kept in the same order. kRangeCount is the array size and has to stay last.
enum TSubListKind {
  kOwn = 0,
  kRelatedList = 1,
  kGrantorList = 2,
  kGranteeList = 3,
  kLandList = 4,
  kAddressList = 5,
  kUserFieldList = 6,
  kRangeCount = 7,
};

// Table is a view of a static field table, not a copy. First is the column number of that table's
// entry 0.
struct TColumnRange {
  const char* Section;  // without the "."
  int First;
  TFieldTable Table;
};

}  // namespace

// The column ranges of one index record class, in column order.
class TIndexColumnMap {
 public:
  // Lays the ranges end to end, each starting where the previous one stops. With TLand's 24 fields
  // the starts are 0, 25, 30, 35, 40, 64 and 76, and the last column is 80; with TVLand's 28 the
  // last two starts become 68 and 80, and the last column is 84.
  explicit TIndexColumnMap(TFieldTable landTable) {
    const TFieldTable tables[kRangeCount] = {
        TIndexRecord::kFields, TRelated::kFields,  TParty::kFields, TParty::kFields, landTable,
        TAddress::kFields,     TUserField::kFields};
    const char* sections[kRangeCount] = {"Index", "Related", "Grantor",  "Grantee",
                                         "Land",  "Address", "UserField"};
    int first = 0;
    for (int k = 0; k < kRangeCount; ++k) {
      ranges_[k] = {sections[k], first, tables[k]};
      first += static_cast<int>(tables[k].size());
    }
    high_ = first - 1;
  }

  int High() const { return high_; }

  // The range kind of a column, -1 outside 0..High.
  int KindOf(int column) const {
    // The range check comes first because the scan below would otherwise put a column past the end
    // into the last range.
    if (column < 0 || column > high_) return -1;
    // Scanning from the last range down, the first start not above the column is the right one:
    // column 42 is below 76 and 64 but not below 40, so it is a land column.
    for (int k = kRangeCount - 1; k >= 0; --k) {
      if (column >= ranges_[k].First) return k;
    }
    return -1;
  }
  // The kind is not checked here; callers must have ruled out the -1 that KindOf can return.
  const TColumnRange& Range(int kind) const { return ranges_[kind]; }

  // Turns "Section.Field" into a column number, or -1 when either part is unknown. A name without
  // a section means the record's own fields. "Land.Lots" finds the range starting at 40 and entry
  // 2, hence 42. The comparison is exact, including case.
  int IndexOf(std::string_view name) const {
    std::string_view section;
    std::string_view field = name;
    const size_t dot = name.find('.');
    if (dot != std::string_view::npos) {
      section = name.substr(0, dot);
      field = name.substr(dot + 1);
    }
    int kind = -1;
    if (section.empty()) {
      kind = kOwn;
    } else {
      for (int k = 0; k < kRangeCount; ++k) {
        if (section == ranges_[k].Section) kind = k;
      }
    }
    if (kind < 0) return -1;
    const TColumnRange& range = ranges_[kind];
    for (size_t i = 0; i < range.Table.size(); ++i) {
      if (field == range.Table[i].Name) return range.First + static_cast<int>(i);
    }
    return -1;
  }

  // The definition's Index is the field's position in its own table, not the column number: column
  // 42 returns Index 2. Out of range, the empty definition with Index -1 comes back.
  TDataFieldDef Def(int column) const {
    const int kind = KindOf(column);
    if (kind < 0) return TDataFieldDef{};
    return ranges_[kind].Table[static_cast<size_t>(column - ranges_[kind].First)];
  }

  // The inverse of IndexOf, with the section always written out: column 1 gives "Index.DocNo".
  std::string Name(int column) const {
    const int kind = KindOf(column);
    if (kind < 0) return {};
    return std::string(ranges_[kind].Section) + "." + Def(column).Name;
  }

 private:
  TColumnRange ranges_[kRangeCount];
  int high_ = -1;
};

namespace {

// Built on the first call and shared from then on; the language makes that initialization safe
// between threads. The map is const, so later readers need no lock.
const TIndexColumnMap& IndexColumns() {
  static const TIndexColumnMap map(TLand::kFields);
  return map;
}

const TIndexColumnMap& VIndexColumns() {
  static const TIndexColumnMap map(TVLand::kFields);
  return map;
}

}  // namespace

// ---- TIndexRecord ----

namespace {
// The legal descriptions are a TLands or a TVLands by the record's class.
TDataObjectList* LandListOf(const TDataObject& record) {
  // The cast is unchecked, so this entry may stand only in the child table of TIndexRecord and its
  // subclasses. The const_cast is needed because the table's List function takes a const composite
  // yet returns a changeable list.
  return &const_cast<TIndexRecord&>(static_cast<const TIndexRecord&>(record)).LandList();
}
}  // namespace

// The order here is the order of the child elements in the XML, which differs from the column
// order, where the related documents come first.
const TChildDef TIndexRecord::kChildren[6] = {
    Child<&TIndexRecord::grantors_>(),
    Child<&TIndexRecord::grantees_>(),
    {.List = &LandListOf},
    Child<&TIndexRecord::addresses_>(),
    Child<&TIndexRecord::userFields_>(),
    Child<&TIndexRecord::relateds_>(),
};

TIndexRecord::TIndexRecord(TObject* owner) : TDataObject(owner, kFields, fieldRoom_) {}

TIndexRecord::~TIndexRecord() = default;

// Selected is a plain member outside the field table, so the framework's copy misses it. A source
// of another record class leaves it unchanged.
void TIndexRecord::Assign(const TDataObject& source) {
  TDataObject::Assign(source);
  if (const auto* other = dynamic_cast<const TIndexRecord*>(&source)) Selected = other->Selected;
}

// Compares the record's own fields and no sub-lists. It is not symmetric: this record's mark
// counts as empty while the other's is compared as it stands, so the stored record must be the one
// the method is called on.
bool TIndexRecord::Equals(const TDataObject& other) const {
  const int high = MinInt(FieldHigh(), other.FieldHigh());
  static const std::string kEmpty;
  for (int i = 0; i <= high; ++i) {
    // A merge marks the stored record; the mark must not make it differ from a fresh copy.
    const std::string& own = i == kChangedField ? kEmpty : GetField(i);
    if (own != other.GetField(i)) return false;
  }
  return true;
}

// Selected travels as an extra attribute because the framework writes just the table's fields.
void TIndexRecord::WriteAttributes(TXMLAttributeSink& attributes) const {
  attributes.Set("Selected", BoolToText(Selected));
}

void TIndexRecord::ReadAttributes(const TXMLAttributeSource& attributes) {
  Selected = TextToBool(attributes.Value("Selected"));
}

// The length of the longest sub-list, that is, how many rows are needed to show the lists side by
// side; 0 when all are empty.
int TIndexRecord::SubRowCount() const {
  return std::max({grantors_.Count(), grantees_.Count(), LandList().Count(), relateds_.Count(),
                   addresses_.Count(), userFields_.Count()});
}

// Maps a range kind to its list. The record's own range has no list and gives null, so callers
// handle kOwn first.
const TDataObjectList* TIndexRecord::SubList(int kind) const {
  switch (kind) {
    case kRelatedList: return &relateds_;
    case kGrantorList: return &grantors_;
    case kGranteeList: return &grantees_;
    case kLandList: return &LandList();
    case kAddressList: return &addresses_;
    case kUserFieldList: return &userFields_;
    default: return nullptr;
  }
}

int TIndexRecord::ColumnHigh() const { return Columns().High(); }

int TIndexRecord::ColumnIndex(std::string_view qualifiedName) const {
  return Columns().IndexOf(qualifiedName);
}

std::string TIndexRecord::ColumnName(int column) const { return Columns().Name(column); }

TDataFieldDef TIndexRecord::ColumnDef(int column) const { return Columns().Def(column); }

// Text of a flat column. A sub-list column returns one line per sub-record: two grantors make
// column 30 "Smith\r\nJones". Columns out of range return an empty text.
std::string TIndexRecord::ColumnText(int column) const {
  const int kind = Columns().KindOf(column);
  if (kind < 0) return {};
  if (kind == kOwn) return GetField(column);
  const int field = column - Columns().Range(kind).First;
  const TDataObjectList& list = *SubList(kind);
  std::string result;
  for (int i = 0; i < list.Count(); ++i) {
    // The break is added even around empty texts, so line n belongs to sub-record n in every
    // column of the same list.
    if (i > 0) result += kCRLF;
    result += list.Items(i)->GetField(field);
  }
  return result;
}

// Same path as ColumnText but with sortable texts, so dates and numbers within sub-lists order by
// value instead of by their written form.
std::string TIndexRecord::ColumnSortKey(int column) const {
  const int kind = Columns().KindOf(column);
  if (kind < 0) return {};
  if (kind == kOwn) return SortKey(column);
  const int field = column - Columns().Range(kind).First;
  const TDataObjectList& list = *SubList(kind);
  std::string result;
  for (int i = 0; i < list.Count(); ++i) {
    if (i > 0) result += kCRLF;
    result += list.Items(i)->SortKey(field);
  }
  return result;
}

// ---- TIndex, TVIndex ----

TIndex::TIndex(TObject* owner) : TIndexRecord(owner) {}
TIndex::~TIndex() = default;
// Supplies the map through which the inherited column methods resolve their numbers.
const TIndexColumnMap& TIndex::Columns() const { return IndexColumns(); }
int TIndex::ColumnHigh() { return IndexColumns().High(); }
int TIndex::ColumnIndex(std::string_view name) { return IndexColumns().IndexOf(name); }
std::string TIndex::ColumnName(int column) { return IndexColumns().Name(column); }
TDataFieldDef TIndex::ColumnDef(int column) { return IndexColumns().Def(column); }

TVIndex::TVIndex(TObject* owner) : TIndexRecord(owner) {}
TVIndex::~TVIndex() = default;
// With the four replat fields, address and user field columns lie four higher than in a TIndex, so
// a column number must not be carried from one class to the other; the qualified name can be.
const TIndexColumnMap& TVIndex::Columns() const { return VIndexColumns(); }
int TVIndex::ColumnHigh() { return VIndexColumns().High(); }
int TVIndex::ColumnIndex(std::string_view name) { return VIndexColumns().IndexOf(name); }
std::string TVIndex::ColumnName(int column) { return VIndexColumns().Name(column); }
TDataFieldDef TVIndex::ColumnDef(int column) { return VIndexColumns().Def(column); }

// ---- TIndexes ----

namespace {

// The land fields a merge compares without their surrounding blanks (not Action, PlatDate,
// LandType, LandID).
constexpr int kTrimmedLandFields[] = {0,  1,  2,  3,  7,  8,  9,  10, 11, 12,
                                      13, 14, 15, 16, 17, 18, 19, 20, 21, 23};

// Changes the lands in place, which is why SameAsStored passes it copies.
void TrimLands(TLands& lands) {
  for (int i = 0; i < lands.Count(); ++i) {
    TLand* land = lands.Items(i);
    for (int f : kTrimmedLandFields) land->SetField(f, text::Trim(land->GetField(f)));
  }
}

// Tells whether a fresh record brings nothing new compared with the stored one. Blanks around land
// texts and the order of the lands do not count; the other sub-lists are compared as they stand.
bool SameAsStored(const TIndex& stored, const TIndex& fresh) {
  // Only the lands are compared trimmed and sorted: copy just them, not the whole records.
  TLands freshLands;
  freshLands.Assign(fresh.Lands());
  TLands storedLands;
  storedLands.Assign(stored.Lands());
  // Pads the stored copy with empty lands up to the fresh count, so that blank extra lands in the
  // fresh record do not count as a change. The padding belongs to the local list and is freed with
  // it.
  for (int j = 0; j < freshLands.Count(); ++j) {
    if (storedLands.Count() < j + 1) storedLands.NewItem();
  }
  // Trimming must precede sorting, since the sort keys are made from the field texts and stray
  // blanks could order equal lands differently.
  TrimLands(freshLands);
  TrimLands(storedLands);
  freshLands.Sort();
  storedLands.Sort();
  // The stored record is the receiver because Equals ignores the receiver's mark only.
  return stored.Equals(fresh) && stored.Grantors().Equals(fresh.Grantors()) &&
         stored.Grantees().Equals(fresh.Grantees()) && storedLands.Equals(freshLands) &&
         stored.Relateds().Equals(fresh.Relateds()) &&
         stored.Addresses().Equals(fresh.Addresses()) &&
         stored.UserFields().Equals(fresh.UserFields());
}

}  // namespace

// Brings this list up to date with a fresh result, matching records by ID. Every record starts as
// "Deleted"; a match clears the mark or turns it into "Changed", and what is never matched keeps
// it and stays in the list. The return value reports additions and changes, not records left as
// "Deleted".
bool TIndexes::Merge(TIndexes& fresh) {
  for (int i = 0; i < Count(); ++i) Items(i)->Changed() = "Deleted";
  bool result = false;
  for (int n = 0; n < fresh.Count(); ++n) {
    TIndex* record = fresh.Items(n);
    TIndex* stored = nullptr;
    // The search stops at the first record with that ID.
    for (int e = 0; e < Count() && !stored; ++e) {
      if (Items(e)->ID() == record->ID()) stored = Items(e);
    }
    if (stored) {
      if (SameAsStored(*stored, *record)) {
        stored->Changed().clear();
      } else {
        // Assign copies Selected and the fresh mark along with the data, so the selection is saved
        // before it and the mark is set after it.
        const bool selected = stored->Selected;
        stored->Assign(*record);
        stored->Selected = selected;
        stored->Changed() = "Changed";
        result = true;
      }
    } else {
      // Moved in: this list owns it from now on; fresh keeps a mere reference.
      record->Changed() = "Added";
      // The owner decides which list frees the record. Without this change, fresh would free it on
      // destruction while this list still points to it.
      record->SetOwner(this);
      Add(record);
      result = true;
    }
  }
  return result;
}

// Returns, for each record, the number of the record at the root of its chain; records with the
// same root belong together. Only mode 1 follows the related documents; in other modes every
// record is its own root. An empty list gives an empty result.
std::unique_ptr<TIntList> TIndexes::RelatedChains(uint8_t mode) const {
  auto result = std::make_unique<TIntList>();
  const int count = Count();
  std::vector<int> parent(static_cast<size_t>(count));
  // A record that is its own parent is a root; the links found below overwrite this.
  for (int i = 0; i < count; ++i) parent[static_cast<size_t>(i)] = i;
  if (mode == 1) {
    // The first record by document number and by book and page, so that a large result links
    // its chains without comparing every record with every other.
    // Keyed by views of the records' own texts: no copy of each number for the walk.
    std::unordered_map<std::string_view, int> byDoc;
    using TBookPage = std::pair<std::string_view, std::string_view>;
    // Mixing the book's hash in with shifts makes the result depend on which text is the book and
    // which the page. Collisions cost time only, as the map still compares the full pair.
    const auto hashBookPage = [](const TBookPage& key) {
      const size_t book = std::hash<std::string_view>{}(key.first);
      return book ^ (std::hash<std::string_view>{}(key.second) + 0x9e3779b97f4a7c15ULL +
                     (book << 6) + (book >> 2));
    };
    // Hashed, not ordered: a tree of a large result costs a cache miss per level on each look-up.
    std::unordered_map<TBookPage, int, decltype(hashBookPage)> byBook(static_cast<size_t>(count),
                                                                      hashBookPage);
    byDoc.reserve(static_cast<size_t>(count));
    // emplace keeps an existing entry, so with duplicate numbers the lowest record number stays.
    // The keys view the records' texts, which must not change while the maps are in use.
    for (int k = 0; k < count; ++k) {
      const TIndex* other = Items(k);
      if (!other->DocNo().empty()) byDoc.emplace(other->DocNo(), k);
      // Records with neither book nor page are left out; otherwise a related entry without them
      // would link to the first such record.
      if (!other->PageNo().empty() || !other->BookNo().empty())
        byBook.emplace(
            std::make_pair(std::string_view(other->BookNo()), std::string_view(other->PageNo())),
            k);
    }
    for (int i = 0; i < count; ++i) {
      const TIndex* record = Items(i);
      // The first related document found in the list decides the parent, and later ones are not
      // looked at.
      for (int r = 0; r < record->Relateds().Count(); ++r) {
        const TRelated* related = record->Relateds().Items(r);
        int found = -1;
        if (const auto doc = byDoc.find(related->RDocNo()); doc != byDoc.end()) found = doc->second;
        // When the document number and the book and page lead to different records, the lower
        // number wins: matches at 7 and 3 give 3.
        if (const auto book = byBook.find(std::make_pair(std::string_view(related->RBookNo()),
                                                         std::string_view(related->RPageNo())));
            book != byBook.end() && (found < 0 || book->second < found))
          found = book->second;
        if (found >= 0) {
          parent[static_cast<size_t>(i)] = found;
          break;
        }
      }
    }
  }

  // Follow every record to the root of its chain. Links may form a cycle (two documents naming
  // each other); the walk then stops on the cycle and takes its lowest record number as root,
  // which every record leading into that cycle shares.
  std::vector<int> rootOf(static_cast<size_t>(count), -1);
  // Holds the start of the walk that last visited a node. Since each walk has its own number, the
  // marks need no clearing between walks.
  std::vector<int> seenAt(static_cast<size_t>(count), -1);
  std::vector<int> path;  // one buffer for every walk
  for (int i = 0; i < count; ++i) {
    path.clear();
    int node = i;
    int root = -1;
    while (true) {
      // Joining a chain resolved earlier ends the walk at once, so each record enters a path just
      // once and the total work grows linearly with the list.
      if (rootOf[static_cast<size_t>(node)] >= 0) {
        root = rootOf[static_cast<size_t>(node)];
        break;
      }
      if (seenAt[static_cast<size_t>(node)] == i) {
        // node lies on a cycle: the cycle is the tail of path from node's first visit.
        const auto start = std::find(path.begin(), path.end(), node);
        // With parents 1, 2, 1 the walk from record 0 gives the path 0, 1, 2 and returns to 1. The
        // cycle is 1, 2, so the root is 1 for all three; record 0 merely leads in and is not
        // considered, though its number is lower.
        root = *std::min_element(start, path.end());
        break;
      }
      seenAt[static_cast<size_t>(node)] = i;
      path.push_back(node);
      const int next = parent[static_cast<size_t>(node)];
      if (next == node) {
        root = node;
        break;
      }
      node = next;
    }
    // Everything on the path shares the root, including records a later walk would start from.
    for (int p : path) rootOf[static_cast<size_t>(p)] = root;
  }
  for (int i = 0; i < count; ++i) result->Add(rootOf[static_cast<size_t>(i)]);
  return result;
}

}  // namespace corvinel
