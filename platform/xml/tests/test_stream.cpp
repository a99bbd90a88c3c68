/*
 * Holds the streamed XML reader and writer to the behaviour of the document tree, which serves as
 * the reference throughout. For reading, the same text goes through StreamEvents and TreeEvents,
 * and the event lists or refusal messages must be equal. ReadPlain handles simple texts itself and
 * returns false for the rest; ParseStreamed then has libxml2 read the text from the start, so a
 * handler may be told to begin again. For writing, each call on a TStreamWriter is paired with the
 * same change to a TDocument, and Finish must equal SerializeIndented.
 */
#include "platform/xml/Stream.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "platform/rtl/Exception.h"
#include "platform/xml/Dom.h"
#include "platform/xml/tests/StreamEvents.h"

using corvinel::Exception;
using namespace corvinel::xml;
using namespace corvinel::xml::testing;
using ::testing::HasSubstr;

namespace {

// Only the platform's Exception is turned into text; other types pass through and fail the test.
// The fixed result for a run without an exception lets two runs be compared even when neither
// throws.
std::string Message(const std::function<void()>& run) {
  try {
    run();
  } catch (const Exception& e) {
    return e.what();
  }
  return "(no exception)";
}

// Many elements, so that what follows lies far into the text (the streamed reader takes it a
// piece at a time).
std::string ManyElements(int count) {
  // Padding of 0 to 49 letters varies the element length, so the ends of pieces fall at many
  // different places in the markup. Each element takes exactly one line, which later tests use to
  // work out line numbers.
  std::string text;
  for (int i = 0; i < count; ++i)
    text += "<e n=\"" + std::to_string(i) + "\" v=\"caf\xE9 &amp; " + std::string(i % 50, 'x') +
            "\"/>\n";
  return text;
}

const std::string kDecl = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n";

// What a parse gives: the elements, or the message it is refused with.
std::string Outcome(const std::function<std::string()>& run) {
  // Unlike Message, this keeps the result of a successful run, so two readers that both accept a
  // text must also agree on its content.
  try {
    return run();
  } catch (const Exception& e) {
    return std::string("refused: ") + e.what();
  }
}

}  // namespace

TEST(XmlStreamRead, ElementsAndAttributesAsTheTreeHasThem) {
  const std::string cases[] = {
      "<a xmlns:p=\"urn:p\" x=\"1\" p:y=\"caf&#233;\" e=\"\" amp=\"a&amp;b&#57345;&#38;c\"/>",
      // An unbound prefix stays part of the name; a bound one goes.
      "<u:a u:x=\"1\" y=\"2\"><u:b/><b/></u:a>",
      "<a xmlns=\"urn:d\" xmlns:q=\"urn:q\"><q:b q:c=\"1\" c=\"2\"/></a>",
      "<a>text<!-- c --><?pi x?><![CDATA[<b/>]]><b/>tail &lt;</a>",
      "<a v=\"&lt;&gt;&quot;&apos;&amp;#38;\" w=\"a\tb\nc&#9;&#10;\" t='\"'/>",
      "<a v=\"\xE9\x80\xFF\" caf\xE9=\"1\"/>",
      kDecl + "<a v=\"\xE9\"/>",
      "<?xml version=\"1.0\" encoding=\"windows-1252\"?><a v=\"\x80\"/>",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a v=\"\xC3\xA9\xE2\x82\xAC\"/>",
      "\xEF\xBB\xBF<a v=\"\xC3\xA9\"/>",
      "<a v=\"&#233;&#8364;&#57345;\"><b><c><d/></c></b></a>",
      "<r>" + ManyElements(3000) + "<last v=\"" + std::string(20000, 'y') + "\"/></r>",
  };
  // No expected events are spelled out: the tree's reading is the expectation, so a change in the
  // tree has to be followed by the streamed reader.
  for (const std::string& text : cases) EXPECT_EQ(StreamEvents(text), TreeEvents(text)) << text;
}

TEST(XmlStreamRead, EveryByteUnderEveryEightBitNameAsTheTreeReadsIt) {
  // ISO-8859-1 text reaches the parser as UTF-8 made while it is pulled: every byte must come
  // back as the tree gives it, or be refused as the tree refuses it, whatever name the
  // declaration gives the encoding (or none).
  const std::string declarations[] = {
      "",
      kDecl,
      "<?xml version='1.0' encoding='latin1'?>",
      "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n",
      "<?xml version=\"1.0\" encoding=\"us-ascii\" standalone=\"yes\"?>",
      "<?xml version=\"1.0\" encoding=\"L1\"?>",
      "<?xml version=\"1.0\" encoding='iso-8859-1\"?>",  // unclosed
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><!-- \xE9 -->",
  };
  for (const std::string& declaration : declarations) {
    // Eight declarations, 256 byte values and six positions make 12,288 texts. Many are malformed,
    // for instance a space inside the element name leaves an attribute without a value, and then
    // both readers must refuse with the same message.
    for (int b = 0; b < 256; ++b) {
      // Built with a count, so that byte 0 gives a string of one character and not an empty one.
      const std::string c(1, static_cast<char>(b));
      for (const std::string& text :
           {declaration + "<a v=\"x" + c + "y\" w=\"&#233;" + c + "\">t" + c + "</a>",
            declaration + "<a v=\"x" + c + "y\" w='&#233;" + c + "'><b/></a>",
            declaration + "<a" + c + "b/>", declaration + "<?pi " + c + "?><a/>",
            declaration + c + "<a/>", declaration + "<a></a" + c + ">" + c}) {
        EXPECT_EQ(Outcome([&] { return StreamEvents(text); }),
                  Outcome([&] { return TreeEvents(text); }))
            << "byte " << b << " in " << text;
      }
    }
  }
  // Bytes above ASCII far into the text and across every place a piece may end, and text
  // whose first bytes a parser could take for UTF-16 or UCS-4.
  const std::string runs[] = {
      "<a v=\"" + std::string(9001, '\xE9') + "\"/>",
      "<ab v=\"" + std::string(9001, '\xE9') + "\"/>",
      "<abc v=\"" + std::string(9001, '\xFF') + "\"/>",
      "<a>" + std::string(12000, '\xA0') + "<b v=\"\xC0\x80\"/></a>",
      std::string("<\0a\0/\0>\0", 8),
      std::string("\0<\0a\0/\0>", 8),
      std::string("<\0\0\0", 4),
      std::string("<a/>\0", 5),
  };
  // With the declaration in front, the zero bytes no longer open the text, so the guess at an
  // encoding from the first bytes is tested both with and without them.
  for (const std::string& declaration : {std::string(), kDecl})
    for (const std::string& run : runs) {
      const std::string text = declaration + run;
      EXPECT_EQ(Outcome([&] { return StreamEvents(text); }),
                Outcome([&] { return TreeEvents(text); }))
          << text.substr(0, 60);
    }
}

TEST(XmlStreamRead, PlainTextIsReadWithoutLibxml2AsTheTreeReadsIt) {
  // These rows stay within what ReadPlain takes on itself: elements and attributes in an eight-bit
  // encoding, whitespace between tags, the predefined entities and numeric references up to 255.
  const std::string plain[] = {
      "<a/>",
      kDecl +
          "<Body>\n  <Index ID=\"1\" Comment=\"BK &lt;A&gt; &amp; PG &quot;B&quot;\" "
          "Name=\"O&apos;BRIEN\" N=\"MU\xD1OZ\" x=\"\x7F\x80\xFF\"/>\n</Body>\n",
      "<?xml version='1.0'?><a b='say \"hi\"' c=\"it's\"></a>",
      "<?xml version=\"1.0\" encoding=\"Windows-1252\" standalone=\"yes\" ?>\r\n<a/>\n",
      "<?xml version=\"1.0\"   standalone='no'?><a/>",
      "\n \t<a\n b = \"1\"\tc=''\r\n/>",
      "<a v=\"&#38;&#x26;&#9;&#10;&#13;&#233;&#xFF;&#0000065;&amp;#38;\"><b><c/></b ></a>",
      // Names that differ only where the duplicate check's hash does not look.
      "<a ab=\"1\" bb=\"2\" a-b=\"3\" a.b=\"4\" _=\"5\" a1=\"6\" A1=\"7\"/>",
      "<r>" + ManyElements(3000) + "<last v=\"" + std::string(20000, 'y') + "\"/></r>",
  };
  for (const std::string& text : plain) {
    TRecorder recorder;
    // The return value matters as much as the events: if it were false, ParseStreamed would still
    // give the right events through libxml2, and the loss of the quick path would go unnoticed.
    EXPECT_TRUE(ReadPlain(text, recorder)) << text.substr(0, 80);
    EXPECT_EQ(recorder.events, TreeEvents(text)) << text.substr(0, 80);
    EXPECT_EQ(StreamEvents(text), TreeEvents(text));
  }
  // Left to libxml2 (read from the start again), whether it reads them or refuses them.
  std::string deep;
  // With 201 levels the text is deeper than ReadPlain accepts, though it is well-formed.
  for (int i = 0; i < 201; ++i) deep += "<a>";
  for (int i = 0; i < 201; ++i) deep += "</a>";
  // False does not mean malformed. Comments, text content, namespaces, UTF-8, an 8 KB-scale name
  // or a value of 1 << 21 = 2,097,152 bytes are merely outside the plain subset, while other rows
  // are real errors whose message has to come from libxml2.
  const std::string others[] = {
      "<a><!-- c --></a>",
      "<a>text</a>",
      "<a><![CDATA[x]]></a>",
      "<?pi x?><a/>",
      "<a/><?pi x?>",
      "<a/><!-- c -->",
      "<p:a xmlns:p=\"urn:p\"/>",
      "<a xmlns=\"urn:d\"/>",
      "<a p:b=\"1\"/>",
      "<a b=\"x\ty\"/>",
      "<a b=\"x\ny\"/>",
      "<a b=\"&#256;\"/>",
      "<a b=\"&#8364;\"/>",
      "<a b=\"&#57345;\"/>",
      "<a caf\xE9=\"1\"/>",
      "<\xE9/>",
      "\xEF\xBB\xBF<a/>",
      "<?xml version=\"1.1\"?><a/>",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>",
      "<?xml version=\"1.0\" encoding=\"latin-9\"?><a/>",
      " <?xml version=\"1.0\"?><a/>",
      "<?xml encoding=\"latin1\" version=\"1.0\"?><a/>",
      "<?xml version=\"1.0\"?>x<a/>",
      "<a><b></a>",
      "<a",
      "<a x=\"1\" x=\"2\"/>",
      "<a x=\"1\"y=\"2\"/>",
      "<a v=\"&#0;\"/>",
      "<a v=\"&u;\"/>",
      "<a v=\"<\"/>",
      "<!DOCTYPE a><a/>",
      "",
      "just text",
      "<a/><b/>",
      std::string("<a/>\0", 5),
      std::string("<a\0/>", 5),
      "<a></b>",
      "<a>\x01</a>",
      "<a v=\"&#x;\"/>",
      "<a v=\"&#12345678;\"/>",
      "<a v=\"&#X41;\"/>",
      "<a v=\"&amp\"/>",
      "<a v='1\"/>",
      deep,
      "<a " + std::string(2000, 'n') + "=\"1\"/>",
      "<a v=\"" + std::string(1 << 21, 'v') + "\"/>",
  };
  for (const std::string& text : others) {
    // A fresh recorder for each row; what it holds after a false return is not looked at, since
    // elements may have been reported before the reader gave up.
    TRecorder recorder;
    EXPECT_FALSE(ReadPlain(text, recorder)) << text.substr(0, 80);
    EXPECT_EQ(Outcome([&] { return StreamEvents(text); }),
              Outcome([&] { return TreeEvents(text); }))
        << text.substr(0, 80);
  }
  // The parser's dictionary has a bound; so has the number of names read here.
  std::string names = "<a>";
  // All 5,000 names are different, so it is the count of distinct names that passes the bound, not
  // the number of elements.
  for (int i = 0; i < 5000; ++i) names += "<n" + std::to_string(i) + "/>";
  names += "</a>";
  TRecorder recorder;
  EXPECT_FALSE(ReadPlain(names, recorder));
  EXPECT_EQ(StreamEvents(names), TreeEvents(names));
  // A handler that cannot start over gets libxml2 from the start.
  class TOnce final : public TStreamHandler {
   public:
    void StartElement(std::string_view, std::span<const TAttribute>) override { ++starts; }
    void EndElement() override {}
    int starts = 0;
  } once;
  // The comment in the middle is what the plain reader does not take. Had this handler been given
  // a and b first and then the whole text again, the count would be five, not three.
  ParseStreamed("<a><b/><!-- c --><c/></a>", once);
  EXPECT_EQ(once.starts, 3);
  TRecorder restarted;
  ParseStreamed("<a><b/><!-- c --><c/></a>", restarted);
  // This handler can start over: one restart is reported, and the events then hold each element
  // once, so nothing from the abandoned attempt is left. In the list a name marks a start and a
  // slash an end.
  EXPECT_EQ(restarted.restarts, 1);
  EXPECT_EQ(restarted.events, "a\nb\n/\nc\n/\n/\n");
}

TEST(XmlStreamRead, RefusesWhatTheTreeRefusesWithItsMessage) {
  const std::string many = ManyElements(3000);
  // The fragments pin down the tree's message; the streamed message is then compared with the
  // tree's in full, including any line number and quoted text.
  const struct {
    std::string text;
    const char* message;
  } cases[] = {
      {"<a><b></a>", "Opening and ending tag mismatch: b line 1 and a"},
      {"<a", "Couldn't find end of Start Tag a line 1"},
      {"<a x=\"1\" x=\"2\"/>", "Attribute x redefined"},
      {"<a v=\"&#0;\"/>", "xmlParseCharRef: invalid xmlChar value 0"},
      {"<a>&#1;</a>", "xmlParseCharRef: invalid xmlChar value 1"},
      {"<a/><b/>", "Extra content at the end of the document"},
      {"<a>&undefined;</a>", "Entity 'undefined' not defined"},
      {"<a v=\"&u;\"/>", "Entity 'u' not defined"},
      {"<a v=\"<\"/>", "Unescaped '<' not allowed in attributes values"},
      {"<!DOCTYPE a><a/>", "XML documents with a document type declaration are not accepted."},
      {"<!DOCTYPE x [<!ENTITY e \"x\">]><x>&e;</x>", "document type declaration"},
      {"", "Document is empty"},
      {"just text", "Start tag expected, '<' not found"},
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>\xE9</a>", "not proper UTF-8"},
      // Declarations: each part stands apart from the one before it.
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"standalone=\"yes\"?><a/>",
       "Blank needed here"},
      {"<?xml version=\"1.0\" encoding=\"windows-1252\"standalone=\"no\"?><a/>",
       "Blank needed here"},
      {"<?xml version=\"1.0\" encoding=\"latin1\"standalone=\"yes\"?>\n<r>\n" + many + "</r>",
       "Blank needed here"},
      {"<?xml version=\"1.0\"standalone=\"yes\"?><a/>", "Blank needed here"},
      {"<?xml version=\"1.0\"encoding=\"ISO-8859-1\"?><a/>", "Blank needed here"},
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"standalone=\"yes\"?><a/>", "Blank needed here"},
      {"\xEF\xBB\xBF<?xml version=\"1.0\"\r\n encoding='UTF-8'standalone='no'?><a/>",
       "Blank needed here (line 2)"},
      {"<?xml version=\"1.0\"\n encoding=\"ISO-8859-1\"standalone=\"no\"?><a/>",
       "Blank needed here (line 2)"},
      {"<?xml version=\"1.0\" standalone=\"maybe\"?><a/>", "standalone accepts only 'yes' or 'no'"},
      // The tree builder's xml:id checks fail no parse, but their message leads.
      {"<a xml:id=\"1 2\"><b></a>", "xml:id : attribute value 1 2 is not an NCName (line 1)"},
      {"<a xml:id=\"a&amp;b\"><b></a>", "xml:id : attribute value a&#38;b is not an NCName"},
      {"<a xml:id=\"x\">\n<b xml:id=\"x\"/><c></a>", "ID x already defined (line 2)"},
      // Far into the text: the line is counted across the pieces.
      {"<r>\n" + many + "<x></y></r>", "Opening and ending tag mismatch: x line 3002 and y"},
      {"<r>\n" + many + "<x a=\"1\" a=\"1\"/></r>", "Attribute a redefined"},
      {"<r>\n" + many + "</r><r/>", "Extra content at the end of the document"},
      {"<r>\n" + many, "Premature end of data in tag r line 1"},
      // The message quotes the unfinished comment as the parser holds it.
      {"<r>\n" + many + "<!-- " + std::string(60, '\xAA'),
       "Comment not terminated \n<!-- \xC2\xAA"},
      {std::string(100000, '<'), "StartTag: invalid element name"},
  };
  for (const auto& c : cases) {
    // The tree's result is checked first against the fragment. Without that, both readers could
    // agree on a wrong message, or on no exception at all, and the comparison would still pass.
    const std::string tree = Message([&] { TDocument::Parse(c.text); });
    const std::string streamed = Message([&] { StreamEvents(c.text); });
    EXPECT_THAT(tree, HasSubstr(c.message)) << c.text.substr(0, 80);
    EXPECT_EQ(streamed, tree) << c.text.substr(0, 80);
  }
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  // Only equality is asked for here: whatever the tree says about 100,000 open elements, the
  // streamed reader must say too.
  EXPECT_EQ(Message([&] { StreamEvents(deep); }), Message([&] { TDocument::Parse(deep); }));
}

TEST(XmlStreamRead, HandlerExceptionStopsTheParseAndPassesOn) {
  class TThrower final : public TStreamHandler {
   public:
    void StartElement(std::string_view name, std::span<const TAttribute>) override {
      // Counted before the throw, so the total includes the element that stops the parse.
      ++starts;
      if (name == "stop") throw std::runtime_error("stopped here");
    }
    void EndElement() override {}
    int starts = 0;
  } thrower;
  EXPECT_THROW(
      {
        try {
          // The inner catch checks that the text arrived unchanged and rethrows, so that
          // EXPECT_THROW can check the type. The type is deliberately not the platform's
          // Exception, which shows that a handler's own error is not converted.
          ParseStreamed("<a><b/><stop/><c/><d/></a>", thrower);
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "stopped here");
          throw;
        }
      },
      std::runtime_error);
  // The three are a, b and stop; c and d come later in the text and must not be reported.
  EXPECT_EQ(thrower.starts, 3);
}

TEST(XmlStreamWrite, WritesWhatTheIndentedSerialiserWrites) {
  std::string all;
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  // The same values go to both sides, among them an empty one, every byte from 0 to 255, and text
  // that looks escaped already and must be escaped again.
  const std::string values[] = {
      "", "plain", "a&b<c>d\"e'f", "tab\there\r\nline", all, "caf\xE9 \x80\xFF", "&amp; &apos;"};
  auto doc = TDocument::Create("Body");
  TStreamWriter writer;
  writer.StartElement("Body");
  TNode item = doc->Root().AppendElement("Item");
  writer.StartElement("Item");
  for (size_t i = 0; i < std::size(values); ++i) {
    const std::string name = "v" + std::to_string(i);
    item.SetAttribute(name, values[i]);
    // The last argument is false, so the value is written in full, line breaks included, as the
    // tree does with SetAttribute.
    writer.Attribute(name, values[i], false);
  }
  // Setting a name twice keeps its first place, with the later value.
  item.SetAttribute("v1", "again & longer");
  // The element's start tag must still be open for this, since the writer has to replace a value
  // it was given earlier. With a name not yet present, as with "late" below, the call adds the
  // attribute at the end.
  writer.SetAttribute("v1", "again & longer", false);
  item.SetAttribute("late", "x");
  writer.SetAttribute("late", "x", false);
  writer.EndElement();
  // A chain past the depth where the serialiser stops indenting, with leaves beside it.
  TNode inner = doc->Root();
  // The Leaf beside each L puts a sibling at every depth, so the layout is compared on both sides
  // of the level where indenting stops.
  for (int level = 1; level <= 34; ++level) {
    inner = inner.AppendElement("L");
    writer.StartElement("L");
    inner.AppendElement("Leaf").SetAttribute("n", std::to_string(level));
    writer.StartElement("Leaf");
    writer.Attribute("n", std::to_string(level), false);
    writer.EndElement();
  }
  writer.StartElement("Empty");
  inner.AppendElement("Empty");
  // Body, the 34 L elements and Empty, 36 in all, are still open here. Finish has to close them in
  // order and write the childless Empty in its short form.
  EXPECT_EQ(writer.Finish(), doc->SerializeIndented());

  TStreamWriter lone;
  lone.StartElement("Body");
  EXPECT_EQ(lone.Finish(), kDecl + "<Body/>\n");
}

// Values are passed on eight bytes at a time where none needs an escape: every byte at every
// place of a value longer than two such runs, among letters and high bytes, plain and clean.
TEST(XmlStreamWrite, EveryByteAtEveryPlaceAsTheTreeWritesIt) {
  // The literal is split because a hex escape takes every hex digit that follows: "\x80cdef" would
  // be read as one oversized escape. The parts have 4 and 16 bytes, so the 20 bytes cover two runs
  // of eight and a tail of four.
  const std::string filler =
      "ab\xE9\x80"
      "cdefgh\xFFijklmnopq";
  auto doc = TDocument::Create("Body");
  TStreamWriter writer;
  writer.StartElement("Body");
  for (int c = 0; c < 256; ++c) {
    TNode plain = doc->Root().AppendElement("P");
    writer.StartElement("P");
    // Moving the byte through all 20 places puts it at each offset within a run and in the tail,
    // where bytes are handled singly.
    for (size_t at = 0; at < filler.size(); ++at) {
      std::string value = filler;
      value[at] = static_cast<char>(c);
      const std::string name = "v" + std::to_string(at);
      plain.SetAttribute(name, value);
      writer.Attribute(name, value, false);
    }
    writer.EndElement();
    TNode clean = doc->Root().AppendElement("C");
    writer.StartElement("C");
    for (size_t at = 0; at < filler.size(); ++at) {
      std::string value = filler;
      value[at] = static_cast<char>(c);
      // The clean text as the record layer gives it to the tree.
      std::string escaped;
      // This spells out by hand what the writer must do with a clean value: drop CR and LF, and
      // write all five special characters as entities, the apostrophe too. The other bytes,
      // control bytes among them, go through as they are and are left to the serialiser.
      for (char v : value) {
        switch (v) {
          case '\r':
          case '\n': break;
          case '&': escaped += "&amp;"; break;
          case '<': escaped += "&lt;"; break;
          case '>': escaped += "&gt;"; break;
          case '"': escaped += "&quot;"; break;
          case '\'': escaped += "&apos;"; break;
          default: escaped += v;
        }
      }
      const std::string name = "v" + std::to_string(at);
      clean.SetAttributeEscaped(name, escaped);
      // The writer gets the raw value and does the cleaning itself, while the tree above was given
      // the finished escaped text; equal output proves the two agree.
      writer.Attribute(name, value, true);
    }
    writer.EndElement();
  }
  EXPECT_EQ(writer.Finish(), doc->SerializeIndented());
}

TEST(XmlStreamWrite, CleanValuesAndHostileNames) {
  // With the clean flag set, line breaks vanish and apostrophes become entities. The flag does not
  // mean that the input is escaped: the ampersand of a given entity is escaped again. Tab and byte
  // 1 come out as the references 9 and 57345.
  const struct {
    const char* value;
    const char* written;
  } cases[] = {
      {"O'Neil", "O&apos;Neil"},
      {"a\r\nb\rc\nd", "abcd"},
      {"&apos;<>\"\t\x01", "&amp;apos;&lt;&gt;&quot;&#9;&#57345;"},
      {"", ""},
  };
  for (const auto& c : cases) {
    TStreamWriter writer;
    writer.StartElement("E");
    writer.Attribute("v", c.value, true);
    EXPECT_EQ(writer.Finish(), kDecl + "<E v=\"" + c.written + "\"/>\n") << c.value;
  }
  auto doc = TDocument::Create("Body");
  for (const char* bad : {"bad name", "<E>", "", "1x"}) {
    TStreamWriter writer;
    // Names are checked by both sides with the same wording, so callers see one message whichever
    // way they write.
    EXPECT_EQ(Message([&] { writer.StartElement(bad); }),
              Message([&] { doc->Root().NewElement(bad); }))
        << bad;
    // Starting a valid element on the same writer shows that the refused one left nothing open or
    // half written.
    writer.StartElement("E");
    EXPECT_EQ(Message([&] { writer.Attribute(bad, "v", false); }),
              Message([&] { doc->Root().SetAttribute(bad, "v"); }))
        << bad;
  }
}
