#pragma once
// The order with its header, user, search sets and usage events; the results grid layout
// (columns, sort levels, icon links); and the small value records fetched from or sent to the
// service (pick lists, states, counties, quick images, land-entry field placements, outside
// link settings).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/DataObject.h"

namespace corvinel {

namespace rtl {
class TStringList;
}
class TIndexRecord;
class TSearchSets;
class TEvents;
class TGrantors;
class TGrantees;
class TLands;
class TAddresses;
class TUserFields;

inline constexpr char kColumnsElement[] = "ColumnFormats";
inline constexpr char kSortItemsElement[] = "SortItems";
inline constexpr char kIconLinksElement[] = "IconLinks";
inline constexpr char kPickListElement[] = "PickList";
inline constexpr char kLFOptionsElement[] = "LFOptions";

// The order header: ids, dates, and the parties, legal descriptions and addresses of the order.
class TOrderInfo : public TDataObject {
 public:
  static constexpr const char* kElementName = "ORDERINFO";
  static const TDataFieldDef kFields[8];
  // Grantees, Grantors, Addresses, UserFields, Lands; Assign copies the 8 fields only.
  static const TChildDef kChildren[5];
  explicit TOrderInfo(TObject* owner = nullptr);
  ~TOrderInfo() override;
  const char* ElementName() const override { return kElementName; }
  CVL_STREAMS_XML
  TChildTable Children() const override { return kChildren; }

  TGrantees& Grantees() { return *grantees_; }
  const TGrantees& Grantees() const { return *grantees_; }
  TGrantors& Grantors() { return *grantors_; }
  const TGrantors& Grantors() const { return *grantors_; }
  TLands& Lands() { return *lands_; }
  const TLands& Lands() const { return *lands_; }
  TAddresses& Addresses() { return *addresses_; }
  const TAddresses& Addresses() const { return *addresses_; }
  TUserFields& UserFields() { return *userFields_; }
  const TUserFields& UserFields() const { return *userFields_; }

  CVL_FIELD(RecordID, 0)
  CVL_FIELD(OrderID, 1)
  CVL_FIELD(Company, 2)
  CVL_FIELD(Legal, 3)
  CVL_FIELD(StartDate, 4)
  CVL_FIELD(sInitialFromDate, 5)
  CVL_FIELD(sInitialToDate, 6)
  CVL_FIELD(htmlTaxInfo, 7)

 private:
  std::unique_ptr<TGrantees> grantees_;
  std::unique_ptr<TGrantors> grantors_;
  std::unique_ptr<TLands> lands_;
  std::unique_ptr<TAddresses> addresses_;
  std::unique_ptr<TUserFields> userFields_;
};

class TUserInfo : public TDataObject {
 public:
  static constexpr const char* kElementName = "UserInfo";
  static const TDataFieldDef kFields[2];
  explicit TUserInfo(TObject* owner = nullptr);
  const char* ElementName() const override { return kElementName; }
  CVL_STREAMS_XML

  CVL_FIELD(UID, 0)
  CVL_FIELD(UserName, 1)
};

// An order as the service keeps it. The user travels to the client as attributes UID and
// UserName of the "ORDER" element; the "UserInfo" child written back is not read.
class TOrder : public TDataObject {
 public:
  static constexpr const char* kElementName = "ORDER";
  // OrderInfo, SearchSets, UserInfo, Events; Assign copies none of them.
  static const TChildDef kChildren[4];
  explicit TOrder(TObject* owner = nullptr);
  ~TOrder() override;
  const char* ElementName() const override { return kElementName; }
  CVL_STREAMS_XML
  TChildTable Children() const override { return kChildren; }

  TOrderInfo& OrderInfo() { return *orderInfo_; }
  const TOrderInfo& OrderInfo() const { return *orderInfo_; }
  TSearchSets& SearchSets() { return *searchSets_; }
  const TSearchSets& SearchSets() const { return *searchSets_; }
  TUserInfo& UserInfo() { return *userInfo_; }
  const TUserInfo& UserInfo() const { return *userInfo_; }
  TEvents& Events() { return *events_; }
  const TEvents& Events() const { return *events_; }

 private:
  std::unique_ptr<TSearchSets> searchSets_;
  std::unique_ptr<TOrderInfo> orderInfo_;
  std::unique_ptr<TUserInfo> userInfo_;
  std::unique_ptr<TEvents> events_;
};

// One grid column: qualified column name, caption, widths, visibility.
class TColumn : public TDataObject {
 public:
  static constexpr const char* kElementName = "ColumnFormat";
  static const TDataFieldDef kFields[5];
  explicit TColumn(TObject* owner = nullptr);
  const char* ElementName() const override { return kElementName; }
  CVL_STREAMS_XML

  // ColumnIndex := the TIndex column of Name (-1 when Name is no column).
  void ResolveColumnIndex();

  CVL_FIELD(Name, 0)
  CVL_FIELD(Caption, 1)
  CVL_FIELD(MinWidth, 2)
  CVL_FIELD(MaxWidth, 3)
  CVL_FIELD(Visible, 4)

  // The flat column of Name; not a field, never in XML.
  int32_t ColumnIndex = 0;
};

class TColumns : public TDataObjectListOf<TColumn, kColumnsElement> {};

// One sort level: qualified column name and "DESC" for descending.
class TSortItem : public TDataObject {
 public:
  static constexpr const char* kElementName = "SortItem";
  static const TDataFieldDef kFields[2];
  explicit TSortItem(TObject* owner = nullptr);
  const char* ElementName() const override { return kElementName; }
  CVL_STREAMS_XML

  CVL_FIELD(Name, 0)
  CVL_FIELD(Direction, 1)
};

class TSortItems : public TDataObjectListOf<TSortItem, kSortItemsElement> {};

// An icon of a grid row that links to a document image or another target. LinkText holds
// qualified column names that stand for the row's values; the icon shows only when the column
// named by Visible has a value.
class TIconLink : public TDataObject {
 public:
  static constexpr const char* kElementName = "IconLink";
  static const TDataFieldDef kFields[5];
  explicit TIconLink(TObject* owner = nullptr);
  const char* ElementName() const override { return kElementName; }
  CVL_STREAMS_XML

  int32_t IconIDValue() const;
  uint8_t LinkTypeValue() const;
  // LinkText with every qualified column name (any case) replaced by the record's URL-encoded
  // value of that column.
  std::string ExpandLinkText(const TIndexRecord& record) const;
  bool IsVisibleFor(const TIndexRecord& record) const;

  CVL_FIELD(LinkType, 0)
  CVL_FIELD(IconID, 1)
  CVL_FIELD(LinkText, 2)
  CVL_FIELD(Hint, 3)
  CVL_FIELD(Visible, 4)
};

class TIconLinks : public TDataObjectListOf<TIconLink, kIconLinksElement> {};

// The first non-empty line of a column text, trimmed; "0" counts as no value.
std::string CleanColumnValue(std::string_view text);

// The results grid layout.
class TLayout : public TDataObject {
 public:
  static constexpr const char* kElementName = "Layout";
  // Columns, SortItems, IconLinks.
  static const TChildDef kChildren[3];
  explicit TLayout(TObject* owner = nullptr);
  ~TLayout() override;
  const char* ElementName() const override { return kElementName; }
  CVL_STREAMS_XML
  TChildTable Children() const override { return kChildren; }

  TColumns& Columns() { return columns_; }
  const TColumns& Columns() const { return columns_; }
  TSortItems& SortItems() { return sortItems_; }
  const TSortItems& SortItems() const { return sortItems_; }
  TIconLinks& IconLinks() { return iconLinks_; }
  const TIconLinks& IconLinks() const { return iconLinks_; }

 private:
  TColumns columns_;
  TSortItems sortItems_;
  TIconLinks iconLinks_;
};

class TPickListItem : public TDataObject {
 public:
  static constexpr const char* kElementName = "pi";
  static const TDataFieldDef kFields[1];
  explicit TPickListItem(TObject* owner = nullptr);
  const char* ElementName() const override { return kElementName; }
  CVL_STREAMS_XML

  CVL_FIELD(v, 0)
};

class TPickList : public TDataObjectListOf<TPickListItem, kPickListElement> {
 public:
  // Clears strings, then adds the value of every item in order.
  void ToStrings(rtl::TStringList& strings) const;
};

class TStateInfo : public TDataObject {
 public:
  static constexpr const char* kElementName = "StateInfo";
  static const TDataFieldDef kFields[3];
  explicit TStateInfo(TObject* owner = nullptr);
  const char* ElementName() const override { return kElementName; }
  CVL_STREAMS_XML

  CVL_FIELD(FipsCode, 0)
  CVL_FIELD(Abbreviation, 1)
  CVL_FIELD(Name, 2)
};

class TCounty : public TDataObject {
 public:
  static constexpr const char* kElementName = "County";
  static const TDataFieldDef kFields[10];
  explicit TCounty(TObject* owner = nullptr);
  const char* ElementName() const override { return kElementName; }
  CVL_STREAMS_XML

  CVL_FIELD(ID, 0)
  CVL_FIELD(Name, 1)
  CVL_FIELD(Server, 2)
  CVL_FIELD(Driver, 3)
  CVL_FIELD(NewImagePath, 4)
  CVL_FIELD(JukeQuePath, 5)
  CVL_FIELD(BaseCountyID, 6)
  CVL_FIELD(CountyDB, 7)
  CVL_FIELD(FipsState, 8)
  CVL_FIELD(FipsCounty, 9)
};

class TQuickImage : public TDataObject {
 public:
  static constexpr const char* kElementName = "QuickImage";
  static const TDataFieldDef kFields[3];
  explicit TQuickImage(TObject* owner = nullptr);
  const char* ElementName() const override { return kElementName; }
  CVL_STREAMS_XML

  CVL_FIELD(Book, 0)
  CVL_FIELD(Page, 1)
  CVL_FIELD(Document, 2)
};

// The placement of one field control on the land-entry layout.
class TLFOption : public TDataObject {
 public:
  static constexpr const char* kElementName = "LFOption";
  static const TDataFieldDef kFields[9];
  explicit TLFOption(TObject* owner = nullptr);
  const char* ElementName() const override { return kElementName; }
  CVL_STREAMS_XML

  CVL_FIELD(FieldType, 0)
  CVL_FIELD(Left, 1)
  CVL_FIELD(Top, 2)
  CVL_FIELD(Width, 3)
  CVL_FIELD(Height, 4)
  CVL_FIELD(TabOrder, 5)
  CVL_FIELD(Caption, 6)
  CVL_FIELD(Visible, 7)
  CVL_FIELD(Tab, 8)
};

class TLFOptions : public TDataObjectListOf<TLFOption, kLFOptionsElement> {};

class TAFWLink : public TDataObject {
 public:
  static constexpr const char* kElementName = "AFWLink";
  static const TDataFieldDef kFields[4];
  explicit TAFWLink(TObject* owner = nullptr);
  const char* ElementName() const override { return kElementName; }
  CVL_STREAMS_XML

  CVL_FIELD(AFWHost, 0)
  CVL_FIELD(AFWPort, 1)
  CVL_FIELD(AFWEntity, 2)
  CVL_FIELD(Data, 3)
};

// Title-plant lookup settings. The element name is spelled as the service spells it.
class TVelmorLookupData : public TDataObject {
 public:
  static constexpr const char* kElementName = "VlemorLookupData";
  static const TDataFieldDef kFields[8];
  explicit TVelmorLookupData(TObject* owner = nullptr);
  const char* ElementName() const override { return kElementName; }
  CVL_STREAMS_XML

  CVL_FIELD(URL, 0)
  CVL_FIELD(User, 1)
  CVL_FIELD(Pass, 2)
  CVL_FIELD(Company, 3)
  CVL_FIELD(CompanyPass, 4)
  CVL_FIELD(SOAPUser, 5)
  CVL_FIELD(SOAPPass, 6)
  CVL_FIELD(Service, 7)
};

}  // namespace corvinel
