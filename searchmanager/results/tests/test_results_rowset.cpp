// The rowset file of the banded reports: both variants byte for byte, values, keys, the rows
// written, and the file in the report folder.
#include <gtest/gtest.h>

#include "platform/rtl/Exception.h"
#include "platform/rtl/StringList.h"
#include "platform/xml/Dom.h"
#include "searchmanager/results/tests/ResultsPrintFixture.h"
#include "tests/support/TempFolder.h"

namespace corvinel {
namespace {

using testing::TResultsPrintFixture;

// Builds the schema text expected for one column. The number n is the 1-based position in the row,
// and key columns differ only by the added maxLength of 255. Line ends are CRLF because the test
// compares bytes.
std::string Attr(const std::string& name, int n, bool key) {
  return "        <s:AttributeType name=\"" + name + "\" rs:number=\"" + std::to_string(n) +
         "\" rs:basecatalog=\"Generic\" rs:basetable=\"Generic\" rs:basecolumn=\"" + name +
         "\">\r\n            <s:datatype dt:type=\"string\" rs:dbtype=\"str\"" +
         (key ? " dt:maxLength=\"255\"" : "") + "/>\r\n        </s:AttributeType>\r\n";
}

// s may not be longer than n: the subtraction is unsigned, so a longer text would ask for a huge
// run of blanks instead of being cut.
std::string Pad(const std::string& s, size_t n) { return s + std::string(n - s.size(), ' '); }

// What a SORTING part holds when its value is empty: 50 letters Z, the same width as a filled
// part, so that later parts keep their offset.
const std::string kZ(50, 'Z');

// Doc type, filed date, book, page, doc no, lot, block, grantor, amount.
struct TLegacyFixture : TResultsPrintFixture {
  // The order of these calls fixes the order of the columns in the file. Lot is the first land
  // column and Block the second, so they come out as Field1 and Field2. Changed is on the layout
  // but gets no place in the rowset.
  TLegacyFixture() {
    Column("Index.DocType", "Doc Type");
    Column("Index.FiledDate", "Filed Date");
    Column("Index.BookNo", "Book");
    Column("Index.PageNo", "Page");
    Column("Index.DocNo", "Doc No");
    Column("Land.Lots", "Lot");
    Column("Land.Blocks", "Block");
    Column("Grantor.Full", "Grantor");
    Column("Index.Consideration", "Amount");
    Column("Index.Changed", "Changed");
  }
  // Returns the record itself, so a test can still alter it before Load. The grantor's name
  // carries an ampersand, angle brackets and double quotes to exercise the escaping.
  TIndex& Deed() {
    TIndex& r = Record("WD", "2004001");
    r.FiledDate() = "03/15/2004";
    r.BookNo() = "123";
    r.PageNo() = "45";
    r.Consideration() = "$1,500";
    TLand& land = Land(r);
    land.Lots() = "5";
    land.Blocks() = "2";
    Party(r.Grantors(), "SMITH & <JONES> \"JR\"");
    return r;
  }
};

TEST(ResultsRowset, LegacyFileByteForByte) {
  TLegacyFixture f;
  f.Deed();
  f.Load();
  testing::TTempFolder folder;
  // The file name is appended directly to ReportFolder, so the closing slash is needed. The test
  // does not create TempSL itself.
  ReportFolder = (folder.Path() / "TempSL").string() + "/";
  const std::string path = f.frame.WriteRowsetFile(true, false);
  EXPECT_EQ(path, ReportFolder + "SMGrid.xml");

  // Eight parts of 50 characters, 400 in total. The block "2" stands before the lot "5", the
  // reverse of the column order, and the six parts without a value are filled with Z.
  const std::string sorting = kZ + Pad("2", 50) + Pad("5", 50) + kZ + kZ + kZ + kZ + kZ;
  // The filed date 03/15/2004 is turned year first, so that text order is date order. Book, page
  // and document number follow at 20 characters each, and a record that is no related row ends in
  // "O".
  const std::string datesort =
      "2004/03/15" + Pad("123", 20) + Pad("45", 20) + Pad("2004001", 20) + "O";
  std::string want =
      "<xml xmlns:s=\"uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882\" "
      "xmlns:dt=\"uuid:C2F41010-65B3-11d1-A29F-00AA00C14882\" "
      "xmlns:rs=\"urn:schemas-microsoft-com:rowset\" xmlns:z=\"#RowsetSchema\">\r\n"
      "<s:Schema id=\"RowsetSchema\">\r\n"
      "    <s:ElementType name=\"row\" content=\"eltOnly\" rs:updatable=\"true\">\r\n";
  const char* names[] = {"Index.DocType", "Index.FiledDate", "Index.BookNo",
                         "Index.PageNo",  "Index.DocNo",     "Field1",
                         "Field2",        "Grantor.Full",    "Index.Consideration"};
  // The count runs on from the columns into the keys: the nine columns take 1 to 9 and the four
  // keys 10 to 13.
  int n = 0;
  for (const char* name : names) want += Attr(name, ++n, false);
  for (const char* key : {"RELATED", "SORTING", "DATESORT", "ISRELATED"})
    want += Attr(key, ++n, true);
  want +=
      "        <s:extends type=\"rs:rowbase\" />\r\n"
      "    </s:ElementType>\r\n"
      "</s:Schema>\r\n"
      "<rs:data>\r\n"
      "    <z:row Index.DocType=\"WD\" Index.FiledDate=\"03/15/2004\" Index.BookNo=\"123\" "
      "Index.PageNo=\"45\" Index.DocNo=\"2004001\" Field1=\"5\" Field2=\"2\" "
      "Grantor.Full=\"SMITH &amp; &lt;JONES&gt; ''JR''\" Index.Consideration=\"$1,500.00; \" "
      "RELATED=\"\" SORTING=\"" +
      sorting + "\" DATESORT=\"" + datesort +
      "\" ISRELATED=\"\"/>\r\n"
      "</rs:data>\r\n"
      "</xml>\r\n";
  EXPECT_EQ(testing::ReadAll(path), want);
  // Two land columns are shown, so two slots are numbered, matching Field1 and Field2 in the row
  // above. The seven land fields without a column stay 0.
  const std::array<int, 9> wantSlots{1, 2, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(f.frame.LandFieldSlots, wantSlots);

  // The escaped value reads back as the text the grid showed.
  auto doc = xml::TDocument::Parse(testing::ReadAll(path));
  xml::TNode row = doc->Root().FirstChildElement("rs:data").FirstChildElement();
  EXPECT_EQ(row.GetAttribute("Grantor.Full"), "SMITH & <JONES> ''JR''");
}

TEST(ResultsRowset, ChainRowsFollowTheirRootAndChainInfoAddsTheLastRow) {
  TLegacyFixture f;
  f.Deed();
  TIndex& related = f.Record("MTG", "2004002");
  related.FiledDate() = "04/01/2004";
  f.Record("Chain Info", "CI");
  f.Load();
  // The related record shows the chain marker, as a record under a shown chain root does.
  f.grid.SetCellPicture(0, f.RowOf("2004002"), 0);

  // WriteLegacyRows gives only the rs:data element. The wrapper added for parsing must declare the
  // rs and z prefixes, which the full file declares in its own root.
  rtl::TStringList lines;
  f.frame.WriteLegacyRows(lines, false);
  auto doc = xml::TDocument::Parse("<xml xmlns:rs=\"r\" xmlns:z=\"z\">" + lines.Text() + "</xml>");
  // The map finds a row by its document number, while the vector keeps the written order, which is
  // needed to identify the last row.
  std::map<std::string, xml::TNode> rows;
  std::vector<xml::TNode> order;
  for (xml::TNode r = doc->Root().FirstChildElement().FirstChildElement(); r;
       r = r.NextSiblingElement()) {
    rows[r.GetAttribute("Index.DocNo")] = r;
    order.push_back(r);
  }
  // Three records and the extra row that a "Chain Info" record brings.
  ASSERT_EQ(order.size(), 4u);
  const std::string rootSorting = rows["2004001"].GetAttribute("SORTING");
  // The root's date key without its closing "O". A related row puts its own filed date in that
  // place, so it shares the root's 70-character prefix and stays with it when sorted.
  const std::string rootDate = "2004/03/15" + Pad("123", 20) + Pad("45", 20) + Pad("2004001", 20);
  EXPECT_EQ(rows["2004002"].GetAttribute("ISRELATED"), "R");
  EXPECT_EQ(rows["2004002"].GetAttribute("SORTING"), rootSorting + "R");
  EXPECT_EQ(rows["2004002"].GetAttribute("DATESORT"), rootDate + "2004/04/01");
  // "Chain Info" has no leading Z part: 50 blanks, then seven empty land parts.
  EXPECT_EQ(rows["CI"].GetAttribute("SORTING"),
            std::string(50, ' ') + kZ + kZ + kZ + kZ + kZ + kZ + kZ);
  // An empty filed date adds no characters, not ten blanks: the 40 blanks are book and page at 20
  // each, followed by "CI" filled to 20 and the "O".
  EXPECT_EQ(rows["CI"].GetAttribute("DATESORT"),
            std::string(40, ' ') + "CI" + std::string(18, ' ') + "O");
  // The last row: every column empty except SORTING.
  EXPECT_EQ(order.back().GetAttribute("SORTING"), std::string(50, '1') + std::string(350, ' '));
  EXPECT_EQ(order.back().GetAttribute("Index.DocNo"), "");
}

TEST(ResultsRowset, ConsiderationValues) {
  struct Case {
    const char* amount;
    bool legacy;
    const char* want;
  };
  // Each line of the amount is formatted by itself and closed with "; ", so "100" and "25.5" give
  // "$100.00; $25.50; ". A zero amount is empty in the base variant but written as "$0.00; " in
  // the legacy one.
  const Case cases[] = {
      {"$1,500", true, "$1,500.00; "},
      {"100\r\n25.5", true, "$100.00; $25.50; "},
      {"$0.00", false, ""},
      {"0", false, ""},
      {"$0.00", true, "$0.00; "},
      {"1234567.891", false, "$1,234,567.89; "},
  };
  for (const Case& c : cases) {
    TLegacyFixture f;
    f.Deed().Consideration() = c.amount;
    f.Load();
    rtl::TStringList lines;
    if (c.legacy) f.frame.WriteLegacyRows(lines, false);
    else f.frame.WriteBaseRows(lines, false);
    auto doc = xml::TDocument::Parse("<d xmlns:rs=\"r\" xmlns:z=\"z\">" + lines.Text() + "</d>");
    EXPECT_EQ(
        doc->Root().FirstChildElement().FirstChildElement().GetAttribute("Index.Consideration"),
        c.want)
        << c.amount;
  }
  TLegacyFixture bad;
  // An amount that is no number passes Load and fails only when the rows are written, where the
  // exception reaches the caller.
  bad.Deed().Consideration() = "ten dollars";
  bad.Load();
  rtl::TStringList lines;
  EXPECT_THROW(bad.frame.WriteLegacyRows(lines, false), Exception);
}

TEST(ResultsRowset, SelectedOnlyWritesWholeTickedRecords) {
  TLegacyFixture f;
  TIndex& first = f.Deed();
  f.Party(first.Grantors(), "SECOND");
  f.Party(first.Grantors(), "THIRD");
  first.Selected = true;
  f.Record("MTG", "B").Selected = false;
  f.Record("REL", "C").Selected = true;
  f.Load(1);  // one line per cell: the deed takes three rows
  // The heading row, three rows for the deed's three grantors, and one row for each of the other
  // two records.
  ASSERT_EQ(f.grid.RowCount(), 1 + 3 + 1 + 1);

  rtl::TStringList lines;
  f.frame.WriteLegacyRows(lines, true);
  auto doc = xml::TDocument::Parse("<d xmlns:rs=\"r\" xmlns:z=\"z\">" + lines.Text() + "</d>");
  std::vector<std::string> docs, grantors;
  for (xml::TNode r = doc->Root().FirstChildElement().FirstChildElement(); r;
       r = r.NextSiblingElement()) {
    docs.push_back(r.GetAttribute("Index.DocNo"));
    grantors.push_back(r.GetAttribute("Grantor.Full"));
  }
  // The deed appears once although it fills three grid rows, and the unselected record B is left
  // out.
  EXPECT_EQ(docs, (std::vector<std::string>{"2004001", "C"}));
  // Grantors from the block's three rows are joined with "; " between them and none after the
  // last, unlike the amounts.
  EXPECT_EQ(grantors[0], "SMITH & <JONES> ''JR''; SECOND; THIRD");
}

TEST(ResultsRowset, BaseSchemaTakesTheLayoutAndRowsTheGrid) {
  TResultsPrintFixture f;
  f.Column("Index.DocNo", "Doc No");
  // A hidden column: the schema still lists it, because the schema comes from the layout, but the
  // rows leave it out, because they come from the grid.
  f.Column("Index.Comment", "Comment", "FALSE");
  f.Column("Index.Changed", "Changed");
  f.Column("Index.BookType", "Book Type #");
  f.Record("WD", "1").BookType() = "OR";
  f.Load();
  // A heading that matches no layout caption names the column itself.
  f.grid.EditColumn(f.Col("Doc No"), [](ui::TGridColumn& c) { c.Caption = "Doc #"; });

  rtl::TStringList schema;
  f.frame.WriteBaseSchema(schema);
  std::string want =
      "<s:Schema id=\"RowsetSchema\">\r\n"
      "    <s:ElementType name=\"row\" content=\"eltOnly\" rs:updatable=\"true\">\r\n" +
      Attr("Index.DocNo", 1, false) + Attr("Index.Comment", 2, false) +
      Attr("Index.BookType", 3, false) + Attr("ISRELATED", 4, true) +
      "        <s:extends type=\"rs:rowbase\" />\r\n    </s:ElementType>\r\n</s:Schema>\r\n";
  // The numbers run without a gap: Changed is skipped, so Book Type takes 3. ISRELATED is the only
  // key column in this variant.
  EXPECT_EQ(schema.Text(), want);

  rtl::TStringList rows;
  f.frame.WriteBaseRows(rows, false);
  // "Doc #" is no longer a layout caption, so the heading itself becomes the name: the blank turns
  // into an underscore and "#" into "No". "Book Type #" still matches its caption and keeps the
  // layout name Index.BookType.
  EXPECT_EQ(
      rows.Text(),
      "<rs:data>\r\n    <z:row Doc_No=\"1\" Index.BookType=\"OR\" ISRELATED=\"\"/>\r\n</rs:data>\r\n");
}

TEST(ResultsRowset, EmptyGridGivesSchemaAndEmptyData) {
  TLegacyFixture f;
  f.Load();
  rtl::TStringList rows;
  f.frame.WriteLegacyRows(rows, false);
  // With no records there is also no closing row of ones; that row depends on a "Chain Info"
  // record.
  EXPECT_EQ(rows.Text(), "<rs:data>\r\n</rs:data>\r\n");
  testing::TTempFolder folder;
  // Two folder levels that the test does not create, so writing the file must cope with a path
  // missing more than its last part.
  ReportFolder = folder.Path().string() + "/deeper/TempSL/";
  auto doc = xml::TDocument::Parse(testing::ReadAll(f.frame.WriteRowsetFile(false, false)));
  EXPECT_EQ(doc->Root().Name(), "xml");
}

}  // namespace
}  // namespace corvinel
