#pragma once
// Index records: one recorded document of a county plant with its parties, legal descriptions,
// related documents, addresses and user fields, and the lists of them that searches return.
//
// The results grid sees an index record through a flat view of numbered columns: a column is one
// field of the record, or one field of every item of a sub-list (joined with CR LF). Layouts name
// columns by qualified names ("Index.DocNo", "Land.Lots"); the numbers are fixed per class.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/DataObject.h"

namespace corvinel {

class TIntList;
struct TSectionMasks;

// ---- list element names ----
inline constexpr char kRelatedsElement[] = "Relateds";
inline constexpr char kPartiesElement[] = "Parties";
inline constexpr char kGrantorsElement[] = "PartyFirst";
inline constexpr char kGranteesElement[] = "PartySecond";
inline constexpr char kNameVariationsElement[] = "NameVariations";
inline constexpr char kPhoneBookNamesElement[] = "PhonebookNames";
inline constexpr char kLandsElement[] = "Legals";
inline constexpr char kDuplicateLandsElement[] = "DuplicateLands";
inline constexpr char kAddressesElement[] = "Addresses";
inline constexpr char kUserFieldsElement[] = "UserFields";
inline constexpr char kIndexesElement[] = "Indexes";

// A reference from an index record to a related document.
class TRelated : private TFieldRoom<5>, public TDataObject {
 public:
  static constexpr const char* kElementName = "Related";
  static const TDataFieldDef kFields[5];
  explicit TRelated(TObject* owner = nullptr);
  const char* ElementName() const override { return kElementName; }
  CVL_STREAMS_XML

  CVL_FIELD(RBookType, 0)
  CVL_FIELD(RBookNo, 1)
  CVL_FIELD(RPageNo, 2)
  CVL_FIELD(RDocType, 3)
  CVL_FIELD(RDocNo, 4)
};

class TRelateds : public TDataObjectListOf<TRelated, kRelatedsElement> {};

// One party name.
class TParty : private TFieldRoom<5>, public TDataObject {
 public:
  static constexpr const char* kElementName = "Name";
  static const TDataFieldDef kFields[5];
  explicit TParty(TObject* owner = nullptr);
  const char* ElementName() const override { return kElementName; }
  CVL_STREAMS_XML

  // Completes Full from Last/First/Middle, or Last/First/Middle from Full ("LAST, FIRST MIDDLE").
  void Normalize();

  CVL_FIELD(Last, 0)
  CVL_FIELD(First, 1)
  CVL_FIELD(Middle, 2)
  CVL_FIELD(Full, 3)
  CVL_FIELD(SoundexMatch, 4)

 protected:
  // A read name is completed (Normalize).
  void ReadCompleted() override;
};

// A list of party names; the grantor, grantee and name-variation lists differ only in their
// element names.
class TParties : public TDataObjectListOf<TParty, kPartiesElement> {
 public:
  // Describe also names the nickname variants of each first name.
  bool UseNickNames = false;

  // One text naming every party ("Jones, Bob + Smith, John A & Mary"); sorts the list in place.
  std::string Describe();
};

class TGrantors : public TParties {
 public:
  const char* ElementName() const override { return kGrantorsElement; }
};
class TGrantees : public TParties {
 public:
  const char* ElementName() const override { return kGranteesElement; }
};
class TNameVariations : public TParties {
 public:
  const char* ElementName() const override { return kNameVariationsElement; }
};
class TPhoneBookNames : public TParties {
 public:
  const char* ElementName() const override { return kPhoneBookNamesElement; }
};

// One legal description. Sections holds the compact section text (core/Sections.h). Its room
// holds TVLand's fields too.
class TLand : private TFieldRoom<28>, public TDataObject {
 public:
  static constexpr const char* kElementName = "Legal";
  static const TDataFieldDef kFields[24];
  explicit TLand(TObject* owner = nullptr);
  const char* ElementName() const override { return kElementName; }
  CVL_STREAMS_XML

  // Sections := the compact text of masks.
  void FormatSections(const TSectionMasks& masks);
  // Clears masks and reads Sections into them.
  void ParseSections(TSectionMasks& masks) const;

  CVL_FIELD(Arbs, 0)
  CVL_FIELD(Units, 1)
  CVL_FIELD(Lots, 2)
  CVL_FIELD(Blocks, 3)
  CVL_FIELD(Action, 4)
  CVL_FIELD(PlatDate, 5)
  CVL_FIELD(LandType, 6)
  CVL_FIELD(Addition, 7)
  CVL_FIELD(Subdivision, 8)
  CVL_FIELD(PlatBookType, 9)
  CVL_FIELD(PlatBookNo, 10)
  CVL_FIELD(PlatPageNo, 11)
  CVL_FIELD(AbstractNo, 12)
  CVL_FIELD(AbstractName, 13)
  CVL_FIELD(PID, 14)
  CVL_FIELD(LandComment, 15)
  CVL_FIELD(Township, 16)
  CVL_FIELD(Range, 17)
  CVL_FIELD(PreviousArb, 18)
  CVL_FIELD(Parcel, 19)
  CVL_FIELD(PreviousParcel, 20)
  CVL_FIELD(Sections, 21)
  CVL_FIELD(LandID, 22)
  CVL_FIELD(Quarters, 23)

 protected:
  TLand(TObject* owner, TFieldTable table);
};

// The legal description of a land validation: TLand's 24 fields and four replat fields.
class TVLand : public TLand {
 public:
  static const TDataFieldDef kFields[28];
  explicit TVLand(TObject* owner = nullptr);

  CVL_FIELD(ReplatArbs, 24)
  CVL_FIELD(ReplatUnits, 25)
  CVL_FIELD(ReplatLots, 26)
  CVL_FIELD(ReplatBlocks, 27)
};

class TLands : public TDataObjectListOf<TLand, kLandsElement> {};
class TVLands : public TDataObjectListOf<TVLand, kLandsElement> {};
class TDuplicateLands : public TDataObjectListOf<TLand, kDuplicateLandsElement> {};

// A property or return address.
class TAddress : private TFieldRoom<12>, public TDataObject {
 public:
  static constexpr const char* kElementName = "Address";
  static const TDataFieldDef kFields[12];
  explicit TAddress(TObject* owner = nullptr);
  const char* ElementName() const override { return kElementName; }
  CVL_STREAMS_XML

  // "123 N MAIN ST APT #4": number, direction, name, type, unit type, "#" unit number.
  std::string StreetLine() const;

  CVL_FIELD(Addressee, 0)
  CVL_FIELD(StreetNo, 1)
  CVL_FIELD(StreetDir, 2)
  CVL_FIELD(StreetName, 3)
  CVL_FIELD(StreetType, 4)
  CVL_FIELD(UnitNo, 5)
  CVL_FIELD(UnitType, 6)
  CVL_FIELD(City, 7)
  CVL_FIELD(State, 8)
  CVL_FIELD(Zip, 9)
  CVL_FIELD(PropAddress, 10)
  CVL_FIELD(RetAddress, 11)
};

class TAddresses : public TDataObjectListOf<TAddress, kAddressesElement> {};

// Five free fields of a county's own.
class TUserField : private TFieldRoom<5>, public TDataObject {
 public:
  static constexpr const char* kElementName = "UserField";
  static const TDataFieldDef kFields[5];
  explicit TUserField(TObject* owner = nullptr);
  const char* ElementName() const override { return kElementName; }
  CVL_STREAMS_XML

  CVL_FIELD(sUserField1, 0)
  CVL_FIELD(sUserField2, 1)
  CVL_FIELD(sUserField3, 2)
  CVL_FIELD(sUserField4, 3)
  CVL_FIELD(sUserField5, 4)
};

class TUserFields : public TDataObjectListOf<TUserField, kUserFieldsElement> {};

// The flat column map of an index record class (defined in Index.cpp).
class TIndexColumnMap;

// What TIndex and TVIndex share: the fields, the six sub-lists, Selected and the flat columns.
// The two classes differ only in the class of their legal descriptions and the column numbers.
class TIndexRecord : private TFieldRoom<25>, public TDataObject {
 public:
  static constexpr const char* kElementName = "Index";
  static const TDataFieldDef kFields[25];
  static constexpr int kChangedField = 22;
  // The six sub-lists, in the order they are written.
  static const TChildDef kChildren[6];
  ~TIndexRecord() override;
  const char* ElementName() const override { return kElementName; }
  CVL_STREAMS_XML
  TChildTable Children() const override { return kChildren; }

  // Fields, deep copies of the six sub-lists, Selected.
  void Assign(const TDataObject& source) override;
  // Fields only, with this record's own Changed taken as empty (sub-lists are not compared).
  bool Equals(const TDataObject& other) const override;

  TGrantors& Grantors() { return grantors_; }
  const TGrantors& Grantors() const { return grantors_; }
  TGrantees& Grantees() { return grantees_; }
  const TGrantees& Grantees() const { return grantees_; }
  TRelateds& Relateds() { return relateds_; }
  const TRelateds& Relateds() const { return relateds_; }
  TAddresses& Addresses() { return addresses_; }
  const TAddresses& Addresses() const { return addresses_; }
  TUserFields& UserFields() { return userFields_; }
  const TUserFields& UserFields() const { return userFields_; }
  // The legal descriptions (TLands of a TIndex, TVLands of a TVIndex).
  virtual TDataObjectList& LandList() = 0;
  virtual const TDataObjectList& LandList() const = 0;

  // The largest Count of the six sub-lists: grid lines needed to show the record.
  int SubRowCount() const;

  // ---- flat columns (through the column map of the record's class) ----
  virtual const TIndexColumnMap& Columns() const = 0;
  int ColumnHigh() const;
  // -1 when no column has the qualified name (sections are case-sensitive).
  int ColumnIndex(std::string_view qualifiedName) const;
  // Empty outside 0..ColumnHigh.
  std::string ColumnName(int column) const;
  // Empty definition (Index -1) outside 0..ColumnHigh.
  TDataFieldDef ColumnDef(int column) const;
  // The field, or the field of every sub-list item joined with CR LF; empty outside the range.
  std::string ColumnText(int column) const;
  // As ColumnText with each value made sortable (SortKey of its own field table).
  std::string ColumnSortKey(int column) const;

  CVL_FIELD(ID, 0)
  CVL_FIELD(DocNo, 1)
  CVL_FIELD(BookType, 2)
  CVL_FIELD(BookNo, 3)
  CVL_FIELD(PageNo, 4)
  CVL_FIELD(FiledDate, 5)
  CVL_FIELD(FiledTime, 6)
  CVL_FIELD(DocDate, 7)
  CVL_FIELD(DocType, 8)
  CVL_FIELD(Consideration, 9)
  CVL_FIELD(Comment, 10)
  CVL_FIELD(MarketSource, 11)
  CVL_FIELD(CaseNo, 12)
  CVL_FIELD(UCCNo, 13)
  CVL_FIELD(FilmNo, 14)
  CVL_FIELD(LoanNo, 15)
  CVL_FIELD(RecordType, 16)
  CVL_FIELD(ImageID, 17)
  CVL_FIELD(Status, 18)
  CVL_FIELD(Company, 19)
  CVL_FIELD(OrderOfCourt, 20)
  CVL_FIELD(Pages, 21)
  // Outcome of the last Merge: "", "Added", "Changed" or "Deleted".
  CVL_FIELD(Changed, 22)
  CVL_FIELD(FullLegal, 23)
  CVL_FIELD(iFlags, 24)

  // The user ticked the record in the results.
  bool Selected = false;

 protected:
  explicit TIndexRecord(TObject* owner);
  // Selected travels as an attribute after the fields, always written.
  void ReadAttributes(const TXMLAttributeSource& attributes) override;
  void WriteAttributes(TXMLAttributeSink& attributes) const override;
  // The sub-list shown in a column range (0 own fields, 1 relateds, 2 grantors, 3 grantees,
  // 4 lands, 5 addresses, 6 user fields); null for the own fields.
  const TDataObjectList* SubList(int kind) const;

 private:
  TGrantors grantors_;
  TGrantees grantees_;
  TRelateds relateds_;
  TAddresses addresses_;
  TUserFields userFields_;
};

// One recorded document of a search result. Columns 0-80.
class TIndex : public TIndexRecord {
 public:
  explicit TIndex(TObject* owner = nullptr);
  ~TIndex() override;

  TLands& Lands() { return lands_; }
  const TLands& Lands() const { return lands_; }
  TDataObjectList& LandList() override { return lands_; }
  const TDataObjectList& LandList() const override { return lands_; }

  const TIndexColumnMap& Columns() const override;
  // Class-level column map of TIndex (the same answers as the instance operations).
  static int ColumnHigh();
  static int ColumnIndex(std::string_view qualifiedName);
  static std::string ColumnName(int column);
  static TDataFieldDef ColumnDef(int column);

 private:
  TLands lands_;
};

// The index record of a land validation: legal descriptions with replat fields. Columns 0-84.
class TVIndex : public TIndexRecord {
 public:
  explicit TVIndex(TObject* owner = nullptr);
  ~TVIndex() override;

  TVLands& Lands() { return lands_; }
  const TVLands& Lands() const { return lands_; }
  TDataObjectList& LandList() override { return lands_; }
  const TDataObjectList& LandList() const override { return lands_; }

  const TIndexColumnMap& Columns() const override;
  static int ColumnHigh();
  static int ColumnIndex(std::string_view qualifiedName);
  static std::string ColumnName(int column);
  static TDataFieldDef ColumnDef(int column);

 private:
  TVLands lands_;
};

// Result list of a search set.
class TIndexes : public TDataObjectListOf<TIndex, kIndexesElement> {
 public:
  // Brings this stored result up to date with a fresh result of the same search: records of
  // equal ID are compared (legal descriptions trimmed and sorted), changed ones copied over
  // (keeping Selected) and marked "Changed", new ones moved in and marked "Added", the rest
  // marked "Deleted" (the caller removes them). True when anything was added or changed.
  bool Merge(TIndexes& fresh);
  // One root record number per record: with mode 1 records linked through their related
  // entries share the root of their chain; any other mode makes every record its own root.
  std::unique_ptr<TIntList> RelatedChains(uint8_t mode) const;
};

// Result list of a validation search set.
class TVIndexes : public TDataObjectListOf<TVIndex, kIndexesElement> {};

}  // namespace corvinel
