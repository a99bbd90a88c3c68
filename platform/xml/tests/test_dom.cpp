/*
 * Builds, changes, serialises and parses XML through TDocument and TNode, and checks the exact
 * bytes and exceptions that come out. Values are byte strings: ISO-8859-1 on the way in and out,
 * with control bytes carried as private-use characters, so that text built in one document can be
 * compared after a trip through another. Each test makes its own documents and shares no state
 * with the others. The documents own the tree, and a TNode is a handle into it, so the tests keep
 * a document alive for as long as they use its nodes.
 */
#include "platform/xml/Dom.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/rtl/Exception.h"

using corvinel::Exception;
using namespace corvinel::xml;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// The counter is an int because a char could not reach 256 and the loop would not end. The result
// has 256 bytes and starts with a NUL, so it has to travel as std::string, not as a C string.
std::string AllBytes() {
  std::string s;
  for (int c = 0; c < 256; ++c) s += static_cast<char>(c);
  return s;
}

// Writes `value` as attribute "v" and as the text of a child, serialises, parses back.
std::pair<std::string, std::string> RoundTrip(const std::string& value,
                                              std::string* xml = nullptr) {
  // Two separate documents are used, so the returned values can only have come through the
  // serialised text. The pair holds its own strings and outlives both documents, which end with
  // this function.
  auto doc = TDocument::Create("Body");
  TNode item = doc->Root().AppendElement("Item");
  item.SetAttribute("v", value);
  item.AppendElement("T").SetText(value);
  std::string text = doc->Serialize();
  // Handing out the text lets a caller check the written form as well as the values; a null
  // pointer skips that.
  if (xml) *xml = text;
  auto back = TDocument::Parse(text);
  TNode it = back->Root().FirstChildElement("Item");
  return {it.GetAttribute("v"), it.FirstChildElement("T").Text()};
}

}  // namespace

TEST(XmlBytes, EveryByteRoundTripsThroughAttributeAndText) {
  std::string xml;
  const std::string all = AllBytes();
  auto [attr, text] = RoundTrip(all, &xml);
  EXPECT_EQ(attr, all);
  EXPECT_EQ(text, all);
  // The serialised text is well-formed: no raw control bytes other than tab, LF, CR.
  for (char c : xml) {
    // Where char is signed, a byte such as 0xE9 is negative and would pass for a control byte in
    // the comparison with 0x20. The cast makes it 233.
    auto u = static_cast<unsigned char>(c);
    EXPECT_FALSE(u < 0x20 && u != '\t' && u != '\n' && u != '\r') << "raw byte " << int(u);
  }
}

TEST(XmlBytes, RoundTripTable) {
  // The row with a NUL gives its length, 3 + 1 + 6 = 10 bytes, because the constructor without a
  // length would stop at the NUL and test only "nul".
  const std::string cases[] = {
      "",
      "plain",
      "a&b<c>d\"e'f",
      "&amp; stays literal",
      "caf\xE9 \x80 \x9F \xFF",
      std::string("nul\0inside", 10),
      "\x01\x02\x1A\x1F",
      "tab\there",
      "line1\r\nline2\rline3\n",
      "  leading and trailing  ",
      "]]> and <![CDATA[",
  };
  for (const std::string& c : cases) {
    auto [attr, text] = RoundTrip(c);
    EXPECT_EQ(attr, c) << "attribute";
    // Text content: the parser turns CR LF and lone CR into LF (XML end-of-line handling);
    // the serialiser writes CR as &#13; so it survives.
    EXPECT_EQ(text, c) << "text";
  }
}

TEST(XmlBytes, MappingFunctions) {
  // 0xE9 is binary 11101001; UTF-8 splits it into 110 00011 and 10 101001, which gives C3 A9.
  EXPECT_EQ(Latin1ToUtf8("A\xE9"), "A\xC3\xA9");
  EXPECT_EQ(Utf8ToLatin1("A\xC3\xA9"), "A\xE9");
  // The whole three-byte sequence becomes a single question mark, not one for each byte.
  EXPECT_EQ(Utf8ToLatin1("\xE2\x82\xAC"), "?");  // euro sign is beyond ISO-8859-1
  EXPECT_EQ(Utf8ToLatin1("\xC3"), "?");          // truncated sequence
  // A bad lead byte uses up only itself, so the x after it is kept.
  EXPECT_EQ(Utf8ToLatin1("\xFFx"), "?x");        // invalid lead byte
  // Control bytes take part too: they map to private-use characters and back, so the pair of
  // functions loses nothing on any of the 256 values.
  EXPECT_EQ(Utf8ToLatin1(Latin1ToUtf8(AllBytes())), AllBytes());
  // Control byte 0x01 is carried as U+E001, so U+E020 would stand for 0x20, a space. A space needs
  // no such mapping, and the character is treated like any other beyond ISO-8859-1.
  EXPECT_EQ(Utf8ToLatin1("\xEE\x80\xA0"), "?");  // U+E020 is not a mapped control byte
}

TEST(XmlSerialize, DeclarationAndExactEscaping) {
  auto doc = TDocument::Create("Body");
  TNode e = doc->Root().AppendElement("Rec");
  // The value arrives already escaped. The five predefined entities are decoded for readers of the
  // attribute, and the serialiser writes them again in the same form.
  e.SetAttributeEscaped("v", "a&amp;b&lt;c&gt;d&quot;e&apos;f");
  EXPECT_EQ(e.GetAttribute("v"), "a&b<c>d\"e'f");
  std::string xml = doc->Serialize();
  EXPECT_EQ(xml,
            "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
            "<Body><Rec v=\"a&amp;b&lt;c&gt;d&quot;e&apos;f\"/></Body>\n");
}

TEST(XmlSerialize, EscapedApostrophesStayEscapedEverywhere) {
  auto doc = TDocument::Create("Body");
  TNode e = doc->Root().AppendElement("Rec");
  e.SetAttribute("v", "old");
  // An apostrophe needs no escape inside double quotes, so the decoded value alone cannot tell the
  // serialiser which form to write. The tree has to keep that difference for each value: v and z
  // come out with the entity, w with the bare character.
  e.SetAttributeEscaped("v", "&apos;O&apos;Neil&apos;s x&apos;");  // replaces the old value
  e.SetAttributeEscaped("w", "it's");                              // a plain one stays plain
  e.SetAttributeEscaped("z", "&apos;&apos;");
  const std::string attrs = "v=\"&apos;O&apos;Neil&apos;s x&apos;\" w=\"it's\" z=\"&apos;&apos;\"";
  EXPECT_EQ(e.GetAttribute("v"), "'O'Neil's x'");
  EXPECT_EQ(e.GetAttribute("z"), "''");
  std::string seen;
  // Enumeration must hand over the decoded text in one piece even where the value holds several
  // escapes, with none at the start or end lost.
  e.ForEachAttribute([&](std::string_view n, std::string_view v) {
    seen.append(n).append("=").append(v).append(";");
  });
  EXPECT_EQ(seen, "v='O'Neil's x';w=it's;z='';");
  EXPECT_EQ(e.Xml(), "<Rec " + attrs + "/>");
  EXPECT_THAT(doc->Serialize(), HasSubstr(attrs));
  EXPECT_THAT(doc->SerializeIndented(), HasSubstr(attrs));
  // For a parser both forms mean the same character, so the text read back has plain apostrophes.
  EXPECT_EQ(TDocument::Parse(doc->Serialize())->Root().FirstChild().GetAttribute("v"),
            "'O'Neil's x'");

  // Moved into another document, the element keeps its escapes; its old document can go.
  auto other = TDocument::Create("Other");
  other->Root().AppendChild(e);
  // Destroying the source document before the next serialisation shows that the moved element no
  // longer depends on anything the old document owned.
  doc.reset();
  EXPECT_THAT(other->Serialize(), HasSubstr(attrs));
  EXPECT_EQ(other->Root().FirstChild().GetAttribute("v"), "'O'Neil's x'");
}

TEST(XmlSerialize, PlainSetAttributeEscapesWhatItIsGiven) {
  auto doc = TDocument::Create("Body");
  // The ampersand is data here and is escaped itself, so a reader gets back the same five
  // characters. Text that is escaped already belongs in SetAttributeEscaped.
  doc->Root().SetAttribute("v", "&amp;");
  EXPECT_THAT(doc->Serialize(), HasSubstr("v=\"&amp;amp;\""));
  EXPECT_EQ(doc->Root().GetAttribute("v"), "&amp;");
}

TEST(XmlSerialize, EscapedAttributeKeepsUnknownEntitiesLiteral) {
  auto doc = TDocument::Create("Body");
  // Only the predefined entities are decoded. A numeric reference stays as written, so &#65; does
  // not turn into the letter A, and a lone ampersand is accepted as it is.
  doc->Root().SetAttributeEscaped("v", "&nbsp; & &#65;");
  EXPECT_EQ(doc->Root().GetAttribute("v"), "&nbsp; & &#65;");
}

TEST(XmlSerialize, ControlBytesAreCharacterReferences) {
  auto doc = TDocument::Create("Body");
  // XML 1.0 has no character 1, not even as a reference. The byte is written as 0xE000 + 1 =
  // 57345, a private-use character that the parser accepts and that maps back to 0x01.
  doc->Root().SetAttribute("v", "\x01");
  EXPECT_THAT(doc->Serialize(), HasSubstr("v=\"&#57345;\""));
}

TEST(XmlSerialize, EightBitBytesAreWrittenAsTheyStand) {
  auto doc = TDocument::Create("Body");
  // The default output encoding is ISO-8859-1, where each of these bytes is a character of its
  // own, so neither needs a reference.
  doc->Root().SetAttribute("v", "\xE9\x80");
  EXPECT_THAT(doc->Serialize(), HasSubstr("v=\"\xE9\x80\""));
}

TEST(XmlSerialize, OtherEncodingAndUnknownEncoding) {
  auto doc = TDocument::Create("Body");
  doc->Root().SetAttribute("v", "\xE9");
  // The encoding argument changes only the output bytes: the single byte E9 held by the tree
  // leaves as C3 A9.
  EXPECT_THAT(doc->Serialize("UTF-8"), HasSubstr("v=\"\xC3\xA9\""));
  // An unknown name must be an error, not a silent fall back to the default encoding.
  EXPECT_THROW(doc->Serialize("no-such-encoding"), Exception);
}

TEST(XmlSerialize, NodeXmlHasNoDeclaration) {
  auto doc = TDocument::Create("Body");
  TNode e = doc->Root().AppendElement("P");
  e.SetAttribute("sName", "x\xE9");
  e.SetText("1 < 2 \x01");
  EXPECT_EQ(e.Xml(), "<P sName=\"x\xE9\">1 &lt; 2 &#57345;</P>");
  auto utf8 = TDocument::Parse("<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>\xE2\x82\xAC</r>");
  // The tree keeps the euro sign, and since ISO-8859-1 lacks it, it is written as a reference to
  // 8364. Reading the same character as a value would give a question mark instead.
  EXPECT_EQ(utf8->Root().Xml(), "<r>&#8364;</r>");
  // A null node gives an empty string and does not throw.
  EXPECT_EQ(TNode().Xml(), "");
}

TEST(XmlParse, MalformedTextThrowsParserMessage) {
  // Each message is a fragment of what the parser reports, so the rows do not depend on line
  // numbers or other details around it.
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"<a><b></a>", "Opening and ending tag mismatch"},
      {"<a", "Couldn't find end of Start Tag"},
      {"", "Document is empty"},
      {"just text", "Start tag expected"},
      {"<a x=\"1\" x=\"2\"/>", "Attribute x redefined"},
      {"<a>&undefined;</a>", "Entity 'undefined' not defined"},
      {"<a>&#1;</a>", "invalid xmlChar value 1"},
      {"<a/><b/>", "Extra content at the end of the document"},
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>\xE9</a>", "not proper UTF-8"},
  };
  for (const auto& c : cases) {
    try {
      TDocument::Parse(c.text);
      // A row that parses is recorded as a failure without leaving the loop, so the rows after it
      // still run.
      ADD_FAILURE() << "no exception for " << c.text;
    } catch (const Exception& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.message)) << c.text;
      // libxml2 ends its messages with a newline; the exception text must come without it.
      EXPECT_THAT(e.what(), ::testing::Not(::testing::EndsWith("\n")));
    }
  }
}

TEST(XmlParse, DoctypeIsRefused) {
  const char* cases[] = {
      // entity expansion bomb
      ("<!DOCTYPE l [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
       "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]><l x=\"&c;\">&c;</l>"),
      // external entity
      "<!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><x>&e;</x>",
      // external subset over the network
      "<!DOCTYPE x SYSTEM \"http://127.0.0.1:1/x.dtd\"><x/>",
  };
  // The message is checked, not just the throw, because a refusal for another reason, such as an
  // entity limit or a file that cannot be opened, would also throw. In the first text, c stands
  // for 10 x 10 x 10 = 1,000 characters.
  for (const char* c : cases) {
    try {
      TDocument::Parse(c);
      ADD_FAILURE() << c;
    } catch (const Exception& e) {
      EXPECT_THAT(e.what(), HasSubstr("document type declaration")) << c;
    }
  }
}

TEST(XmlParse, DeepAndHugeDocumentsAreRefusedCleanly) {
  std::string deep;
  // Nesting this deep would exhaust the stack of a parser or a clean-up that recursed once per
  // level, so the refusal has to come early and as an exception.
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  EXPECT_THROW(TDocument::Parse(deep), Exception);

  // A text node beyond libxml2's default limit (10,000,000 bytes).
  std::string huge = "<a>" + std::string(10'000'001, 'x') + "</a>";
  EXPECT_THROW(TDocument::Parse(huge), Exception);
  // Split by references, the text passes the limit piece by piece: refused too, not cut short.
  std::string pieces = "<a>";
  // Each piece adds nine letters and one decoded ampersand, 10 characters, so the whole text has
  // 10,500,000 while no single run between references comes near the limit.
  for (int i = 0; i < 1'050'000; ++i) pieces += "xxxxxxxxx&amp;";
  pieces += "</a>";
  EXPECT_THROW(TDocument::Parse(pieces), Exception);

  // Text whose size the caller bounds is read whole.
  EXPECT_EQ(TDocument::ParseBounded(huge)->Root().Text().size(), 10'000'001u);
  // The count is of decoded characters: 1,050,000 x 10, although each piece takes 14 bytes in the
  // source.
  EXPECT_EQ(TDocument::ParseBounded(pieces)->Root().Text().size(), 10'500'000u);
}

TEST(XmlParse, EncodingsMapToBytes) {
  // Windows-1252 defines 0x80 as the euro sign, yet the value comes back as the byte 0x80, so that
  // declaration is read byte for byte. Under UTF-8 the euro sign is a real character beyond
  // ISO-8859-1 and becomes a question mark. The byte order mark alone is enough to select UTF-8:
  // without it, C3 A9 would be two characters.
  const struct {
    std::string text;
    std::string value;
  } cases[] = {
      {"<a v=\"\xE9\x80\"/>", "\xE9\x80"},  // no declaration: bytes as they are
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a v=\"\xE9\"/>", "\xE9"},
      {"<?xml version=\"1.0\" encoding=\"windows-1252\"?><a v=\"\x80\"/>", "\x80"},
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><a v=\"\xC3\xA9\"/>", "\xE9"},
      {"<?xml version='1.0' encoding='utf-8'?><a v=\"\xE2\x82\xAC\"/>", "?"},
      {"<a v=\"&#233;&#8364;&#57345;\"/>", "\xE9?\x01"},
      {"\xEF\xBB\xBF<a v=\"\xC3\xA9\"/>", "\xE9"},  // UTF-8 byte order mark
  };
  for (const auto& c : cases)
    EXPECT_EQ(TDocument::Parse(c.text)->Root().GetAttribute("v"), c.value) << c.text;
}

TEST(XmlNodes, ChildElementLookupIsExactAndDirect) {
  auto doc = TDocument::Parse(
      "<Body>text<rec/><Rec n=\"1\"><Rec n=\"nested\"/></Rec><!--c--><Other/><Rec n=\"2\"/></Body>");
  TNode root = doc->Root();
  // The lowercase rec comes first and must be passed over, because names compare with case.
  TNode first = root.FirstChildElement("Rec");
  ASSERT_TRUE(first);
  EXPECT_EQ(first.GetAttribute("n"), "1");
  // The search goes along siblings only: it skips the comment and Other and does not go down into
  // the nested Rec.
  TNode second = first.NextSiblingElement("Rec");
  ASSERT_TRUE(second);
  EXPECT_EQ(second.GetAttribute("n"), "2");
  EXPECT_FALSE(second.NextSiblingElement("Rec"));
  // Without a name any element matches, but the leading text node is still skipped; FirstChild
  // does return it.
  EXPECT_EQ(root.FirstChildElement().Name(), "rec");
  EXPECT_EQ(root.FirstChild().Type(), TDomNodeType::Text);
  EXPECT_EQ(root.FirstChildElement("Other").Parent(), root);
  // The root reports no parent, so a walk upwards ends there and does not reach a document node.
  EXPECT_FALSE(root.Parent());
  EXPECT_FALSE(root.FirstChildElement("Missing"));
  // An absent attribute reads the same as an empty one; HasAttribute is what tells them apart.
  EXPECT_EQ(first.GetAttribute("absent"), "");
  EXPECT_FALSE(first.HasAttribute("absent"));
  EXPECT_TRUE(first.HasAttribute("n"));
  EXPECT_EQ(root.OwnerDocument(), doc->raw());
}

TEST(XmlNodes, PrefixedNamesCompareAsWritten) {
  auto doc = TDocument::Parse("<r xmlns:s=\"urn:x\"><s:Body/><Body/></r>");
  EXPECT_EQ(doc->Root().FirstChildElement().Name(), "s:Body");
  // If the plain name had matched s:Body, the next sibling would be Body. A null sibling proves
  // that the last element was found.
  EXPECT_EQ(doc->Root().FirstChildElement("Body").NextSiblingElement(), TNode());
  EXPECT_TRUE(doc->Root().FirstChildElement("s:Body"));
}

TEST(XmlNodes, InsertMoveAndRemove) {
  auto doc = TDocument::Create("r");
  TNode r = doc->Root();
  TNode b = r.AppendElement("b");
  TNode a = r.InsertBefore(doc->CreateElement("a"), b);
  EXPECT_EQ(r.FirstChild(), a);
  EXPECT_EQ(r.LastChild(), b);
  // Appending an attached node moves it.
  r.AppendChild(a);
  EXPECT_EQ(r.FirstChild(), b);
  EXPECT_EQ(r.LastChild(), a);
  // Remove also clears the handle it is called on, so the handle cannot be used by mistake
  // afterwards.
  a.Remove();
  EXPECT_FALSE(a);
  EXPECT_EQ(r.FirstChild(), r.LastChild());
  EXPECT_EQ(doc->Serialize(), "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<r><b/></r>\n");
}

TEST(XmlNodes, BadTreeOperationsThrow) {
  auto doc = TDocument::Create("r");
  TNode r = doc->Root();
  TNode child = r.AppendElement("c");
  // Accepting this would make a cycle in the tree, which walks and clean-up could not leave.
  EXPECT_THROW(child.AppendChild(r), Exception);  // ancestor into descendant
  EXPECT_THROW(child.AppendChild(child), Exception);
  EXPECT_THROW(r.AppendChild(TNode()), Exception);
  EXPECT_THROW(TNode().AppendChild(child), Exception);
  TNode other = doc->CreateElement("o");
  TNode text = doc->CreateTextNode("t");
  EXPECT_THROW(r.InsertBefore(text, other), Exception);  // not a child
  // Both nodes can still be attached after the refused insertion, so a failed call leaves its
  // arguments as they were.
  r.AppendChild(other);
  r.AppendChild(text);
}

TEST(XmlNodes, HostileNamesThrow) {
  auto doc = TDocument::Create("r");
  for (const char* name : {"", "a b", "1x", "a\"b", "<x>", "a=b"}) {
    EXPECT_THROW(doc->CreateElement(name), Exception) << name;
    EXPECT_THROW(doc->Root().SetAttribute(name, "v"), Exception) << name;
  }
  EXPECT_THROW(TDocument::Create("no good"), Exception);
  // Names stay well-formed: the document still parses.
  EXPECT_NO_THROW(TDocument::Parse(doc->Serialize()));
}

TEST(XmlNodes, SetTextReplacesChildrenAndStaysLiteral) {
  auto doc = TDocument::Parse("<r><a/>old<b/></r>");
  TNode r = doc->Root();
  // All three children, two elements and a text node, give way to one text node. The entity stays
  // literal because SetText takes plain text, not markup.
  r.SetText("x &amp; <y>");
  EXPECT_EQ(r.Text(), "x &amp; <y>");
  EXPECT_EQ(r.FirstChild(), r.LastChild());
  EXPECT_EQ(r.FirstChild().Type(), TDomNodeType::Text);
  // Empty text leaves no child at all, not an empty text node.
  r.SetText("");
  EXPECT_FALSE(r.HasChildNodes());
}

TEST(XmlNodes, AdjacentTextNodesMerge) {
  auto doc = TDocument::Create("r");
  TNode r = doc->Root();
  r.AppendChild(doc->CreateTextNode("a"));
  // The new text joins the node already there, so the returned handle is the one to keep using,
  // not the one passed in.
  TNode t = r.AppendChild(doc->CreateTextNode("b"));
  EXPECT_EQ(t, r.FirstChild());
  EXPECT_EQ(r.Text(), "ab");
}

TEST(XmlThreads, DocumentsOnSeveralThreadsStayApart) {
  // The mail thread works on its own documents while the UI thread parses others.
  std::vector<std::string> results(4);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // The vector has its full size before the threads start and each thread writes only its own
    // element, so no lock is needed.
    threads.emplace_back([t, &results] {
      for (int i = 0; i < 200; ++i) {
        auto doc = TDocument::Create("Body");
        doc->Root().SetAttribute("t", std::to_string(t) + "\xE9");
        auto back = TDocument::Parse(doc->Serialize());
        // A failing parse in every round checks that one thread's parser error does not spill into
        // a good parse on another.
        try {
          TDocument::Parse("<broken");
        } catch (const Exception&) {
        }
        results[t] = back->Root().GetAttribute("t");
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(results[t], std::to_string(t) + "\xE9");
}

TEST(XmlAttributes, ForEachAttributeGivesEachInOrderAsText) {
  auto doc = TDocument::Parse(
      "<a xmlns:p=\"urn:p\" x=\"1\" p:y=\"caf&#233;\" e=\"\" amp=\"a&amp;b&#57345;\"/>");
  TNode root = doc->Root();
  std::vector<std::pair<std::string, std::string>> seen;
  // The views are copied into strings at once, so the comparison below does not depend on how long
  // they stay valid after the callback.
  root.ForEachAttribute([&](std::string_view n, std::string_view v) { seen.emplace_back(n, v); });
  // Namespace declarations are not attributes; prefixed ones go by their local name.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"x", "1"}, {"y", "caf\xE9"}, {"e", ""}, {"amp", "a&b\x01"}};
  EXPECT_EQ(seen, expected);
  for (const auto& [name, value] : expected) EXPECT_EQ(root.GetAttribute(name), value) << name;

  int calls = 0;
  auto count = [&](std::string_view, std::string_view) { ++calls; };
  // The temporary document lives to the end of the full expression, so its text node is still
  // valid during the call. Text nodes and null nodes have no attributes, hence no callbacks.
  TDocument::Parse("<a>t</a>")->Root().FirstChild().ForEachAttribute(count);
  TNode().ForEachAttribute(count);
  EXPECT_EQ(calls, 0);
}

TEST(XmlAttributes, LookupTakesTheFirstOfALocalNameAndEightBitNames) {
  auto doc = TDocument::Parse(
      "<a xmlns:p=\"urn:p\" xmlns:q=\"urn:q\" p:v=\"1\" q:v=\"2\" caf\xE9=\"3\"/>");
  TNode root = doc->Root();
  // Both prefixed attributes have the local name v but different namespaces, so the text is
  // well-formed. Lookup takes the first, while enumeration gives both.
  EXPECT_EQ(root.GetAttribute("v"), "1");
  EXPECT_EQ(root.GetAttribute("caf\xE9"), "3");
  EXPECT_TRUE(root.HasAttribute("caf\xE9"));
  EXPECT_FALSE(root.HasAttribute("caf"));
  EXPECT_EQ(root.GetAttribute("p:v"), "");  // lookup is by local name only
  std::string names;
  root.ForEachAttribute([&](std::string_view n, std::string_view) { names.append(n).append(";"); });
  EXPECT_EQ(names, "v;v;caf\xE9;");
}

TEST(XmlSerialize, IndentedLayoutLeavesTheTreeAlone) {
  const std::string decl = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n";
  auto doc = TDocument::Create("Body");
  TNode a = doc->Root().AppendElement("A");
  a.SetAttribute("v", "x<y\xE9");
  a.AppendElement("B");
  a.AppendElement("C").AppendElement("D");
  doc->Root().AppendElement("M").SetText("mixed");
  // M holds text, so it stays on one line: added whitespace there would become part of its
  // content.
  EXPECT_EQ(doc->SerializeIndented(), decl +
                                          "<Body>\n"
                                          "  <A v=\"x&lt;y\xE9\">\n"
                                          "    <B/>\n"
                                          "    <C>\n"
                                          "      <D/>\n"
                                          "    </C>\n"
                                          "  </A>\n"
                                          "  <M>mixed</M>\n"
                                          "</Body>\n");
  // Compact output after the indented one shows that the layout was not stored in the tree as
  // whitespace nodes.
  EXPECT_EQ(doc->Serialize(),
            decl + "<Body><A v=\"x&lt;y\xE9\"><B/><C><D/></C></A><M>mixed</M></Body>\n");
  EXPECT_EQ(TDocument::Create("Body")->SerializeIndented(), decl + "<Body/>\n");
  EXPECT_THROW(doc->SerializeIndented("no-such-encoding"), Exception);
}

TEST(XmlNodes, OutputDocumentTakesNodesInButLetsNoneOut) {
  auto out = TDocument::CreateForOutput("Body");
  auto other = TDocument::Create("r");
  // Moving in is allowed even though the element was created by an ordinary document, and the
  // returned handle is used from here on.
  TNode in = out->Root().AppendChild(other->Root().AppendElement("In"));
  in.SetAttribute("a", "1");
  TNode own = out->Root().AppendElement("Own");
  own.SetAttribute("b", "2");
  EXPECT_THROW(other->Root().AppendChild(own), Exception);
  EXPECT_THROW(other->Root().InsertBefore(own, other->Root().AppendElement("x")), Exception);
  // The refused moves must leave the node where it was, not detached halfway.
  EXPECT_EQ(own.Parent(), out->Root());
  other.reset();  // the node that moved in lives on with its new document
  EXPECT_EQ(
      out->Serialize(),
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<Body><In a=\"1\"/><Own b=\"2\"/></Body>\n");
  in.Remove();
  EXPECT_EQ(out->Root().FirstChild(), own);
  EXPECT_THROW(TDocument::CreateForOutput("no good"), Exception);
}

TEST(XmlParse, InputDocumentReadsLikeParseAndKeepsItsNodes) {
  const std::string text =
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<r a=\"caf\xE9\">\n  <c b=\"1\"/>\n  <c/>\n</r>\n";
  auto in = TDocument::ParseForInput(text);
  auto plain = TDocument::Parse(text);
  // The whitespace between elements is kept as text nodes, so the output equals the input byte for
  // byte.
  EXPECT_EQ(in->Serialize(), text);
  EXPECT_EQ(in->Root().GetAttribute("a"), "caf\xE9");
  for (const char* bad : {"<a><b></a>", "<!DOCTYPE x [<!ENTITY e \"x\">]><x>&e;</x>", ""})
    EXPECT_THROW(TDocument::ParseForInput(bad), Exception) << bad;

  // Its nodes cannot leave, but the document itself changes like any other (the names and
  // whitespace it shares are replaced and freed correctly).
  TNode c = in->Root().FirstChildElement("c");
  EXPECT_THROW(plain->Root().AppendChild(c), Exception);
  c.SetAttribute("b", "2");
  // Removing the second c brings two whitespace nodes together, "\n  " and "\n"; they stay
  // separate, and both show in the expected text.
  c.NextSiblingElement("c").Remove();
  in->Root().AppendChild(in->CreateTextNode("tail"));  // merges into the shared "\n"
  EXPECT_EQ(in->Serialize(),
            "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
            "<r a=\"caf\xE9\">\n  <c b=\"2\"/>\n  \ntail</r>\n");
  in->Root().SetText("new");
  EXPECT_EQ(in->Root().Text(), "new");
}
