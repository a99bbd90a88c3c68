/*
 * Exercises typed bindings over XML documents: small node and collection classes tie accessors to
 * element names, and the tests build or load a document, change it through them and compare the
 * serialised text, counts and error messages. A document hands out its root, typed by
 * GetDocBinding or plain by DocumentElement, and children and lists are reached from there.
 * Reading has effects: while NodeAutoCreate is on, asking for an absent child or attribute creates
 * it empty, so the order of calls, reads included, decides the expected XML. Steps within a test
 * build on each other, so a call added midway can shift later counts and text.
 */
#include "platform/xml/DataBinding.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using corvinel::EConvertError;
using corvinel::Exception;
using namespace corvinel::xml;
using testing::HasSubstr;

// Bindings of the shapes the system's documents use: a node with attributes, text elements
// and a complex child; a collection bound to its own element; a list over repeated children of
// its owner; a collection as the root.
class TParty : public TXMLNode {
 public:
  void SetLastName(std::u16string_view v) { SetChildValue("sLastName", v); }
  std::u16string LastName() { return ChildValue("sLastName"); }
  void SetFirstName(std::u16string_view v) { SetChildValue("sFirstName", v); }
};

// Gives typed access by casting in the base's templates; which elements count as items is settled
// by whoever creates the list, here TMatch with the name "Party".
class TPartyList : public TXMLNodeCollection {
 public:
  std::shared_ptr<TParty> Add() { return AddItemAs<TParty>(); }
  std::shared_ptr<TParty> Items(int i) { return ItemAs<TParty>(i); }
};

// Its parties have no wrapping element: the list covers the "Party" children of the match itself,
// so they sit beside sRepType in the XML.
class TMatch : public TXMLNode {
 public:
  void AfterConstruction() override {
    // The registration makes a "Party" child come up as a TParty, which the casts in TPartyList
    // rely on. The overrides in these bindings register first and call the base last.
    RegisterChildNode<TParty>("Party");
    parties_ = CreateCollection<TPartyList>("Party").get();
    TXMLNode::AfterConstruction();
  }
  // Turns the raw member into a shared handle, so callers get the same list object on each call.
  std::shared_ptr<TPartyList> Party() { return Handle(parties_); }
  void SetRepType(std::u16string_view v) { SetChildValue("sRepType", v); }

 private:
  TPartyList* parties_ = nullptr;  // owned by this node
};

// Serves both as a child of TReport and as a document's root; in both cases the items are its own
// "Match" children.
class TMatches : public TXMLNodeCollection {
 public:
  void AfterConstruction() override {
    RegisterChildNode<TMatch>("Match");
    // Without the tag the collection could not tell its items from other children: a sibling such
    // as "Other" must not be counted or cleared.
    SetItemTag("Match");
    TXMLNodeCollection::AfterConstruction();
  }
  std::shared_ptr<TMatch> Add() { return AddItemAs<TMatch>(); }
  std::shared_ptr<TMatch> Insert(int i) { return InsertItemAs<TMatch>(i); }
  std::shared_ptr<TMatch> Match(int i) { return ItemAs<TMatch>(i); }
};

// Here "Party" is one single child reached through ChildNodeAs, unlike in TMatch, where the same
// name makes a list.
class TReport : public TXMLNode {
 public:
  void AfterConstruction() override {
    RegisterChildNode<TParty>("Party");
    RegisterChildNode<TMatches>("Matches");
    TXMLNode::AfterConstruction();
  }
  std::shared_ptr<TParty> Party() { return ChildNodeAs<TParty>("Party"); }
  std::shared_ptr<TMatches> Matches() { return ChildNodeAs<TMatches>("Matches"); }
};

// The document's own handle is a temporary that ends here; the returned root keeps the document
// alive.
std::shared_ptr<TReport> NewReport() {
  return TXMLDocument::New()->GetDocBinding<TReport>("IdentityReport");
}

// Serialises the element alone, without an XML declaration, and converts it to UTF-8 so that the
// expected text can be written as plain string literals.
std::string Xml(const TXMLNode& node) {
  std::u16string wide = node.XML();
  return WideToUtf8(wide);
}

TEST(DataBinding, ElementsAppearInTheOrderFirstTouched) {
  auto report = NewReport();
  EXPECT_EQ(Xml(*report), "<IdentityReport/>");
  report->SetAttributeBoolean("bRepFound", false);
  EXPECT_EQ(Xml(*report), "<IdentityReport bRepFound=\"False\"/>");

  report->SetChildValue("dSearchedAt", u"today");
  // This read fixes the place of dLastUpdated between dSearchedAt and Party in the text expected
  // below.
  EXPECT_EQ(report->ChildValue("dLastUpdated"), u"");  // reading creates it, empty
  report->Party()->SetLastName(u"Doe");
  report->Party()->SetLastName(u"Roe");  // the same single element: the last value wins
  report->Party()->SetFirstName(u"");    // present and empty
  // Kept until the end of the test to show that Match(0) later returns this very object and not a
  // second wrapper for the same element.
  auto first = report->Matches()->Add();
  first->SetRepType(u"Patriot Report");
  first->Party()->Add()->SetLastName(u"A");
  first->Party()->Add()->SetLastName(u"B");
  report->Matches()->Add()->SetRepType(u"Fraud Alerts");
  EXPECT_EQ(Xml(*report),
            "<IdentityReport bRepFound=\"False\"><dSearchedAt>today</dSearchedAt>"
            "<dLastUpdated/><Party><sLastName>Roe</sLastName><sFirstName/></Party>"
            "<Matches><Match><sRepType>Patriot Report</sRepType>"
            "<Party><sLastName>A</sLastName></Party><Party><sLastName>B</sLastName></Party>"
            "</Match><Match><sRepType>Fraud Alerts</sRepType></Match></Matches>"
            "</IdentityReport>");
  EXPECT_EQ(report->Matches()->Count(), 2);
  EXPECT_EQ(report->Matches()->Match(0)->Party()->Items(1)->LastName(), u"B");
  // Node objects are made once per element and kept.
  EXPECT_EQ(report->Matches()->Match(0).get(), first.get());
}

TEST(DataBinding, CollectionInsertDeleteAndIndexErrors) {
  auto doc = TXMLDocument::New();
  auto matches = doc->GetDocBinding<TMatches>("Matches");
  matches->AddChild("Other");  // not an item: items are the children named by the item tag
  matches->Add()->SetRepType(u"1");
  matches->Add()->SetRepType(u"2");
  matches->Insert(0)->SetRepType(u"0");
  // An index equal to the count is allowed and appends: three items exist here, so 3 is the
  // position after the last.
  matches->Insert(3)->SetRepType(u"3");
  ASSERT_EQ(matches->Count(), 4);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(matches->Match(i)->ChildValue("sRepType"), std::u16string(1, u'0' + i));

  // With four items, 4 and -1 lie just outside the range for reading. Insert would still accept 4,
  // so its case uses 6. The child nodes number five, "Other" included, so 7 is out of range there.
  struct Case {
    std::function<void()> call;
    const char* message;
  } cases[] = {
      {[&] { matches->Match(4); }, "List index out of bounds (4)"},
      {[&] { matches->Match(-1); }, "List index out of bounds (-1)"},
      {[&] { matches->Insert(6); }, "List index out of bounds (6)"},
      {[&] { matches->Delete(9); }, "List index out of bounds (9)"},
      {[&] { matches->ChildNodes().Get(7); }, "List index out of bounds (7)"},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << "no error: " << c.message;
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }

  // The items are now "0", "1", "2", "3"; this handle to "1" outlives its element, which the next
  // line deletes.
  auto kept = matches->Match(1);
  matches->Delete(1);
  EXPECT_EQ(matches->Count(), 3);
  EXPECT_THROW(kept->ChildValue("sRepType"), Exception);  // its element is gone: no crash
  // Remove answers with the index the item had, here 0 for the first one.
  EXPECT_EQ(matches->Remove(matches->Match(0)), 0);
  matches->Clear();
  EXPECT_EQ(matches->Count(), 0);
  // Clear took only the items, so the child that is not named by the item tag is still there.
  EXPECT_EQ(Xml(*matches), "<Matches><Other/></Matches>");
}

// Lists keep what they read between calls: every change of their element's children, through
// the list or any other node operation, shows in the next read.
TEST(DataBinding, ListsFollowEveryChangeOfTheirChildren) {
  auto report = NewReport();
  auto matches = report->Matches();
  auto match = matches->Add();
  // Both views are taken once, while the match is empty, and reused through all steps. Fetching
  // them anew after each change would no longer test that a list already read notices it.
  auto parties = match->Party();
  auto children = match->ChildNodes();
  ASSERT_EQ(parties->Count(), 0);
  ASSERT_EQ(children.Count(), 0);

  // The steps run in order on one document, so the counts are running totals. After "insert" the
  // parties are C, A, B; "delete" drops A, the child-node delete drops the trailing sNote,
  // "remove" drops B at index 1, and "clear" leaves only sRepType.
  struct Step {
    const char* what;
    std::function<void()> change;
    int parties;   // the items of the list over the match's "Party" children
    int children;  // the match's child nodes
  } steps[] = {
      {"add", [&] { parties->Add()->SetLastName(u"A"); }, 1, 1},
      {"add through the owner", [&] { match->AddChild("Party")->SetChildValue("sLastName", u"B"); },
       2, 2},
      {"another child", [&] { match->SetRepType(u"Patriot Report"); }, 2, 3},
      {"made by reading", [&] { EXPECT_EQ(match->ChildValue("sNote"), u""); }, 2, 4},
      {"first item made by reading", [&] { matches->Add()->ChildNode("Party"); }, 2, 4},
      {"insert", [&] { parties->InsertItemAs<TParty>(0)->SetLastName(u"C"); }, 3, 5},
      {"delete", [&] { parties->Delete(1); }, 2, 4},
      {"delete through the child nodes", [&] { children.Delete(children.Count() - 1); }, 2, 3},
      {"remove", [&] { EXPECT_EQ(parties->Remove(parties->Items(1)), 1); }, 1, 2},
      {"a change below an item", [&] { parties->Items(0)->SetChildValue("x", u"1"); }, 1, 2},
      {"clear", [&] { parties->Clear(); }, 0, 1},
      {"add after clear", [&] { parties->Add()->SetLastName(u"D"); }, 1, 2},
  };
  for (const Step& step : steps) {
    step.change();
    EXPECT_EQ(parties->Count(), step.parties) << step.what;
    EXPECT_EQ(children.Count(), step.children) << step.what;
    // Position and look-up must agree after each change: the child found at i has to report i as
    // its index.
    for (int i = 0; i < children.Count(); ++i)
      EXPECT_EQ(children.IndexOf(*children.Get(i)), i) << step.what;
  }
  EXPECT_EQ(parties->Items(0)->LastName(), u"D");
  EXPECT_THROW(parties->Items(1), Exception);
  EXPECT_EQ(Xml(*match),
            "<Match><sRepType>Patriot Report</sRepType><Party><sLastName>D</sLastName></Party>"
            "</Match>");
  // The second match came from the step "first item made by reading", whose ChildNode call created
  // its one Party. That step left the first match's counts alone.
  ASSERT_EQ(matches->Count(), 2);
  EXPECT_EQ(matches->Match(1)->Party()->Count(), 1);
}

// A document built through lists, reading them between the changes, as a request is built.
TEST(DataBinding, ARequestBuiltThroughItsListsHoldsWhatWasBuilt) {
  auto doc = TXMLDocument::New();
  auto matches = doc->GetDocBinding<TMatches>("Matches");
  // Count and Match are read between the additions on purpose, so that whatever the list keeps
  // from a read has to follow the next Add.
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(matches->Count(), i);
    matches->Add()->SetRepType(std::u16string(1, static_cast<char16_t>(u'a' + i)));
    EXPECT_EQ(matches->Match(i)->ChildValue("sRepType"), std::u16string(1, u'a' + i));
  }
  // From abcdef: inserting x at 2 gives abxcdef, deleting 0 gives bxcdef, index 4 is then e, which
  // gets the party, and index 5 is f, which is removed. Inserting z at the count, 5, appends it:
  // bxcdez.
  matches->Insert(2)->SetRepType(u"x");
  matches->Delete(0);
  matches->Match(4)->Party()->Add()->SetLastName(u"Doe");
  matches->Remove(matches->Match(5));
  matches->Insert(matches->Count())->SetRepType(u"z");
  std::string built;
  for (int i = 0; i < matches->Count(); ++i)
    built += WideToUtf8(matches->Match(i)->ChildValue("sRepType"));
  EXPECT_EQ(built, "bxcdez");
  EXPECT_EQ(Xml(*matches),
            "<Matches><Match><sRepType>b</sRepType></Match><Match><sRepType>x</sRepType></Match>"
            "<Match><sRepType>c</sRepType></Match><Match><sRepType>d</sRepType></Match>"
            "<Match><sRepType>e</sRepType><Party><sLastName>Doe</sLastName></Party></Match>"
            "<Match><sRepType>z</sRepType></Match></Matches>");
}

// One CDATA section counts as a single text and an empty element reads as an empty string. An
// element child, or text split by a comment, is refused.
TEST(DataBinding, TextOfAnElementMustBeOneTextNode) {
  auto doc = TXMLDocument::LoadFromXML(std::string_view(
      "<r><lot><x/></lot><two>a<!--c-->b</two><cdata><![CDATA[<x>]]></cdata><empty/></r>"));
  auto root = doc->DocumentElement();
  for (const char* name : {"lot", "two"}) {
    try {
      root->ChildValue(name);
      ADD_FAILURE() << name;
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "Element does not contain a single text node");
    }
    // Writing is refused like reading, so the mixed content is not silently replaced.
    EXPECT_THROW(root->SetChildValue(name, u"v"), Exception);
  }
  EXPECT_EQ(root->ChildValue("cdata"), u"<x>");
  EXPECT_EQ(root->ChildValue("empty"), u"");

  // Deleting the comment leaves two text nodes; Normalize merges them.
  auto two = root->ChildNode("two");
  // The children of "two" are a, the comment and b, so index 1 is the comment.
  two->ChildNodes().Delete(1);
  EXPECT_EQ(two->ChildNodes().Count(), 2);
  EXPECT_THROW(two->Text(), Exception);
  root->Normalize();
  EXPECT_EQ(two->ChildNodes().Count(), 1);
  EXPECT_EQ(two->Text(), u"ab");
}

TEST(DataBinding, WithoutAutoCreateAbsentNodesAreNotFound) {
  auto doc = TXMLDocument::LoadFromXML(std::string_view("<datatrace a=\"1\"><b>x</b></datatrace>"));
  // The option belongs to the document and can be switched at run time; it is set back to true
  // further down to show the other behaviour on the same tree.
  doc->Options.NodeAutoCreate = false;
  auto root = doc->DocumentElement();
  EXPECT_EQ(root->ChildValue("b"), u"x");
  EXPECT_EQ(root->Attribute("a"), u"1");
  for (auto call : std::vector<std::function<void()>>{[&] { root->ChildValue("missing"); },
                                                      [&] { root->Attribute("missing"); }}) {
    try {
      call();
      ADD_FAILURE();
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "Node \"missing\" not found");
    }
  }
  // FindNode reports absence with a null pointer instead of the exception ChildValue throws.
  EXPECT_EQ(root->ChildNodes().FindNode("missing"), nullptr);  // a look-up that creates nothing
  EXPECT_EQ(Xml(*root), "<datatrace a=\"1\"><b>x</b></datatrace>");

  doc->Options.NodeAutoCreate = true;
  // Reading an attribute creates it too, which is why c="" shows up in the XML below.
  EXPECT_EQ(root->Attribute("c"), u"");
  EXPECT_TRUE(root->HasAttribute("c"));
  EXPECT_EQ(root->ChildNode("p")->ChildNode("q")->ChildValue("r"), u"");  // the whole path
  EXPECT_EQ(Xml(*root), "<datatrace a=\"1\" c=\"\"><b>x</b><p><q><r/></q></p></datatrace>");
}

TEST(DataBinding, TypedValuesAndTheirConversionErrors) {
  auto root =
      TXMLDocument::LoadFromXML(std::string_view("<r n=\"12\" bad=\"12A\" t=\"true\"><i>-7</i><e/>"
                                                 "<big>3000000000</big><b>False</b></r>"))
          ->DocumentElement();
  EXPECT_EQ(root->AttributeAsInteger("n"), 12);
  EXPECT_EQ(root->ChildValueAsInteger("i"), -7);
  EXPECT_TRUE(root->AttributeAsBoolean("t"));
  EXPECT_FALSE(root->ChildValueAsBoolean("b"));
  // An empty element converts as Null, not as a String, and so does an absent one. 3000000000 is a
  // well-formed number above the 32-bit maximum of 2147483647, hence an overflow message and not a
  // conversion one.
  struct Case {
    std::function<void()> call;
    const char* message;
  } cases[] = {
      {[&] { root->AttributeAsInteger("bad"); },
       "Could not convert variant of type (String) into type (Integer)"},
      {[&] { root->ChildValueAsInteger("e"); },
       "Could not convert variant of type (Null) into type (Integer)"},
      {[&] { root->ChildValueAsInteger("absent"); },
       "Could not convert variant of type (Null) into type (Integer)"},
      {[&] { root->ChildValueAsInteger("big"); },
       "Overflow while converting variant of type (String) into type (Integer)"},
      {[&] { root->AttributeAsBoolean("bad"); },
       "Could not convert variant of type (String) into type (Boolean)"},
  };
  // Catches EConvertError rather than Exception, so an error of a more general type escapes and
  // fails the test.
  for (const Case& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.message;
    } catch (const EConvertError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  // Typed setters store text: integers in decimal, and booleans as "True" with a capital, though
  // "true" is accepted when read above.
  root->SetChildValue("w", std::int32_t{7});
  root->SetAttribute("m", std::int32_t{-3});
  root->SetChildValueBoolean("f", true);
  EXPECT_EQ(root->ChildValue("w"), u"7");
  EXPECT_EQ(root->Attribute("m"), u"-3");
  EXPECT_EQ(root->ChildValue("f"), u"True");
}

TEST(DataBinding, RootOfAnotherNameIsNotSupported) {
  auto doc = TXMLDocument::LoadFromXML(std::string_view("<other/>"));
  try {
    doc->GetDocBinding<TReport>("IdentityReport");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Interface not supported");
  }
  auto root =
      TXMLDocument::LoadFromXML(std::string_view("<IdentityReport><Party/></IdentityReport>"))
          ->GetDocBinding<TReport>("IdentityReport");
  // TReport registered "Party" as TParty, so the cast to TMatches throws while Supports answers
  // true for the registered type.
  EXPECT_THROW(TXMLNode::As<TMatches>(root->ChildNode("Party")), Exception);
  EXPECT_TRUE(TXMLNode::Supports<TParty>(root->ChildNode("Party")));
}

TEST(DataBinding, TextRoundTripsAndLoadingIgnoresLayout) {
  auto doc = TXMLDocument::New();
  auto root = doc->GetDocBinding<TReport>("IdentityReport");
  // Quotes are escaped only in the attribute, where they would end the value; in element text they
  // stay as they are. U+1F600 takes two UTF-16 units and four UTF-8 bytes, so it also checks the
  // surrogate pair.
  root->SetChildValue("v", u"a & <b> \"c\" \u0416 \U0001F600");
  root->SetAttribute("q", u"x\"&<y");
  EXPECT_EQ(Xml(*root),
            "<IdentityReport q=\"x&quot;&amp;&lt;y\"><v>a &amp; &lt;b&gt; \"c\" \xD0\x96 "
            "\xF0\x9F\x98\x80</v></IdentityReport>");
  // Goes through the document's wide text, which begins with the declaration that a node's XML
  // leaves out.
  auto reread = TXMLDocument::LoadFromXML(doc->XML())->DocumentElement();
  EXPECT_EQ(reread->ChildValue("v"), u"a & <b> \"c\" \u0416 \U0001F600");
  EXPECT_EQ(reread->Attribute("q"), u"x\"&<y");
  EXPECT_EQ(doc->XML().substr(0, 21), u"<?xml version=\"1.0\"?>");

  // Wide text is characters already, whatever its declaration names; layout whitespace between
  // elements is no text of the element.
  auto loaded = TXMLDocument::LoadFromXML(std::u16string_view(
      u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<r>\n  <s>\u0416</s>\n  <t> </t>\n</r>"));
  auto r = loaded->DocumentElement();
  EXPECT_EQ(r->ChildValue("s"), u"\u0416");
  EXPECT_EQ(r->ChildValue("t"), u" ");
  // Only s and t are counted. The line breaks and indents around them are dropped, while the lone
  // space inside t is kept as its value.
  EXPECT_EQ(r->ChildNodes().Count(), 2);
  EXPECT_THROW(TXMLDocument::LoadFromXML(std::string_view("<r><unclosed></r>")), Exception);
  EXPECT_THROW(root->ChildNode("bad name"), Exception);
  EXPECT_THROW(root->SetAttribute("<", u"x"), Exception);
}

TEST(DataBinding, AnyHandleKeepsTheDocumentAlive) {
  // Declared outside the block so that it is the only handle left once the report, the list and
  // the match go out of scope.
  std::shared_ptr<TParty> party;
  {
    auto report = NewReport();
    party = report->Matches()->Add()->Party()->Add();
  }
  party->SetLastName(u"still here");
  // Climbs Match, Matches and IdentityReport, which shows that the ancestors live on and not just
  // the party's own element.
  EXPECT_EQ(party->ParentNode()->ParentNode()->ParentNode()->NodeName(), "IdentityReport");
  EXPECT_EQ(WideToUtf8(party->OwnerDocument()->DocumentElement()->XML()),
            "<IdentityReport><Matches><Match><Party><sLastName>still here</sLastName></Party>"
            "</Match></Matches></IdentityReport>");
}

TEST(WideText, ConversionsKeepEveryCharacterAndMarkBrokenOnes) {
  const std::u16string text = u"a\u00E9\u0416\u20AC\U0001F600";
  EXPECT_EQ(WideToUtf8(text), "a\xC3\xA9\xD0\x96\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_EQ(Utf8ToWide(WideToUtf8(text)), text);
  // A lone surrogate has no UTF-8 form and becomes U+FFFD, the bytes EF BF BD. In the other
  // direction each byte of a malformed sequence gives its own U+FFFD: two for the overlong form,
  // three for the encoded surrogate.
  EXPECT_EQ(WideToUtf8(std::u16string(1, u'\xD800')), "\xEF\xBF\xBD");
  EXPECT_EQ(Utf8ToWide("x\xC3"), u"x\uFFFD");
  EXPECT_EQ(Utf8ToWide("\xC0\xAF"), u"\uFFFD\uFFFD");            // overlong form
  EXPECT_EQ(Utf8ToWide("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");  // encoded surrogate
}

}  // namespace
