/*
 * Checks the records of an order, its layout and its pick lists: their XML names and text, what
 * reading, writing and copying keep, and the values worked out from their fields. Records are
 * filled by the helpers at the top or read from fixtures, then written, copied or read again and
 * compared. Several tests pin down differences that are easy to break: an order does not read back
 * its own user, copying an order header leaves its lists alone while copying a layout takes them
 * along, and column names are matched by case in one place but not in another.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Criteria.h"
#include "core/Index.h"
#include "core/Order.h"
#include "core/tests/RecordTestUtil.h"
#include "platform/rtl/StringList.h"

namespace corvinel {
namespace {

using testing::FillFields;
using testing::ReadFixture;
using testing::RoundTripCase;
using testing::RunRoundTripCases;

// Fills the header's own fields and gives each list one item, so that a round trip also passes
// through the child elements. The two party lists get different values, so mixing them up would
// show.
void FillOrderInfo(TOrderInfo& info) {
  FillFields(info);
  // Set after the general filling, which would otherwise replace it. The CR LF checks that a line
  // break inside a value survives.
  info.Legal() = "LOT 7\r\nBLOCK 2";
  FillFields(*info.Grantees().NewItem(), "e");
  FillFields(*info.Grantors().NewItem(), "o");
  FillFields(*info.Lands().NewItem());
  FillFields(*info.Addresses().NewItem());
  FillFields(*info.UserFields().NewItem());
}

void FillLayout(TLayout& layout) {
  // Two columns with different values, so a change in their order would show as well.
  for (int i = 0; i < 2; ++i) FillFields(*layout.Columns().NewItem(), std::to_string(i));
  FillFields(*layout.SortItems().NewItem());
  FillFields(*layout.IconLinks().NewItem());
}

// Makes the case for a class whose own fields are all there is to fill. T cannot be deduced from
// the name, so callers give it explicitly.
template <class T>
RoundTripCase Plain(const char* name) {
  return {name, [] { return std::make_unique<T>(); }, [](TDataObject& r) { FillFields(r); }};
}

TEST(OrderRecords, RoundTripEveryClass) {
  // TOrder has no case here because it does not round-trip: its user is read from attributes but
  // written as a child element. It has its own tests below.
  RunRoundTripCases({
      {"TOrderInfo", [] { return std::make_unique<TOrderInfo>(); },
       [](TDataObject& r) { FillOrderInfo(static_cast<TOrderInfo&>(r)); }},
      {"TLayout", [] { return std::make_unique<TLayout>(); },
       [](TDataObject& r) { FillLayout(static_cast<TLayout&>(r)); }},
      Plain<TUserInfo>("TUserInfo"),
      Plain<TColumn>("TColumn"),
      Plain<TSortItem>("TSortItem"),
      Plain<TIconLink>("TIconLink"),
      Plain<TPickListItem>("TPickListItem"),
      Plain<TStateInfo>("TStateInfo"),
      Plain<TCounty>("TCounty"),
      Plain<TQuickImage>("TQuickImage"),
      Plain<TLFOption>("TLFOption"),
      Plain<TAFWLink>("TAFWLink"),
      Plain<TVelmorLookupData>("TVelmorLookupData"),
  });
}

TEST(OrderRecords, ElementAndFieldNames) {
  TOrder order;
  TOrderInfo info;
  TUserInfo user;
  TLayout layout;
  TColumn column;
  TSortItem sortItem;
  TIconLink icon;
  TPickListItem pick;
  TStateInfo state;
  TCounty county;
  TQuickImage quick;
  TLFOption option;
  TAFWLink afw;
  TVelmorLookupData lookup;
  // High is the index of the last field, so 7 means eight fields and -1 a record without any. The
  // records are held by reference and therefore have to be declared before the table. Element
  // names are part of the XML and need not follow the class name, as "pi" shows.
  const struct {
    const TDataObject& Record;
    const char* Element;
    int High;
    const char* LastName;
  } cases[] = {
      {order, "ORDER", -1, ""},
      {info, "ORDERINFO", 7, "htmlTaxInfo"},
      {user, "UserInfo", 1, "UserName"},
      {layout, "Layout", -1, ""},
      {column, "ColumnFormat", 4, "Visible"},
      {sortItem, "SortItem", 1, "Direction"},
      {icon, "IconLink", 4, "Visible"},
      {pick, "pi", 0, "v"},
      {state, "StateInfo", 2, "Name"},
      {county, "County", 9, "FipsCounty"},
      {quick, "QuickImage", 2, "Document"},
      {option, "LFOption", 8, "Tab"},
      {afw, "AFWLink", 3, "Data"},
      {lookup, "VlemorLookupData", 7, "Service"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Element);
    EXPECT_STREQ(c.Record.ElementName(), c.Element);
    EXPECT_EQ(c.Record.FieldHigh(), c.High);
    // For ORDER and Layout this asks for index -1, which must give a definition with an empty name
    // rather than fail.
    EXPECT_STREQ(c.Record.FieldDef(c.High).Name, c.LastName);
  }
  EXPECT_STREQ(info.FieldDef(1).DBName, "sDocumentNo");
  EXPECT_EQ(info.FieldDef(1).DataType, dftNumberText);
  EXPECT_STREQ(option.FieldDef(6).DBName, "szLabel");
  TColumns columns;
  TSortItems sortItems;
  TIconLinks icons;
  TPickList pickList;
  TLFOptions options;
  // A list has an element name of its own, separate from that of its items: PickList holds pi
  // elements.
  EXPECT_STREQ(columns.ElementName(), "ColumnFormats");
  EXPECT_STREQ(sortItems.ElementName(), "SortItems");
  EXPECT_STREQ(icons.ElementName(), "IconLinks");
  EXPECT_STREQ(pickList.ElementName(), "PickList");
  EXPECT_STREQ(options.ElementName(), "LFOptions");
}

TEST(OrderRecords, LayoutXmlText) {
  TLayout layout;
  TColumn* column = layout.Columns().NewItem();
  column->Name() = "Index.DocNo";
  column->Caption() = "Doc #";
  column->MinWidth() = "0";
  column->MaxWidth() = "160";
  column->Visible() = "TRUE";
  column->ColumnIndex = 1;  // never written
  TSortItem* sort = layout.SortItems().NewItem();
  sort->Name() = "Index.FiledDate";
  sort->Direction() = "DESC";
  TIconLink* icon = layout.IconLinks().NewItem();
  icon->LinkType() = "0";
  icon->IconID() = "0";
  icon->Hint() = "Image";
  icon->Visible() = "Index.ImageID";
  const std::string expected = ReadFixture("layout.xml");
  EXPECT_EQ(layout.ToXMLString(), expected);

  TLayout read;
  read.FromXMLString(expected);
  ASSERT_EQ(read.Columns().Count(), 1);
  // Reading leaves the index at its initial 0. It has to be resolved from the name before use,
  // which turns "Index.DocNo" into 1.
  EXPECT_EQ(read.Columns().Items(0)->ColumnIndex, 0);
  read.Columns().Items(0)->ResolveColumnIndex();
  EXPECT_EQ(read.Columns().Items(0)->ColumnIndex, 1);
  TLayout copy;
  copy.Assign(read);
  // The fixture text includes the column, sort item and icon link, so this shows that Assign on a
  // layout copies its lists too.
  EXPECT_EQ(copy.ToXMLString(), expected);
  EXPECT_EQ(copy.Columns().Items(0)->ColumnIndex, 0);  // not a field: not copied
}

TEST(OrderRecords, ResolveColumnIndex) {
  // The "Index." prefix may be left out: "DocNo" and "Index.DocNo" both give 1. An unknown or
  // empty name gives -1, never 0. "Land.ReplatLots" is unknown here although the validation
  // record, used further down, has such a column.
  const struct {
    const char* Name;
    int Index;
  } cases[] = {{"Index.DocNo", 1},        {"DocNo", 1},
               {"Address.Addressee", 64}, {"UserField.sUserField5", 80},
               {"Land.ReplatLots", -1},   {"", -1}};
  for (const auto& c : cases) {
    TColumn column;
    column.Name() = c.Name;
    column.ResolveColumnIndex();
    EXPECT_EQ(column.ColumnIndex, c.Index) << c.Name;
  }
}

// ---- the order ----

TEST(Order, UserInfoComesFromTheOrderElementsAttributes) {
  TOrder order;
  order.FromXMLString(ReadFixture("order.xml"));
  EXPECT_EQ(order.UserInfo().UID(), "42");
  EXPECT_EQ(order.UserInfo().UserName(), "jdoe");
  EXPECT_EQ(order.OrderInfo().OrderID(), "2004-555");
  EXPECT_EQ(order.OrderInfo().Legal(), "LOT 7\r\nBLOCK 2");
  // Stops the test on a wrong count, so that Items(0) is not used on an empty list.
  ASSERT_EQ(order.OrderInfo().Grantors().Count(), 1);
  EXPECT_EQ(order.OrderInfo().Grantors().Items(0)->Last(), "SELLER");
  ASSERT_EQ(order.OrderInfo().Grantees().Count(), 1);
  EXPECT_EQ(order.OrderInfo().Lands().Count(), 1);
  EXPECT_EQ(order.OrderInfo().Addresses().Count(), 1);
  ASSERT_EQ(order.SearchSets().Count(), 1);
  TSearchSet& set = *order.SearchSets().Items(0);
  EXPECT_EQ(set.Criteria()->SearchType(), "BOOK");
  ASSERT_EQ(set.Indexes().Count(), 1);
  EXPECT_TRUE(set.Indexes().Items(0)->Selected);
  ASSERT_EQ(order.Events().Count(), 1);
  EXPECT_EQ(order.Events().Items(0)->Action(), "3");

  // Written back, the user goes into a child element that reading ignores.
  const std::string written = order.ToXMLString();
  // The tag closes at once, so the written ORDER element carries no attributes; that is why the
  // user is empty after reading it again.
  EXPECT_NE(written.find("<ORDER>"), std::string::npos);
  EXPECT_NE(written.find("<UserInfo UID=\"42\" UserName=\"jdoe\"/>"), std::string::npos);
  TOrder reread;
  reread.FromXMLString(written);
  EXPECT_EQ(reread.UserInfo().UID(), "");
  EXPECT_EQ(reread.UserInfo().UserName(), "");
  // Apart from the user, the header, search sets and events do come back.
  EXPECT_EQ(reread.OrderInfo().OrderID(), "2004-555");
  EXPECT_EQ(reread.SearchSets().Count(), 1);
  EXPECT_EQ(reread.Events().Count(), 1);
}

TEST(Order, ChildElementOrder) {
  TOrder order;
  FillOrderInfo(order.OrderInfo());
  order.SearchSets().NewItem();
  order.UserInfo().UID() = "1";
  order.Events().NewItem()->Action() = "1";
  const std::string xml = order.ToXMLString();
  // "<ORDER>" keeps its closing bracket so that it cannot match "<ORDERINFO". Tags of elements
  // that carry attributes are left open at the end.
  const std::vector<const char*> inOrder = {
      "<ORDER>",      "<ORDERINFO", "<PartySecond>", "<PartyFirst>", "<Addresses>",
      "<UserFields>", "<Legals>",   "<SearchSets>",  "<UserInfo",    "<Events>"};
  // Zero works as a start because the enclosing Body element puts even the first tag further into
  // the text.
  size_t last = 0;
  for (const char* tag : inOrder) {
    const size_t at = xml.find(tag);
    ASSERT_NE(at, std::string::npos) << tag;
    EXPECT_GT(at, last) << tag;
    last = at;
  }
}

TEST(Order, AssignCopiesOnlyTheHeaderFields) {
  TOrder source;
  FillOrderInfo(source.OrderInfo());
  source.UserInfo().UID() = "7";
  source.SearchSets().NewItem();
  TOrder target;
  // Assign copies fields, and an order has none of its own (its FieldHigh is -1), so header, user
  // and search sets all stay behind.
  target.Assign(source);
  EXPECT_EQ(target.OrderInfo().OrderID(), "");
  EXPECT_EQ(target.UserInfo().UID(), "");
  EXPECT_EQ(target.SearchSets().Count(), 0);

  TOrderInfo header;
  header.Grantors().NewItem()->Last() = "KEPT";
  // Here the fields are copied, but the lists of the target stay as they were: its own grantor is
  // kept, and the source's grantees and lands do not arrive.
  header.Assign(source.OrderInfo());
  EXPECT_EQ(header.Legal(), "LOT 7\r\nBLOCK 2");
  EXPECT_EQ(header.RecordID(), source.OrderInfo().RecordID());
  ASSERT_EQ(header.Grantors().Count(), 1);
  EXPECT_EQ(header.Grantors().Items(0)->Last(), "KEPT");
  EXPECT_EQ(header.Grantees().Count(), 0);
  EXPECT_EQ(header.Lands().Count(), 0);
}

// ---- icon links ----

TEST(IconLinks, CleanColumnValue) {
  // The result is the first line that has text, trimmed, with a lone "0" counting as empty. That
  // check comes after the line is chosen, so "0\r\n5" gives nothing instead of going on to 5. It
  // compares text, not numbers, so "00" stays.
  const struct {
    const char* Text;
    const char* Want;
  } cases[] = {
      {"\r\n123\r\n456", "123"},
      {"0", ""},
      {"   ", ""},
      {"", ""},
      {" 0 ", ""},
      {"00", "00"},
      {"12\r\n0", "12"},
      {"\r\n\r\n7", "7"},
      {"0\r\n5", ""},
      {"abc def ", "abc def"},
      {"\t9\n", "9"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CleanColumnValue(c.Text), c.Want) << '"' << c.Text << '"';
  }
}

// The second grantor is there to show that only the first one reaches a link.
void FillLinkRecord(TIndex& record) {
  record.ImageID() = "12345";
  record.DocNo() = "2004/12";
  TParty* first = record.Grantors().NewItem();
  first->Last() = "VAN DYKE";
  record.Grantors().NewItem()->Last() = "SECOND";
}

TEST(IconLinks, ExpandLinkText) {
  TIndex record;
  FillLinkRecord(record);
  // Column names inside the text are replaced whatever their case, and the values are encoded for
  // a URL: "/" becomes %2F and a blank becomes "+". A known column without a value leaves nothing
  // behind, and text without column names stays unchanged.
  const struct {
    const char* Link;
    const char* Want;
  } cases[] = {
      {"img?id=index.imageid&x=INDEX.IMAGEID", "img?id=12345&x=12345"},
      {"doc=Index.DocNo", "doc=2004%2F12"},
      {"who=Grantor.Last", "who=VAN+DYKE"},  // the first line of a sub-list column
      {"id=Index.ID;page=Index.PageNo", "id=;page="},
      {"no names here", "no names here"},
      {"", ""},
  };
  for (const auto& c : cases) {
    TIconLink link;
    link.LinkText() = c.Link;
    EXPECT_EQ(link.ExpandLinkText(record), c.Want) << c.Link;
  }
  // The validation record has its own column numbers and names.
  TVIndex vrecord;
  vrecord.Addresses().NewItem()->Addressee() = "A&B";
  vrecord.Lands().NewItem()->ReplatLots() = "4";
  TIconLink link;
  link.LinkText() = "to=Address.Addressee&r=Land.ReplatLots";
  // The "&" of the value must become %26, or it would read as the start of another parameter.
  EXPECT_EQ(link.ExpandLinkText(vrecord), "to=A%26B&r=4");
}

TEST(IconLinks, IsVisibleFor) {
  // Visible names a column, and the icon is hidden when that column is empty or holds just a 0,
  // with or without blanks. An empty or unknown name shows the icon. Unlike in link texts, case
  // matters here: "index.ImageID" is no column, so the icon shows even though the image ID is
  // empty.
  const struct {
    const char* Visible;
    const char* ImageID;
    bool WithGrantor;
    bool Want;
  } cases[] = {
      {"Index.ImageID", "", false, false},
      {"Index.ImageID", "0", false, false},
      {"Index.ImageID", " 0 ", false, false},
      {"Index.ImageID", "12", false, true},
      {"ImageID", "12", false, true},
      {"", "", false, true},
      {"Bogus.Column", "", false, true},
      {"index.ImageID", "", false, true},  // no such column: shown
      {"Grantor.Last", "", false, false},
      {"Grantor.Last", "", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Visible) + "|" + c.ImageID);
    TIndex record;
    record.ImageID() = c.ImageID;
    // Without a grantor the list has no line to take a value from, which counts as empty.
    if (c.WithGrantor) record.Grantors().NewItem()->Last() = "SMITH";
    TIconLink link;
    link.Visible() = c.Visible;
    EXPECT_EQ(link.IsVisibleFor(record), c.Want);
  }
}

TEST(IconLinks, NumericValues) {
  TIconLink link;
  // The leading digits count and the rest is ignored, giving 12.
  link.IconID() = "12abc";
  // Only the low byte is kept: 258 is 256 + 2, so the value is 2.
  link.LinkType() = "258";
  EXPECT_EQ(link.IconIDValue(), 12);
  EXPECT_EQ(link.LinkTypeValue(), 2);
  // "$" marks a hexadecimal number: 1F is 16 + 15 = 31.
  link.IconID() = "$1F";
  link.LinkType() = "";
  EXPECT_EQ(link.IconIDValue(), 31);
  EXPECT_EQ(link.LinkTypeValue(), 0);
}

// ---- pick lists ----

TEST(PickList, ToStrings) {
  rtl::TStringList strings;
  // An entry already in the target shows that ToStrings clears it, even when the pick list is
  // empty.
  strings.Add("stale");
  TPickList empty;
  empty.ToStrings(strings);
  EXPECT_EQ(strings.Count(), 0);

  TPickList list;
  list.FromXMLString(ReadFixture("picklist.xml"));
  ASSERT_EQ(list.Count(), 3);
  // Added again because the call above emptied the list; a count of 3 and not 4 below shows that
  // the items replace it.
  strings.Add("stale");
  list.ToStrings(strings);
  ASSERT_EQ(strings.Count(), 3);
  EXPECT_EQ(strings[0], "WD");
  EXPECT_EQ(strings[1], "MTG");
  // The ampersand has to be escaped in XML, and the string holds it decoded.
  EXPECT_EQ(strings[2], "A & B");
}

}  // namespace
}  // namespace corvinel
