// Record documents are read and written streamed (no tree in between) wherever every record of
// them allows it. These tests hold the streamed forms to what the tree's reader and writer do
// with the same records and text, byte for byte.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Criteria.h"
#include "core/DataObject.h"
#include "core/Index.h"
#include "core/Order.h"
#include "platform/rtl/Exception.h"
#include "platform/xml/Stream.h"

namespace corvinel {
namespace {

using ::testing::HasSubstr;

// Field values that test every escape: markup characters, apostrophes and the text of their
// entity, CR LF and the line-break marker, lone CR and LF, tabs and control bytes, ISO-8859-1
// high bytes, padding, empty values.
const std::string kValues[] = {
    "plain",
    "a&b<c>d\"e'f",
    "O'Neil",
    "&apos;",
    "",
    "&amp; &lt;",
    "line\r\nbreak",
    "\r\n",
    "!**!",
    "lone\rcr\nlf",
    "tab\there",
    "caf\xE9 \x80\xFF",
    "x\x01y\x1F",
    "  padded  ",
    "\x7F",
    std::string(300, 'L'),
    "D'Arcy\r\n&'\"",
    "a!**!b",
    "",
    "'",
};

// Fills every field (values in turn from `start`), every sub-record and two items of every
// list, down to `depth` levels.
void Fill(TDataObject& record, size_t& next, int depth) {
  for (int i = 0; i <= record.FieldHigh(); ++i)
    record.SetField(i, kValues[next++ % std::size(kValues)]);
  if (auto* index = dynamic_cast<TIndexRecord*>(&record)) index->Selected = next % 3 == 0;
  if (auto* problem = dynamic_cast<TProblemMessage*>(&record)) {
    problem->LandID = static_cast<int32_t>(next);
    problem->IsValidated = next % 2 == 0;
    problem->ProblemMessage = kValues[next++ % std::size(kValues)];
  }
  if (depth == 0) return;
  for (const TChildDef& child : record.Children()) {
    if (child.List) {
      TDataObjectList& list = *child.List(record);
      for (int k = 0; k < 2; ++k) Fill(*list.NewItem(), next, depth - 1);
    } else {
      Fill(child.EnsureRecord(record), next, depth - 1);
    }
  }
}

template <class T>
std::unique_ptr<T> Filled(size_t start) {
  auto record = std::make_unique<T>();
  if constexpr (std::is_base_of_v<TDataObjectList, T>) {
    for (int k = 0; k < 3; ++k) Fill(*record->NewItem(), start, 4);
  } else {
    Fill(*record, start, 4);
  }
  return record;
}

// What the tree's writer gives.
template <class T>
std::string TreeText(const T& record) {
  auto doc = xml::TDocument::CreateForOutput("Body");
  record.WriteXML(doc->Root());
  return XMLDocToString(*doc);
}

// What the tree's reader does with text.
void TreeRead(TDataObject& record, const std::string& text) {
  auto doc = ParseXMLString(text);
  record.ReadFromParent(doc->Root());
}
void TreeRead(TDataObjectList& list, const std::string& text) {
  auto doc = ParseXMLString(text);
  list.ReadXML(doc->Root());
}

std::string Message(const std::function<void()>& run) {
  try {
    run();
  } catch (const Exception& e) {
    return e.what();
  }
  return "(no exception)";
}

template <class T>
void ExpectWritesAsTheTree(size_t start) {
  auto record = Filled<T>(start);
  EXPECT_EQ(record->ToXMLString(), TreeText(*record)) << typeid(T).name() << " from " << start;
}

// Reads text into two records prepared alike (stale values in them), one streamed, one through
// the tree, and compares all they hold.
template <class T>
void ExpectReadsAsTheTree(const std::string& text) {
  auto streamed = Filled<T>(7);
  auto tree = Filled<T>(7);
  streamed->FromXMLString(text);
  TreeRead(*tree, text);
  EXPECT_EQ(streamed->ToXMLString(), tree->ToXMLString()) << typeid(T).name() << "\n" << text;
}

}  // namespace

TEST(RecordStream, WritesExactlyWhatTheTreeWrites) {
  for (size_t start : {0, 5, 11}) {
    ExpectWritesAsTheTree<TSearchSet>(start);
    ExpectWritesAsTheTree<TValidationSearchSet>(start);
    ExpectWritesAsTheTree<TOrder>(start);
    ExpectWritesAsTheTree<TLayout>(start);
    ExpectWritesAsTheTree<TMailResults>(start);
    ExpectWritesAsTheTree<TIndexes>(start);
    ExpectWritesAsTheTree<TIndex>(start);
    ExpectWritesAsTheTree<TEvents>(start);
  }
  // Empty records and lists.
  EXPECT_EQ(TSearchSet().ToXMLString(), TreeText(TSearchSet()));
  EXPECT_EQ(TIndexes().ToXMLString(), TreeText(TIndexes()));
}

TEST(RecordStream, ReadsTheirOwnTextAsTheTreeDoes) {
  ExpectReadsAsTheTree<TSearchSet>(Filled<TSearchSet>(3)->ToXMLString());
  ExpectReadsAsTheTree<TValidationSearchSet>(Filled<TValidationSearchSet>(3)->ToXMLString());
  ExpectReadsAsTheTree<TOrder>(Filled<TOrder>(3)->ToXMLString());
  ExpectReadsAsTheTree<TLayout>(Filled<TLayout>(3)->ToXMLString());
  ExpectReadsAsTheTree<TMailResults>(Filled<TMailResults>(3)->ToXMLString());
  ExpectReadsAsTheTree<TIndexes>(Filled<TIndexes>(3)->ToXMLString());
}

TEST(RecordStream, ReadsIrregularTextAsTheTreeDoes) {
  const std::string searchSets[] = {
      // The first SearchSet and the first SearchCriteria count; every Indexes list element
      // directly under the set adds its Index items; nested, wrapped and unknown elements,
      // text and comments are passed over.
      "<Body>text<!-- c -->"
      "<SearchSet DateRun=\"d1\" xmlns:p=\"urn:p\" p:MDYEffectiveDateFrom=\"bound\""
      " u:MDYEffectiveDateTo=\"unbound\">"
      "<SearchCriteria SearchType=\"Name\"><SearchOptions/></SearchCriteria>"
      "<SearchCriteria SearchType=\"Second\"/>"
      "<Indexes><Index DocNo=\"1\" Selected=\"True\">"
      "<PartyFirst><Name Full=\"SMITH, JOHN A\"/><Other/><Name Last=\"O&apos;BRIEN\" First=\"PAT\"/>"
      "</PartyFirst>"
      "<Indexes><Index DocNo=\"nested\"/></Indexes></Index>junk<Other DocNo=\"x\"/>"
      "<Index DocNo=\"!**!\" Comment=\"a!**!b\" FullLegal=\"&#233;&#57345;&amp;\"/></Indexes>"
      "<Wrap><Indexes><Index DocNo=\"wrapped\"/></Indexes></Wrap>"
      "<indexes><Index DocNo=\"case\"/></indexes>"
      "<Indexes><Index DocNo=\"2\" Selected=\"False\"><Legals><Legal Lots=\"1\"/></Legals></Index>"
      "</Indexes>"
      "<Warnings><Warning Value=\"w1\"/><Warning Value=\"w2\"/></Warnings>"
      "</SearchSet><SearchSet DateRun=\"second\"/></Body>",
      // The set is no direct child of the root: nothing is read.
      "<Body><Wrap><SearchSet DateRun=\"x\"/></Wrap></Body>",
      "<SearchSet DateRun=\"root itself\"/>",
      // The set without criteria, lists or fields: lists empty, the criteria kept.
      "<Body><SearchSet/></Body>",
      // One text over two lines, not two texts.
      // NOLINTNEXTLINE(bugprone-suspicious-missing-comma)
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Body><SearchSet DateRun=\"\xC3\xA9\xE2\x82\xAC\"/>"
      "</Body>",
  };
  for (const std::string& text : searchSets) ExpectReadsAsTheTree<TSearchSet>(text);

  // The user comes from attributes of the ORDER element itself.
  ExpectReadsAsTheTree<TOrder>(
      "<Body><ORDER UID=\"7\" UserName=\"O'Neil\"><ORDERINFO OrderID=\"5\"/>"
      "<SearchSets><SearchSet DateRun=\"a\"><Indexes><Index DocNo=\"1\"/></Indexes></SearchSet>"
      "</SearchSets><UserInfo UID=\"child\"/></ORDER></Body>");
  ExpectReadsAsTheTree<TValidationSearchSet>(
      "<Body><ValidationSearchSet ID=\"1\"><ProblemMessages>"
      "<ProblemMessage LandID=\"12\" IsValidated=\"True\" ProblemMessage=\"bad &apos;lot&apos;\"/>"
      "<ProblemMessage/></ProblemMessages></ValidationSearchSet></Body>");
  ExpectReadsAsTheTree<TIndexes>(
      "<Body><Indexes><Index DocNo=\"1\"/></Indexes><Other/><Indexes><Index DocNo=\"2\"/>"
      "</Indexes></Body>");
  ExpectReadsAsTheTree<TIndexes>("<Body/>");
}

// Text as we write it (plain values) is read without libxml2; when something only libxml2
// reads turns up late in it, the whole text is read again by libxml2 and nothing read before
// is kept twice or applied.
TEST(RecordStream, TextLeftToLibxml2HalfWayIsReadOnceWhole) {
  TSearchSet set;
  set.DateRun() = "6/11/2024";
  set.Criteria()->SearchType() = "Name";
  for (int n = 0; n < 3; ++n) {
    TIndex& index = *set.Indexes().NewItem();
    index.DocNo() = std::to_string(n);
    index.Comment() = "BK <A> & \"B\"\r\nO'BRIEN MU\xD1OZ";
    index.Selected = n == 1;
    index.Grantors().NewItem()->Full() = "SMITH, JOHN";
    index.Lands().NewItem()->Lots() = "7";
  }
  const std::string text = set.ToXMLString();
  class TNothing final : public xml::TStreamHandler {
    void StartElement(std::string_view, std::span<const xml::TAttribute>) override {}
    void EndElement() override {}
  } nothing;
  ASSERT_TRUE(xml::ReadPlain(text, nothing));
  const size_t end = text.rfind("</Body>");
  const size_t inSet = text.rfind("</SearchSet>");
  const std::string late[] = {
      text,
      text.substr(0, end) + "<!-- late -->" + text.substr(end),
      text.substr(0, end) + "text" + text.substr(end),
      text.substr(0, inSet) + "<Indexes><Index DocNo=\"&#8364;\"/></Indexes>" + text.substr(inSet),
  };
  for (const std::string& t : late) {
    ExpectReadsAsTheTree<TSearchSet>(t);
    ExpectReadsAsTheTree<TIndexes>(t);
    TSearchSet read;
    read.FromXMLString(t);
    EXPECT_EQ(read.Indexes().Count(),
              set.Indexes().Count() + (t.find("#8364") != std::string::npos));
  }
}

TEST(RecordStream, SetWithoutCriteriaGetsOneFromTheText) {
  TSearchSet set;
  set.SetCriteria(nullptr);
  set.FromXMLString("<Body><SearchSet><SearchCriteria SearchType=\"Land\"/></SearchSet></Body>");
  ASSERT_NE(set.Criteria(), nullptr);
  EXPECT_EQ(set.Criteria()->SearchType(), "Land");
  EXPECT_EQ(set.Criteria()->Owner(), &set);
}

// Malformed text is refused with the tree reader's message, and the records keep all they held
// (the streamed reader meets good elements before the fault).
TEST(RecordStream, MalformedTextIsRefusedAndChangesNothing) {
  const std::string good = "<Body><SearchSet DateRun=\"new\"><Indexes><Index DocNo=\"1\"/>";
  const struct {
    std::string text;
    const char* message;
  } cases[] = {
      {good + "</SearchSet></Body>", "Opening and ending tag mismatch"},
      {good + "<Index DocNo=\"2\" DocNo=\"3\"/></Indexes></SearchSet></Body>",
       "Attribute DocNo redefined"},
      {good + "<Index DocNo=\"&#0;\"/></Indexes></SearchSet></Body>", "invalid xmlChar value 0"},
      {good + "</Indexes></SearchSet></Body><Body/>", "Extra content at the end of the document"},
      {good + "<Index DocNo=\"&nope;\"/></Indexes></SearchSet></Body>",
       "Entity 'nope' not defined"},
      {good + "<Index DocNo=\"<\"/></Indexes></SearchSet></Body>",
       "Unescaped '<' not allowed in attributes values"},
      {"<!DOCTYPE Body><Body><SearchSet DateRun=\"new\"/></Body>",
       "XML documents with a document type declaration are not accepted."},
      {good, "Premature end of data"},
      {"no markup", "Start tag expected, '<' not found"},
  };
  for (const auto& c : cases) {
    auto set = Filled<TSearchSet>(1);
    const std::string before = set->ToXMLString();
    const std::string message = Message([&] { set->FromXMLString(c.text); });
    EXPECT_THAT(message, HasSubstr(c.message)) << c.text;
    EXPECT_EQ(message, Message([&] { ParseXMLString(c.text); })) << c.text;
    EXPECT_EQ(set->ToXMLString(), before) << c.text;

    auto list = Filled<TIndexes>(1);
    const std::string listBefore = list->ToXMLString();
    EXPECT_EQ(Message([&] { list->FromXMLString(c.text); }), message) << c.text;
    EXPECT_EQ(list->ToXMLString(), listBefore) << c.text;
  }
}

// A read given a memory budget counts what its records take, not how many there are or how
// long the text is: bare rows cost far more than their text, long values cost their length.
// Past the budget the read stops and the set keeps what it held.
TEST(RecordStream, ABudgetBoundsTheMemoryOfTheRecordsRead) {
  constexpr size_t kBudget = size_t{1} << 20;
  const auto rows = [](int count, const std::string& row) {
    std::string text = "<Body><SearchSet DateRun=\"new\"><Indexes>";
    for (int i = 0; i < count; ++i) text += row;
    return text + "</Indexes></SearchSet></Body>";
  };
  const std::string comment(20000, 'c');
  const struct {
    const char* name;
    std::string text;
    int read;  // rows read, or -1: refused
  } cases[] = {
      {"700 bare rows", rows(700, "<Index/>"), 700},
      {"20,000 bare rows in 160 KB", rows(20000, "<Index/>"), -1},
      {"20 rows of 20 KB", rows(20, "<Index Comment=\"" + comment + "\"/>"), 20},
      {"100 rows of 20 KB", rows(100, "<Index Comment=\"" + comment + "\"/>"), -1},
      {"700 rows of two parties each",
       rows(700, "<Index><PartyFirst><Name/><Name/></PartyFirst></Index>"), -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto set = Filled<TSearchSet>(1);
    const std::string before = set->ToXMLString();
    if (c.read < 0) {
      EXPECT_THROW(set->FromXMLString(c.text, kBudget), ERecordBudget);
      EXPECT_TRUE(set->ToXMLString() == before);
    } else {
      EXPECT_TRUE(set->FromXMLString(c.text, kBudget));
      EXPECT_EQ(set->Indexes().Count(), c.read);
    }
    // Without a budget every one of them reads.
    auto unbounded = Filled<TSearchSet>(1);
    EXPECT_TRUE(unbounded->FromXMLString(c.text));
  }
}

namespace {
// A wide table (more fields than the reader keeps flags for inline) with names twice.
constexpr TDataFieldDef kWideFields[] = {
    {0, "f0", "", "", dftString},     {1, "f1", "", "", dftString},
    {2, "twice", "", "", dftString},  {3, "f3", "", "", dftString},
    {4, "f4", "", "", dftString},     {5, "f5", "", "", dftString},
    {6, "f6", "", "", dftString},     {7, "f7", "", "", dftString},
    {8, "f8", "", "", dftString},     {9, "f9", "", "", dftString},
    {10, "f10", "", "", dftString},   {11, "f11", "", "", dftString},
    {12, "f12", "", "", dftString},   {13, "f13", "", "", dftString},
    {14, "f14", "", "", dftString},   {15, "f15", "", "", dftString},
    {16, "f16", "", "", dftString},   {17, "f17", "", "", dftString},
    {18, "f18", "", "", dftString},   {19, "f19", "", "", dftString},
    {20, "f20", "", "", dftString},   {21, "f21", "", "", dftString},
    {22, "f22", "", "", dftString},   {23, "f23", "", "", dftString},
    {24, "f24", "", "", dftString},   {25, "f25", "", "", dftString},
    {26, "f26", "", "", dftString},   {27, "f27", "", "", dftString},
    {28, "f28", "", "", dftString},   {29, "f29", "", "", dftString},
    {30, "f30", "", "", dftString},   {31, "f31", "", "", dftString},
    {32, "f32", "", "", dftString},   {33, "f33", "", "", dftString},
    {34, "f34", "", "", dftString},   {35, "f35", "", "", dftString},
    {36, "f36", "", "", dftString},   {37, "f37", "", "", dftString},
    {38, "f38", "", "", dftString},   {39, "f39", "", "", dftString},
    {40, "f40", "", "", dftString},   {41, "f41", "", "", dftString},
    {42, "f42", "", "", dftString},   {43, "f43", "", "", dftString},
    {44, "f44", "", "", dftString},   {45, "f45", "", "", dftString},
    {46, "f46", "", "", dftString},   {47, "f47", "", "", dftString},
    {48, "f48", "", "", dftString},   {49, "f49", "", "", dftString},
    {50, "f50", "", "", dftString},   {51, "f51", "", "", dftString},
    {52, "f52", "", "", dftString},   {53, "f53", "", "", dftString},
    {54, "f54", "", "", dftString},   {55, "f55", "", "", dftString},
    {56, "f56", "", "", dftString},   {57, "f57", "", "", dftString},
    {58, "f58", "", "", dftString},   {59, "f59", "", "", dftString},
    {60, "f60", "", "", dftString},   {61, "f61", "", "", dftString},
    {62, "f62", "", "", dftString},   {63, "f63", "", "", dftString},
    {64, "f64", "", "", dftString},   {65, "f65", "", "", dftString},
    {66, "twice", "", "", dftString}, {67, "f67", "", "", dftString},
    {68, "f1", "", "", dftString},    {69, "last", "", "", dftString},
};

class TWide : public TDataObject {
 public:
  static constexpr const char* kElementName = "Wide";
  explicit TWide(TObject* owner = nullptr) : TDataObject(owner, kWideFields) {}
  const char* ElementName() const override { return kElementName; }
  CVL_STREAMS_XML
};
inline constexpr char kWidesElement[] = "Wides";
using TWides = TDataObjectListOf<TWide, kWidesElement>;

// Three items, every field filled.
template <class TList>
void FillThree(TList& list) {
  size_t next = 0;
  for (int k = 0; k < 3; ++k) Fill(*list.NewItem(), next, 0);
}
}  // namespace

TEST(RecordStream, FieldsFoundByNameInAWideTableWithNamesTwice) {
  TWides list;
  FillThree(list);
  list.Items(1)->Field(66).clear();  // the first of the pair alone
  list.Items(2)->Field(2).clear();   // the second alone
  EXPECT_EQ(list.ToXMLString(), TreeText(list));

  const std::string text =
      "<Body><Wides><Wide last=\"z\" twice=\"both\" f1=\"one\" f69=\"no field\" f64=\"64\"/>"
      "<Wide twice=\"!**!\" f65=\"x!**!y\"/></Wides></Body>";
  TWides streamed;
  streamed.FromXMLString(text);
  ASSERT_EQ(streamed.Count(), 2);
  const TWide& first = *streamed.Items(0);
  EXPECT_EQ(first.Field(2), "both");
  EXPECT_EQ(first.Field(66), "both");
  EXPECT_EQ(first.Field(1), "one");
  EXPECT_EQ(first.Field(68), "one");
  EXPECT_EQ(first.Field(64), "64");
  EXPECT_EQ(first.Field(69), "z");
  EXPECT_EQ(first.Field(0), "");
  EXPECT_EQ(streamed.Items(1)->Field(65), "x\r\ny");
  TWides tree;
  TreeRead(tree, text);
  EXPECT_EQ(streamed.ToXMLString(), tree.ToXMLString());
}

namespace {
// Hook attributes: one named as a field takes the field's place, one set twice keeps its first
// place, as setting them on the tree's element does.
class THooked : public TWide {
 public:
  using TWide::TWide;
  void WriteAttributes(TXMLAttributeSink& attributes) const override {
    attributes.SetClean("f3", "hook's <3>");
    attributes.Set("extra", "first");
    attributes.Set("extra", "second & last");
    attributes.SetClean("twice", "\r\nx'");
  }
};
inline constexpr char kHookedElement[] = "Hooked";
using THookeds = TDataObjectListOf<THooked, kHookedElement>;
}  // namespace

TEST(RecordStream, HookAttributesReplaceFieldsAsOnTheTree) {
  THookeds list;
  FillThree(list);
  list.Items(1)->Field(3).clear();  // the hook's value where the field is empty
  EXPECT_EQ(list.ToXMLString(), TreeText(list));
}

// Texts far longer than the room the writer sets aside for them (values mostly escapes, CR LF
// pairs among them), the room running out inside a value and inside an escape's run.
TEST(RecordStream, LongEscapedTextsAsTheTreeWrites) {
  const std::string heavy[] = {
      std::string(5000, '\x01'),
      "&<>\"'\r\n\r\r\n\n\t",
      std::string(70000, '&'),
      "a\r\n" + std::string(3000, '"') + "\r\nb",
  };
  TWides list;
  for (int k = 0; k < 20; ++k) {
    TWide& wide = *list.NewItem();
    for (int i = 0; i <= wide.FieldHigh(); ++i)
      wide.SetField(i, heavy[static_cast<size_t>(k + i) % std::size(heavy)].substr(0, 40 + 7 * i));
  }
  list.Items(10)->Field(5) = heavy[2];
  EXPECT_EQ(list.ToXMLString(), TreeText(list));
}

}  // namespace corvinel
