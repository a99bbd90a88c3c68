/*
 * Defines the field and child tables of the order, grid layout and small service records, and the
 * few methods that compute something from their fields. Each constructor hands its table to
 * TDataObject, or an empty one when the class has only children, and the Children overrides in the
 * header return the kChildren tables. The working logic concerns grid rows: an icon link takes
 * column texts from a TIndexRecord, passes them through CleanColumnValue, and uses the outcome to
 * fill its link text or to decide whether it shows.
 */
#include "core/Order.h"

#include "core/Conversions.h"
#include "core/Criteria.h"
#include "core/Index.h"
#include "platform/rtl/StringList.h"
#include "platform/text/Text.h"

namespace corvinel {

// ---- field tables ----

const TDataFieldDef TOrderInfo::kFields[8] = {
    {0, "RecordID", "iRecordID", "", dftInteger},
    {1, "OrderID", "sDocumentNo", "", dftNumberText},
    {2, "Company", "sCompany", "", dftString},
    {3, "Legal", "", "", dftMemo},
    {4, "StartDate", "dtFiledDate", "", dftDate},
    {5, "sInitialFromDate", "dtInstrumentDate", "", dftDate},
    {6, "sInitialToDate", "dtFiledTime", "", dftDate},
    {7, "htmlTaxInfo", "", "", dftUntyped},
};

// The number that opens a row is its position and also the number given to CVL_FIELD in the
// header, so a new or moved row means changing the table, its declared size and the accessors
// together.
const TDataFieldDef TUserInfo::kFields[2] = {
    {0, "UID", "", "", dftUntyped},
    {1, "UserName", "", "", dftUntyped},
};

const TDataFieldDef TColumn::kFields[5] = {
    {0, "Name", "", "", dftUntyped},     {1, "Caption", "", "", dftUntyped},
    {2, "MinWidth", "", "", dftUntyped}, {3, "MaxWidth", "", "", dftUntyped},
    {4, "Visible", "", "", dftUntyped},
};

const TDataFieldDef TSortItem::kFields[2] = {
    {0, "Name", "", "", dftUntyped},
    {1, "Direction", "", "", dftUntyped},
};

// LinkType and IconID are untyped here; LinkTypeValue and IconIDValue turn them into numbers.
// Visible holds a column name, not a flag.
const TDataFieldDef TIconLink::kFields[5] = {
    {0, "LinkType", "", "", dftUntyped}, {1, "IconID", "", "", dftUntyped},
    {2, "LinkText", "", "", dftUntyped}, {3, "Hint", "", "", dftUntyped},
    {4, "Visible", "", "", dftUntyped},
};

const TDataFieldDef TPickListItem::kFields[1] = {
    {0, "v", "", "", dftUntyped},
};

const TDataFieldDef TStateInfo::kFields[3] = {
    {0, "FipsCode", "", "", dftUntyped},
    {1, "Abbreviation", "", "", dftUntyped},
    {2, "Name", "", "", dftUntyped},
};

const TDataFieldDef TCounty::kFields[10] = {
    {0, "ID", "iCountyID", "", dftInteger},
    {1, "Name", "sCountyName", "", dftString},
    {2, "Server", "sServer", "", dftString},
    {3, "Driver", "sDriver", "", dftString},
    {4, "NewImagePath", "sNewImagePath", "", dftString},
    {5, "JukeQuePath", "sJukeQuePath", "", dftString},
    {6, "BaseCountyID", "iBaseCountyID", "", dftInteger},
    {7, "CountyDB", "sCountyDB", "", dftString},
    {8, "FipsState", "iFipsState", "", dftInteger},
    {9, "FipsCounty", "iFipsCounty", "", dftInteger},
};

const TDataFieldDef TQuickImage::kFields[3] = {
    {0, "Book", "", "", dftUntyped},
    {1, "Page", "", "", dftUntyped},
    {2, "Document", "", "", dftUntyped},
};

// Unlike the Visible of TColumn and TIconLink, which is untyped, the one here is an integer field.
const TDataFieldDef TLFOption::kFields[9] = {
    {0, "FieldType", "tiField", "", dftInteger}, {1, "Left", "siLeft", "", dftInteger},
    {2, "Top", "siTop", "", dftInteger},         {3, "Width", "siWidth", "", dftInteger},
    {4, "Height", "siHeight", "", dftInteger},   {5, "TabOrder", "tiTabOrder", "", dftInteger},
    {6, "Caption", "szLabel", "", dftString},    {7, "Visible", "bVisible", "", dftInteger},
    {8, "Tab", "tiTab", "", dftInteger},
};

const TDataFieldDef TAFWLink::kFields[4] = {
    {0, "AFWHost", "", "", dftUntyped},
    {1, "AFWPort", "", "", dftUntyped},
    {2, "AFWEntity", "", "", dftUntyped},
    {3, "Data", "", "", dftUntyped},
};

const TDataFieldDef TVelmorLookupData::kFields[8] = {
    {0, "URL", "", "", dftUntyped},         {1, "User", "", "", dftUntyped},
    {2, "Pass", "", "", dftUntyped},        {3, "Company", "", "", dftUntyped},
    {4, "CompanyPass", "", "", dftUntyped}, {5, "SOAPUser", "", "", dftUntyped},
    {6, "SOAPPass", "", "", dftUntyped},    {7, "Service", "", "", dftUntyped},
};

// ---- TOrderInfo, TUserInfo, TOrder ----

TOrderInfo::TOrderInfo(TObject* owner)
    : TDataObject(owner, kFields),
      grantees_(std::make_unique<TGrantees>()),
      grantors_(std::make_unique<TGrantors>()),
      lands_(std::make_unique<TLands>()),
      addresses_(std::make_unique<TAddresses>()),
      userFields_(std::make_unique<TUserFields>()) {}

// Defaulted here and not in the header, where the child classes are only forward declared:
// unique_ptr needs the complete type to delete its object. The same holds for TOrder.
TOrderInfo::~TOrderInfo() = default;

const TChildDef TOrderInfo::kChildren[5] = {
    Child<&TOrderInfo::grantees_>(TChildDef::cfNotCopied),
    Child<&TOrderInfo::grantors_>(TChildDef::cfNotCopied),
    Child<&TOrderInfo::addresses_>(TChildDef::cfNotCopied),
    Child<&TOrderInfo::userFields_>(TChildDef::cfNotCopied),
    Child<&TOrderInfo::lands_>(TChildDef::cfNotCopied),
};

TUserInfo::TUserInfo(TObject* owner) : TDataObject(owner, kFields) {}

// An order has no fields of its own, hence the empty table. The header and user records get this
// order as owner, while the search sets and events are created without one.
TOrder::TOrder(TObject* owner)
    : TDataObject(owner, TFieldTable()),
      searchSets_(std::make_unique<TSearchSets>()),
      orderInfo_(std::make_unique<TOrderInfo>(this)),
      userInfo_(std::make_unique<TUserInfo>(this)),
      events_(std::make_unique<TEvents>()) {}

TOrder::~TOrder() = default;

const TChildDef TOrder::kChildren[4] = {
    Child<&TOrder::orderInfo_>(TChildDef::cfNotCopied),
    Child<&TOrder::searchSets_>(TChildDef::cfNotCopied),
    // The service sends the user as attributes of the ORDER element itself.
    Child<&TOrder::userInfo_>(TChildDef::cfNotCopied | TChildDef::cfReadsOwnElement),
    Child<&TOrder::events_>(TChildDef::cfNotCopied),
};

// ---- layout ----

TColumn::TColumn(TObject* owner) : TDataObject(owner, kFields) {}

// The index is a snapshot: call this again after Name changes. Until the first call ColumnIndex is
// 0, which does not mark an unresolved column.
void TColumn::ResolveColumnIndex() { ColumnIndex = TIndex::ColumnIndex(Name()); }

TSortItem::TSortItem(TObject* owner) : TDataObject(owner, kFields) {}

TIconLink::TIconLink(TObject* owner) : TDataObject(owner, kFields) {}

int32_t TIconLink::IconIDValue() const { return StrToIntLoose(IconID()); }

// The cast keeps the low 8 bits only, so 257 would give 1.
uint8_t TIconLink::LinkTypeValue() const { return static_cast<uint8_t>(StrToIntLoose(LinkType())); }

std::string CleanColumnValue(std::string_view value) {
  // A sub-list column may start with empty items: trimming (CR and LF included) skips to the
  // first line with a value.
  std::string result = text::Trim(value);
  // Later lines are never looked at: "12\r\n34" gives "12", and the LF goes with the cut.
  const size_t cr = result.find('\r');
  if (cr != std::string::npos) result.resize(cr);
  // Tested after the cut, so "0\r\n5" also ends up empty, while "00" stays.
  if (result == "0") result.clear();
  return result;
}

std::string TIconLink::ExpandLinkText(const TIndexRecord& record) const {
  // Works on a copy, so the field keeps its column names for the next record.
  std::string result = LinkText();
  for (int c = 0; c <= record.ColumnHigh(); ++c) {
    // Cleaning comes before encoding because it looks for raw blanks and CRs, which encoding would
    // hide. A column without a value simply removes its name from the link.
    const std::string value = UrlEncode(CleanColumnValue(record.ColumnText(c)));
    result = text::StringReplace(result, record.ColumnName(c), value, true);
  }
  return result;
}

bool TIconLink::IsVisibleFor(const TIndexRecord& record) const {
  const int column = record.ColumnIndex(Visible());
  // An icon whose Visible names no column of the record is shown unconditionally.
  if (column < 0) return true;
  // A column holding "0" hides the icon just as an empty one does.
  return !CleanColumnValue(record.ColumnText(column)).empty();
}

// The three lists are plain members, not pointers, so they exist as long as the layout does and
// their references stay valid for that time.
TLayout::TLayout(TObject* owner) : TDataObject(owner, TFieldTable()) {}

TLayout::~TLayout() = default;

const TChildDef TLayout::kChildren[3] = {
    Child<&TLayout::columns_>(),
    Child<&TLayout::sortItems_>(),
    Child<&TLayout::iconLinks_>(),
};

// ---- small records ----

TPickListItem::TPickListItem(TObject* owner) : TDataObject(owner, kFields) {}

// The previous content of strings is lost even when the pick list is empty. A list set to sorted
// arranges the values itself instead of keeping item order.
void TPickList::ToStrings(rtl::TStringList& strings) const {
  strings.Clear();
  // BeginUpdate and EndUpdate must stay paired; they hold back change notifications while the
  // items are added.
  strings.BeginUpdate();
  for (int i = 0; i < Count(); ++i) strings.Add(Items(i)->v());
  strings.EndUpdate();
}

// These six records have fields only, so they need neither a kChildren table nor a destructor of
// their own.
TStateInfo::TStateInfo(TObject* owner) : TDataObject(owner, kFields) {}
TCounty::TCounty(TObject* owner) : TDataObject(owner, kFields) {}
TQuickImage::TQuickImage(TObject* owner) : TDataObject(owner, kFields) {}
TLFOption::TLFOption(TObject* owner) : TDataObject(owner, kFields) {}
TAFWLink::TAFWLink(TObject* owner) : TDataObject(owner, kFields) {}
TVelmorLookupData::TVelmorLookupData(TObject* owner) : TDataObject(owner, kFields) {}

}  // namespace corvinel
