/*
 * Exercises table-described records, lists of them, their XML text form, sort keys, ownership
 * rules and a set of XML and string helpers. The record types in the first anonymous namespace
 * supply the data: typically a test fills one, turns it into text with ToXMLString, feeds that to
 * another object through FromXMLString and compares fields or exact bytes. Lists hold raw
 * pointers, and an item's Owner decides which list frees it, so the ownership tests need a memory
 * checker as well as their assertions: a leak or double free need not fail any EXPECT.
 */
#include "core/DataObject.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/Exception.h"

using namespace corvinel;
using ::testing::HasSubstr;

namespace {

// The first number of each row equals its position, and the accessors, SetField and SortKey calls
// below use that number, so a row inserted in the middle means renumbering them all. The second
// column is the XML attribute name, and the data type in the last column selects the form of the
// sort key.
constexpr TDataFieldDef kRecFields[] = {
    {0, "sName", "sName", "Name", dftString}, {1, "dDate", "dtDate", "Date", dftDate},
    {2, "mAmount", "", "", dftMoney},         {3, "nDocNo", "", "Doc #", dftNumberText},
    {4, "iCount", "", "", dftInteger},        {5, "sMemo", "", "", dftMemo},
};

class TRec : public TDataObject {
 public:
  static constexpr const char* kElementName = "Rec";
  explicit TRec(TObject* owner = nullptr) : TDataObject(owner, kRecFields) {}
  const char* ElementName() const override { return kElementName; }
  // Each accessor yields an assignable reference to the field's text, which is why the tests write
  // rec.Name() = "n". All values are strings, including dates, amounts and counts.
  CVL_FIELD(Name, 0)
  CVL_FIELD(Date, 1)
  CVL_FIELD(Amount, 2)
  CVL_FIELD(DocNo, 3)
  CVL_FIELD(Count, 4)
  CVL_FIELD(Memo, 5)
};

// A string literal cannot be a template argument, so the list's element name needs a named array
// with static storage.
inline constexpr char kRecsElement[] = "Recs";
using TRecs = TDataObjectListOf<TRec, kRecsElement>;

// Shares the leading field names of TRec, with fewer fields.
constexpr TDataFieldDef kShortFields[] = {
    {0, "sName", "", "", dftString},
    {1, "dDate", "", "", dftDate},
};
// It uses the element name of TRec but has no named accessors, so its fields are reached through
// Field(index).
class TShort : public TDataObject {
 public:
  static constexpr const char* kElementName = "Rec";
  explicit TShort(TObject* owner = nullptr) : TDataObject(owner, kShortFields) {}
  const char* ElementName() const override { return kElementName; }
};

// A composite: one field and a sub-list it creates and frees.
constexpr TDataFieldDef kOrderFields[] = {{0, "sOrderNo", "", "", dftString}};
// Each override runs the base version for the plain fields and then does the same for Recs. A
// further sub-list must be added to Assign, WriteXML and ReadXML alike, or it is silently lost in
// copies or in the XML.
class TOrder : public TDataObject {
 public:
  static constexpr const char* kElementName = "Order";
  explicit TOrder(TObject* owner = nullptr) : TDataObject(owner, kOrderFields) {}
  const char* ElementName() const override { return kElementName; }
  // The downcast is not checked at run time, so the source must really be a TOrder although the
  // signature accepts any record.
  void Assign(const TDataObject& source) override {
    TDataObject::Assign(source);
    Recs.Assign(static_cast<const TOrder&>(source).Recs);
  }
  // The base returns the element it has just made, and passing that on, rather than parent, puts
  // Recs inside the order. An empty sub-list adds no element.
  xml::TNode WriteXML(xml::TNode parent) const override {
    xml::TNode e = TDataObject::WriteXML(parent);
    Recs.WriteXML(e);
    return e;
  }
  void ReadXML(xml::TNode element) override {
    // A null element means there is nothing to read, so the sub-list must stay as it is, just as
    // the base leaves its fields alone.
    if (!element) return;
    TDataObject::ReadXML(element);
    Recs.ReadXML(element);
  }
  TRecs Recs;
};

// Joins the names with commas so that content and order can be checked in one comparison. An empty
// list and a single unnamed item both give "".
std::string Names(const TRecs& list) {
  std::string s;
  for (int i = 0; i < list.Count(); ++i) s += (i ? "," : "") + list.Items(i)->Name();
  return s;
}

// With this encoding a byte above 0x7F is a character of its own, so \xE9 is expected raw in the
// text and not as a multi-byte sequence.
const std::string kDecl = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n";

}  // namespace

// ---- XML round trips ----

TEST(RecordXml, FieldValuesRoundTripTable) {
  // A CR LF pair becomes the marker !**! in the attribute and turns back into CR LF on reading.
  // The control character \x01, which XML 1.0 cannot carry, goes out as 57345, that is 0xE000 + 1,
  // and returns as \x01. A tab is legal but is written as a reference, because a parser normalises
  // a raw tab in an attribute to a space.
  const struct {
    std::string value;     // written into sMemo
    std::string written;   // the attribute as it appears in the XML text ("" = absent)
    std::string readBack;  // sMemo of a fresh record read from that text
  } cases[] = {
      {"plain", "sMemo=\"plain\"", "plain"},
      {"A\r\nB", "sMemo=\"A!**!B\"", "A\r\nB"},
      {"A\r\n\r\nB\r\n", "sMemo=\"A!**!!**!B!**!\"", "A\r\n\r\nB\r\n"},
      {"A\rB\nC", "sMemo=\"ABC\"", "ABC"},  // lone CR and LF are dropped
      {"!**!", "", ""},                     // never written
      {"\r\n", "sMemo=\"!**!\"", ""},       // reads back as "keep": a fresh record stays empty
      {"a&b<c>d\"e'f", "sMemo=\"a&amp;b&lt;c&gt;d&quot;e&apos;f\"", "a&b<c>d\"e'f"},
      {"&amp;", "sMemo=\"&amp;amp;\"", "&amp;"},
      {"caf\xE9 \x80\xFF", "sMemo=\"caf\xE9 \x80\xFF\"", "caf\xE9 \x80\xFF"},
      {"x\x01y", "sMemo=\"x&#57345;y\"", "x\x01y"},
      {"tab\there", "sMemo=\"tab&#9;here\"", "tab\there"},
      {"  padded  ", "sMemo=\"  padded  \"", "  padded  "},
  };
  for (const auto& c : cases) {
    TRec rec;
    // A second field with a fixed value shows that an awkward sMemo does not disturb its
    // neighbour, even in the row where sMemo is not written at all.
    rec.Name() = "n";
    rec.Memo() = c.value;
    std::string xml = rec.ToXMLString();
    if (c.written.empty()) EXPECT_THAT(xml, ::testing::Not(HasSubstr("sMemo"))) << xml;
    else EXPECT_THAT(xml, HasSubstr(c.written)) << xml;
    TRec back;
    back.FromXMLString(xml);
    EXPECT_EQ(back.Memo(), c.readBack) << xml;
    EXPECT_EQ(back.Name(), "n");
  }
}

TEST(RecordXml, ApostrophesAreWrittenAsEntitiesAndReadBack) {
  const struct {
    std::string value;
    std::string written;  // the attribute in the XML text
  } cases[] = {
      {"O'Neil", "sName=\"O&apos;Neil\""},
      {"'", "sName=\"&apos;\""},
      {"''x''", "sName=\"&apos;&apos;x&apos;&apos;\""},
      {"D'Arcy & O'Neil's \"Co\"", "sName=\"D&apos;Arcy &amp; O&apos;Neil&apos;s &quot;Co&quot;\""},
      {"O'\r\nNeil", "sName=\"O&apos;!**!Neil\""},
      {"&apos;", "sName=\"&amp;apos;\""},  // the text of an entity is no apostrophe
      {"caf\xE9'\x01", "sName=\"caf\xE9&apos;&#57345;\""},
  };
  for (const auto& c : cases) {
    TRecs list;
    TRec* rec = list.NewItem();
    rec->Name() = c.value;
    rec->Memo() = "M'";
    const std::string xml = list.ToXMLString();
    EXPECT_EQ(xml, kDecl + "<Body>\n  <Recs>\n    <Rec " + c.written +
                       " sMemo=\"M&apos;\"/>\n  </Recs>\n</Body>\n");
    TRecs back;
    back.FromXMLString(xml);
    ASSERT_EQ(back.Count(), 1) << xml;
    EXPECT_EQ(back.Items(0)->Name(), c.value) << xml;
    EXPECT_EQ(back.Items(0)->Memo(), "M'");
    // Writing the read-back list again must give the same bytes, so escapes do not pile up over
    // repeated saves: the text &apos; is written as &amp;apos;, read as &apos; and written as
    // &amp;apos; once more.
    EXPECT_EQ(back.ToXMLString(), xml);
  }
}

// A record without values still writes its element, whereas a list without items writes none,
// leaving only the root.
TEST(RecordXml, ExactTextOfRecordAndList) {
  TRec rec;
  EXPECT_EQ(rec.ToXMLString(), kDecl + "<Body>\n  <Rec/>\n</Body>\n");

  TRecs list;
  EXPECT_EQ(list.ToXMLString(), kDecl + "<Body/>\n");
  list.NewItem()->Name() = "a";
  TRec* b = list.NewItem();
  // iCount is set before sName on purpose: attributes come out in field table order, not in the
  // order of assignment.
  b->Count() = "2";
  b->Name() = "b";
  EXPECT_EQ(list.ToXMLString(), kDecl +
                                    "<Body>\n"
                                    "  <Recs>\n"
                                    "    <Rec sName=\"a\"/>\n"
                                    "    <Rec sName=\"b\" iCount=\"2\"/>\n"
                                    "  </Recs>\n"
                                    "</Body>\n");
}

// Empty fields are not written, so the reader has to treat a missing attribute as empty. Otherwise
// "stale" would survive the read.
TEST(RecordXml, AllEmptyRecordReadsBackEmpty) {
  TRec rec;
  TRec back;
  back.Name() = "stale";
  back.Memo() = "stale";
  back.FromXMLString(rec.ToXMLString());
  for (int i = 0; i <= back.FieldHigh(); ++i) EXPECT_EQ(back.GetField(i), "") << i;
}

// The marker has two meanings: as the whole value it leaves the field untouched, but within longer
// text it is a line break. Attributes that match no field are skipped.
TEST(RecordXml, KeepMarkerAndAbsentAttributes) {
  TRec rec;
  rec.Name() = "old name";
  rec.Memo() = "old memo";
  rec.Count() = "7";
  rec.FromXMLString("<X><Rec sName=\"!**!\" sMemo=\"new!**!line\" sOther=\"ignored\"/></X>");
  EXPECT_EQ(rec.Name(), "old name");  // "!**!" keeps the field
  EXPECT_EQ(rec.Memo(), "new\r\nline");
  EXPECT_EQ(rec.Count(), "");  // absent attribute empties the field
}

// When no matching element is found, even in empty text, the record stays as it was. A list
// behaves differently and is emptied in that case.
TEST(RecordXml, FromXMLStringFindsOnlyADirectChildOfTheRoot) {
  const char* unchanged[] = {
      "",
      "<Body/>",
      "<Body><Other sName=\"x\"/></Body>",
      "<Body><Wrap><Rec sName=\"x\"/></Wrap></Body>",  // not a direct child
      "<Body><rec sName=\"x\"/></Body>",               // names are case-sensitive
      "<Rec sName=\"x\"/>",                            // the root itself is not looked at
  };
  for (const char* text : unchanged) {
    TRec rec;
    rec.Name() = "kept";
    rec.FromXMLString(text);
    EXPECT_EQ(rec.Name(), "kept") << text;
  }
  TRec rec;
  // The root may have any name, and the first of several matching children wins.
  rec.FromXMLString("<AnyRoot><Rec sName=\"first\"/><Rec sName=\"second\"/></AnyRoot>");
  EXPECT_EQ(rec.Name(), "first");
}

// The whole text must parse before any field or item changes. The first text already holds a
// complete sName="x" ahead of its mismatched end tag, and still the old name has to remain.
TEST(RecordXml, MalformedTextThrowsAndChangesNothing) {
  TRec rec;
  rec.Name() = "kept";
  EXPECT_THROW(rec.FromXMLString("<Body><Rec sName=\"x\"></Body>"), Exception);
  EXPECT_EQ(rec.Name(), "kept");

  TRecs list;
  list.NewItem()->Name() = "kept";
  EXPECT_THROW(list.FromXMLString("<Body><Recs>"), Exception);
  EXPECT_EQ(Names(list), "kept");
}

TEST(RecordXml, ReadFromParentAndNullElement) {
  TRec rec;
  rec.Name() = "kept";
  rec.ReadXML(xml::TNode());
  EXPECT_EQ(rec.Name(), "kept");
  auto doc = ParseXMLString("<P><Rec sName=\"x\"/></P>");
  // ReadFromParent returns the element it read, so a caller can tell whether there was one.
  // Searching below the found element gives a null node, since it has no Rec child of its own.
  xml::TNode found = rec.ReadFromParent(doc->Root());
  EXPECT_EQ(found, doc->Root().FirstChild());
  EXPECT_EQ(rec.Name(), "x");
  EXPECT_FALSE(rec.ReadFromParent(found));
}

// Items are gathered from each Recs element directly under the root, in document order, and
// replace the old content. The rest are decoys: a foreign element, loose text, a Recs one level
// too deep, a lower-case recs and a Rec nested in another Rec, which leaves 1,2,3.
TEST(ListXml, ReadsSeveralListElementsInOrder) {
  TRecs list;
  list.NewItem()->Name() = "stale";
  list.FromXMLString(
      "<Body>"
      "<Recs><Rec sName=\"1\"/><Other sName=\"no\"/>text<Rec sName=\"2\"/></Recs>"
      "<Wrap><Recs><Rec sName=\"nested\"/></Recs></Wrap>"
      "<recs><Rec sName=\"case\"/></recs>"
      "<Recs><Rec sName=\"3\"><Rec sName=\"inner\"/></Rec></Recs>"
      "</Body>");
  EXPECT_EQ(Names(list), "1,2,3");
  for (int i = 0; i < list.Count(); ++i) EXPECT_EQ(list.Items(i)->Owner(), &list);
}

// Since an empty list writes no element, reading text without one must clear the target, or an
// emptied list could not be restored. The empty string clears it too.
TEST(ListXml, EmptyListRoundTripAndEmptyText) {
  TRecs empty;
  TRecs list;
  list.NewItem()->Name() = "x";
  list.FromXMLString(empty.ToXMLString());
  EXPECT_EQ(list.Count(), 0);
  list.NewItem()->Name() = "y";
  list.FromXMLString("");
  EXPECT_EQ(list.Count(), 0);
  // Nothing is written for an empty list, so there is no element to return and the result is a
  // null node.
  EXPECT_FALSE(empty.WriteXML(ParseXMLString("<B/>")->Root()));
}

TEST(ListXml, RoundTripKeepsValuesAndOrder) {
  TRecs list;
  // The names cover the values that the format treats specially: an entity, an empty field, a high
  // byte and a line break.
  const char* names[] = {"b", "a&b", "", "\xE9", "line\r\nbreak"};
  for (const char* n : names) {
    TRec* r = list.NewItem();
    r->Name() = n;
    r->Amount() = "$1,000.00";
  }
  TRecs back;
  back.FromXMLString(list.ToXMLString());
  EXPECT_TRUE(back.Equals(list));
}

TEST(CompositeXml, SubListsLiveInsideTheRecordElement) {
  TOrder order;
  order.Field(0) = "O-1";
  order.Recs.NewItem()->Name() = "r1";
  order.Recs.NewItem()->Name() = "r2";
  std::string xml = order.ToXMLString();
  EXPECT_EQ(xml, kDecl +
                     "<Body>\n"
                     "  <Order sOrderNo=\"O-1\">\n"
                     "    <Recs>\n"
                     "      <Rec sName=\"r1\"/>\n"
                     "      <Rec sName=\"r2\"/>\n"
                     "    </Recs>\n"
                     "  </Order>\n"
                     "</Body>\n");
  TOrder back;
  back.Recs.NewItem()->Name() = "stale";
  back.FromXMLString(xml);
  EXPECT_EQ(back.Field(0), "O-1");
  EXPECT_EQ(Names(back.Recs), "r1,r2");

  TOrder copy;
  copy.Assign(order);
  EXPECT_EQ(Names(copy.Recs), "r1,r2");
  // Assign copies deeply: the copy holds records of its own, owned by its own sub-list, so either
  // order can be destroyed first.
  EXPECT_NE(copy.Recs.Items(0), order.Recs.Items(0));
  EXPECT_EQ(copy.Recs.Items(0)->Owner(), &copy.Recs);
}

// ---- fields, comparison, sort keys ----

TEST(Record, FieldAccessAndTable) {
  TRec rec;
  // FieldHigh is the last valid index, not the count: six fields give 5.
  EXPECT_EQ(rec.FieldHigh(), 5);
  EXPECT_STREQ(rec.FieldDef(3).Name, "nDocNo");
  EXPECT_EQ(rec.FieldDef(3).DataType, dftNumberText);
  // Asking for the definition of a field out of range yields one with Index -1, while reading or
  // writing such a field throws.
  EXPECT_EQ(rec.FieldDef(6).Index, -1);
  EXPECT_EQ(rec.FieldDef(-1).Index, -1);
  rec.SetField(1, "1/2/2003");
  EXPECT_EQ(rec.Date(), "1/2/2003");
  EXPECT_THROW(rec.GetField(6), Exception);
  EXPECT_THROW(rec.SetField(-1, "x"), Exception);
}

// Only the fields both records have are compared, here the first two, so the long record's memo
// does not count and the result is the same from either side. Case matters, and so does a single
// trailing blank.
TEST(Record, EqualsComparesCommonLeadingFieldsExactly) {
  TRec a;
  TShort s;
  a.Name() = "Smith";
  a.Memo() = "only in the long record";
  s.Field(0) = "Smith";
  EXPECT_TRUE(a.Equals(s));
  EXPECT_TRUE(s.Equals(a));
  s.Field(0) = "SMITH";
  EXPECT_FALSE(a.Equals(s));
  TRec b;
  b.Assign(a);
  EXPECT_TRUE(b.Equals(a));
  b.Memo() += " ";
  EXPECT_FALSE(b.Equals(a));
}

// Keys are strings made to be compared as text. Amounts are right-aligned to ten characters with
// two decimals, so $1,234.5 gives three blanks and 1234.50. Numbers become fixed-width hex, 16
// digits for dftNumberText and 8 for dftInteger, from the leading digits only: 12B counts as 12,
// hence C. Dates become year, month, day, and an unreadable date gets the fixed key 18991230. An
// empty value keeps an empty key.
TEST(Record, SortKeyTable) {
  const struct {
    int field;
    std::string value;
    std::string key;
  } cases[] = {
      {2, "$1,234.5", "   1234.50"},
      {2, "-5", "     -5.00"},
      {2, "0.125", "      0.12"},
      {2, "abc", ""},  // not an amount: sorts as empty, never throws
      {2, "$", ""},
      {3, "12", "000000000000000C"},
      {3, "-1", "FFFFFFFFFFFFFFFF"},
      {3, "12B", "000000000000000C"},
      {4, "-1", "FFFFFFFF"},
      {4, "255", "000000FF"},
      {4, "x", "00000000"},
      {1, "2/3/2004", "20040203"},
      {1, "12/31/99", "19991231"},
      {1, "not a date", "18991230"},
      {0, "Text", "Text"},
      {5, "memo", "memo"},
      {1, "", ""},
      {2, "", ""},
      {3, "", ""},
  };
  for (const auto& c : cases) {
    TRec rec;
    rec.SetField(c.field, c.value);
    EXPECT_EQ(rec.SortKey(c.field), c.key) << c.field << " " << c.value;
  }
  EXPECT_EQ(TDataObject::DateSortKey(""), "");
  EXPECT_EQ(TDataObject::DateSortKey("1-2-03"), "20030102");
}

// Rows are ordered by name, then date, then amount. Among the A rows of 2/3/2004 the padded keys
// put 9.00 before 10.50 before 1000.00, which the raw texts would not do. Lower-case "a" follows
// "B" because names compare by character code.
TEST(List, SortOrdersBySortKeysAndToleratesBadMoney) {
  TRecs list;
  const struct {
    const char* name;
    const char* date;
    const char* amount;
  } rows[] = {
      {"B", "2/3/2004", "$10"},   {"A", "2/3/2004", "$9"},        {"A", "12/1/2003", "oops"},
      {"A", "2/3/2004", "$10.5"}, {"A", "2/3/2004", "$1,000.00"}, {"a", "", ""},
  };
  for (const auto& r : rows) {
    TRec* rec = list.NewItem();
    rec->Name() = r.name;
    rec->Date() = r.date;
    rec->Amount() = r.amount;
  }
  // The "oops" amount gets an empty key. An exception from inside the comparison would abort the
  // sort and could leave the list half ordered.
  ASSERT_NO_THROW(list.Sort());
  std::vector<std::string> got;
  for (int i = 0; i < list.Count(); ++i)
    got.push_back(list.Items(i)->Name() + " " + list.Items(i)->Date() + " " +
                  list.Items(i)->Amount());
  EXPECT_EQ(got, (std::vector<std::string>{"A 12/1/2003 oops", "A 2/3/2004 $9", "A 2/3/2004 $10.5",
                                           "A 2/3/2004 $1,000.00", "B 2/3/2004 $10", "a  "}));
}

// ---- list operations and ownership (run under AddressSanitizer) ----

TEST(ListOwnership, ItemOwnedByAnotherListSurvivesDeletion) {
  // Add stores a reference and leaves the owner unchanged. The item is added again after each step
  // so that Delete, Clear and the destructor are each tried on a record the view does not own.
  auto owner = std::make_unique<TRecs>();
  TRec* item = owner->NewItem();
  item->Name() = "shared";
  {
    TRecs view;
    view.Add(item);
    EXPECT_EQ(item->Owner(), owner.get());
    view.Delete(0);
    view.Add(item);
    view.Clear();
    view.Add(item);
  }  // destroying the view leaves it alone
  EXPECT_EQ(owner->Items(0)->Name(), "shared");
  EXPECT_EQ(owner->IndexOf(item), 0);
}

TEST(ListOwnership, MergeStyleOwnerChangeMovesTheDuty) {
  auto source = std::make_unique<TRecs>();
  auto target = std::make_unique<TRecs>();
  TRec* item = source->NewItem();
  item->Name() = "moved";
  target->Add(item);
  // The owner has to change before the item leaves the source, because a list frees a record it
  // owns when it removes it. Remove returns the index at which the item was found.
  item->SetOwner(target.get());
  EXPECT_EQ(source->Remove(item), 0);
  source.reset();
  EXPECT_EQ(target->Items(0)->Name(), "moved");
  target.reset();  // frees it exactly once (LeakSanitizer and ASan would object otherwise)
}

// With two entries for one record, deleting the first must not free it, as the second still points
// to it. The next Add makes two entries again, and Clear then has to free the record once, not
// once per entry.
TEST(ListOwnership, RecordAddedTwiceIsFreedOnce) {
  TRecs list;
  TRec* item = list.NewItem();
  list.Add(item);
  list.Delete(0);
  EXPECT_EQ(list.Items(0)->Owner(), &list);  // still alive: the list still holds it
  list.Add(item);
  list.Clear();

  // Apart, beside another list's record, and freed with the list.
  TRecs other;
  TRec* shared = other.NewItem();
  {
    // At the end of this block holder contains first, a second record, shared, first, shared. Its
    // destructor must free the first two once each and leave shared to the other list.
    TRecs holder;
    TRec* first = holder.NewItem();
    holder.NewItem();
    holder.Add(shared);
    holder.Add(first);
    holder.Add(shared);
  }
  EXPECT_EQ(shared->Owner(), &other);
}

// Extract removes the entry without freeing the record and ends the list's duty, so the caller
// must free it, here through the unique_ptr.
TEST(ListOwnership, ExtractHandsTheItemToTheCaller) {
  TRecs list;
  list.NewItem()->Name() = "taken";
  std::unique_ptr<TDataObject> taken(list.Extract(0));
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(taken->GetField(0), "taken");
  EXPECT_THROW(list.Extract(0), Exception);
}

TEST(ListOwnership, CopyRefsAndAssignFromAViewOfOwnItems) {
  TRecs list;
  list.NewItem()->Name() = "x";
  TRec* y = list.NewItem();
  y->Name() = "y";
  TRecs view;
  view.Add(y);

  // The list takes over the view's references in place of its own items. x is freed because
  // nothing in the new content refers to it, while y appears in both and must not be freed on the
  // way.
  list.CopyRefs(view);  // x goes, y stays and stays owned here
  EXPECT_EQ(Names(list), "y");
  EXPECT_EQ(y->Owner(), &list);

  // The view's only item belongs to the very list being overwritten, so freeing the old items
  // first would mean copying from freed memory.
  list.Assign(view);  // deep copy made before the old items go
  EXPECT_EQ(Names(list), "y");
  // Only the address of y is compared here, as the record itself is gone. The copy was allocated
  // while y still existed, so the two addresses must differ.
  EXPECT_NE(list.Items(0), y);
  EXPECT_EQ(list.Items(0)->Owner(), &list);
  view.Extract(0);  // y was freed with the old items
}

TEST(List, AddUniqueContainsAndEquals) {
  TRecs a;
  a.NewItem()->Name() = "1";
  auto dup = std::make_unique<TRec>();
  dup->Name() = "1";
  // Contains compares by value: dup is a separate object with equal fields.
  EXPECT_TRUE(a.Contains(*dup));
  EXPECT_FALSE(a.AddUnique(dup.get()));  // the caller keeps and frees a rejected record
  auto other = std::make_unique<TRec>();
  other->Name() = "2";
  EXPECT_TRUE(a.AddUnique(other.get()));
  EXPECT_EQ(Names(a), "1,2");
  // An accepted record is still owned by the unique_ptr. Being declared after the list, it is
  // destroyed first, so its entry must go or the list would hold a dangling pointer.
  a.Remove(other.get());  // not owned: not freed

  TRecs b;
  b.NewItem()->Name() = "0";
  b.AddUniqueFrom(a);
  // The second pass adds nothing, since an equal record is already there.
  b.AddUniqueFrom(a);
  EXPECT_EQ(Names(b), "0,1");
  EXPECT_EQ(b.Items(1), a.Items(0));  // a reference, not a copy
  EXPECT_EQ(b.Items(1)->Owner(), &a);

  TRecs c;
  c.Assign(b);
  EXPECT_TRUE(c.Equals(b));
  // c holds deep copies, so this change does not reach the record that a and b share, as the last
  // check of the test confirms.
  c.Items(1)->Name() = "changed";
  EXPECT_FALSE(c.Equals(b));
  c.Delete(1);
  EXPECT_FALSE(c.Equals(b));
  b.Clear();
  EXPECT_EQ(a.Items(0)->Name(), "1");
}

TEST(List, InsertIndexOfAndBounds) {
  TRecs list;
  TRec* b = list.NewItem();
  auto a = std::make_unique<TRec>();
  list.Insert(0, a.get());
  EXPECT_EQ(list.IndexOf(a.get()), 0);
  EXPECT_EQ(list.IndexOf(b), 1);
  EXPECT_EQ(list.IndexOf(nullptr), -1);
  EXPECT_EQ(list.Remove(nullptr), -1);
  // With two items, index 3 lies beyond the end. Looking up or removing a null pointer, by
  // contrast, just reports -1.
  EXPECT_THROW(list.Insert(3, a.get()), Exception);
  EXPECT_THROW(list.Items(2), Exception);
  EXPECT_THROW(list.Delete(-1), Exception);
  // As a is destroyed before the list and keeps ownership, its entry has to be taken out first.
  list.Remove(a.get());
}

// ---- helpers ----

TEST(Helpers, JoinPairsTable) {
  // A pair with an empty value is dropped together with its label, and the separator stands only
  // between parts that remain. In the third row " Lot 5 " is trimmed to "Lot 5", then ", " and the
  // untrimmed " Blk 2 " follow, which explains the two blanks after the comma.
  const struct {
    std::string start;
    std::vector<std::pair<std::string, std::string>> pairs;
    std::string result;
  } cases[] = {
      {"", {{"Doc ", "1"}, {"Bk ", ""}, {"Pg ", "5"}}, "Doc 1, Pg 5"},
      {"Start", {{"Doc ", "1"}}, "Start, Doc 1"},
      {"", {{" Lot ", "5 "}, {" Blk ", "2 "}}, "Lot 5,  Blk 2 "},  // only the first is trimmed
      {"", {{"A", ""}, {"B", ""}}, ""},
      {"", {}, ""},
      {"", {{"", "  x"}}, "x"},
  };
  for (const auto& c : cases) {
    std::string result;
    // The size of a braced list is fixed at compile time, so each vector length needs its own
    // call. The default branch reads exactly three pairs, so a longer row would need another case.
    switch (c.pairs.size()) {
      case 0: result = JoinPairs(c.start, ", ", {}); break;
      case 1: result = JoinPairs(c.start, ", ", {{c.pairs[0].first, c.pairs[0].second}}); break;
      case 2:
        result = JoinPairs(
            c.start, ", ",
            {{c.pairs[0].first, c.pairs[0].second}, {c.pairs[1].first, c.pairs[1].second}});
        break;
      default:
        result = JoinPairs(c.start, ", ",
                           {{c.pairs[0].first, c.pairs[0].second},
                            {c.pairs[1].first, c.pairs[1].second},
                            {c.pairs[2].first, c.pairs[2].second}});
    }
    EXPECT_EQ(result, c.result) << c.start;
  }
  EXPECT_EQ(MinInt(-1, 3), -1);
}

// Both CR and LF are dropped here, even as a pair, whereas a record's writer turns the pair into a
// marker. An existing entity has its ampersand escaped again, and tabs and control characters pass
// through.
TEST(Helpers, CleanXMLValueTable) {
  const std::pair<std::string, std::string> cases[] = {
      {"a&b", "a&amp;b"},
      {"<tag>", "&lt;tag&gt;"},
      {"say \"hi\"", "say &quot;hi&quot;"},
      {"O'Neil", "O&apos;Neil"},
      {"a\r\nb\rc\nd", "abcd"},
      {"&amp;", "&amp;amp;"},
      {"\xE9\t\x01", "\xE9\t\x01"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(CleanXMLValue(in), out) << in;
}

// The last argument decides whether empty values are skipped, and attributes keep the given order.
// Values are passed raw and escaped on serialising, so a value escaped beforehand would end up
// escaped twice.
TEST(Helpers, AddXMLElementSkipEmptyAndOrder) {
  auto doc = xml::TDocument::Create("Body");
  AddXMLElement(doc->Root(), "E", {{"b", "2"}, {"a", ""}, {"c", "x'y"}}, false);
  AddXMLElement(doc->Root(), "E", {{"b", "2"}, {"a", ""}}, true);
  EXPECT_EQ(doc->Serialize(),
            kDecl + "<Body><E b=\"2\" a=\"\" c=\"x&apos;y\"/><E b=\"2\"/></Body>\n");
  EXPECT_EQ(doc->Root().FirstChild().GetAttribute("c"), "x'y");
}

// In the first call the element name is fine and only the attribute is bad, so this also checks
// that no half-built E stays in the parent.
TEST(Helpers, AddXMLElementHostileNamesThrowAndLeaveTheParent) {
  auto doc = xml::TDocument::Create("Body");
  EXPECT_THROW(AddXMLElement(doc->Root(), "E", {{"bad name", "v"}}, true), Exception);
  EXPECT_THROW(AddXMLElement(doc->Root(), "<E>", {{"a", "v"}}, true), Exception);
  EXPECT_FALSE(doc->Root().HasChildNodes());
}

TEST(Helpers, IndentXMLNodeNestsTwoSpacesPerLevel) {
  auto doc = ParseXMLString("<a><b><c/><c/></b><d/>tail</a>");
  IndentXMLDocument(*doc);
  EXPECT_EQ(doc->Serialize(), kDecl +
                                  "<a>\n"
                                  "  <b>\n"
                                  "    <c/>\n"
                                  "    <c/>\n"
                                  "  </b>\n"
                                  "  <d/>\n"
                                  "  tail</a>\n");  // a text last child gets no closing break
  auto sub = ParseXMLString("<a><b><c/></b></a>");
  // The level is that of the node itself: at 3 its children get 2 * (3 + 1) = 8 blanks and its end
  // tag 2 * 3 = 6. Its start tag does not move.
  IndentXMLNode(sub->Root().FirstChild(), 3);
  EXPECT_EQ(sub->Root().Xml(), "<a><b>\n        <c/>\n      </b></a>");
}

// A document type declaration is refused outright, so no entity gets expanded. The long run of '<'
// must end in an ordinary Exception, not exhaust the stack.
TEST(Helpers, ParseXMLStringRefusesHostileDocuments) {
  EXPECT_THROW(ParseXMLString("<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>"), Exception);
  EXPECT_THROW(ParseXMLString(std::string(100000, '<')), Exception);
}

namespace {
// Writes a chain of `depth` nested elements, each with an empty sibling leaf, below its own
// element, and `text` into the innermost one when given.
class TShape : public TDataObject {
 public:
  TShape(int depth, const char* text)
      : TDataObject(nullptr, kRecFields), depth_(depth), text_(text) {}
  const char* ElementName() const override { return "Shape"; }
  xml::TNode WriteXML(xml::TNode parent) const override {
    xml::TNode e = TDataObject::WriteXML(parent);
    xml::TNode inner = e;
    // Each step goes one L deeper and gives it an empty Leaf, so depth 2 makes Shape > L > (Leaf,
    // L > Leaf). At depth 0 any text goes straight into Shape.
    for (int i = 0; i < depth_; ++i) {
      inner = inner.AppendElement("L");
      inner.AppendElement("Leaf");
    }
    if (text_) inner.AppendChild(inner.NewText(text_));
    return e;
  }

 private:
  int depth_;
  // Only the pointer is kept, so the text must outlive the object, as the string literals used
  // here do. Null means no text node, which differs from a text of blanks.
  const char* text_;
};
}  // namespace

// Builds the same content twice, once through ToXMLString and once as a tree under a Body root
// that XMLDocToString lays out, and requires identical bytes. A change to indentation or escaping
// in one route has to be made in the other.
TEST(RecordXml, ToXMLStringLaysOutEveryShapeAsXMLDocToString) {
  // Nesting around the depth where the serialiser stops indenting, and text in the tree.
  const struct {
    int depth;
    const char* text;
  } cases[] = {{0, nullptr},  {2, nullptr},  {27, nullptr},      {28, nullptr}, {29, nullptr},
               {30, nullptr}, {40, nullptr}, {2, "text & more"}, {2, "  "}};
  for (const auto& c : cases) {
    TShape rec(c.depth, c.text);
    rec.Field(0) = "n<&>";
    auto doc = xml::TDocument::Create("Body");
    rec.WriteXML(doc->Root());
    EXPECT_EQ(rec.ToXMLString(), XMLDocToString(*doc)) << c.depth << (c.text ? c.text : "");
  }
}
