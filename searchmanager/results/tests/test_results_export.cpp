// The results export by extension, each file read back by a real reader of its format
// (read_export.py: zip + XML for the workbook, Python's csv, an HTML parser, an RTF reading).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "platform/ui/UiServices.h"
#include "searchmanager/results/tests/ResultsPrintFixture.h"
#include "tests/support/ScriptedGuiResponder.h"
#include "tests/support/TempFolder.h"

namespace corvinel {
namespace {

using testing::TResultsPrintFixture;

std::string ReadBack(const std::string& kind, const std::filesystem::path& file) {
  const std::string command = "python3 " CORVINEL_SOURCE_DIR
                              "/searchmanager/results/tests/read_export.py " +
                              kind + " '" + file.string() + "' 2>&1";
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "popen failed";
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

struct TExportFixture : TResultsPrintFixture {
  testing::TScriptedGuiResponder user;
  ui::TScopedUi scoped{user};
  testing::TTempFolder folder;

  TExportFixture() {
    Column("Index.DocNo", "Doc No");
    Column("Grantor.Full", "Grantor");
    Column("Index.Comment", "Comment");
    Column("Index.BookNo", "Book");  // empty for every record: hidden
    TIndex& first = Record("WD", "1");
    Party(first.Grantors(), "SMITH, JOHN");
    first.Comment() = "<b>A & B</b>";
    TIndex& second = Record("MTG", "2");
    Party(second.Grantors(), "JONES \"JJ\"");
    Party(second.Grantors(), "DOE");
    Load();
  }
  std::filesystem::path Export(const std::string& name) {
    const std::filesystem::path file = folder / name;
    frame.ExportToFile(file.string());
    return file;
  }
};

TEST(ResultsExport, TablesOfTheVisibleColumnsReadBack) {
  // The heading row and one row per grid row, only the visible layout columns.
  const std::string table =
      "Doc No | Grantor | Comment\n"
      "1 | SMITH, JOHN | <b>A & B</b>\n"
      "2 | JONES \"JJ\"\\nDOE | \n";
  struct Case {
    const char* name;
    const char* reader;
    std::string want;
  };
  const Case cases[] = {
      {"Results.xls", "xlsx", table},
      {"Results.CSV", "csv", table},
      {"Results.doc", "rtf", table},
      // Text keeps one line per row: the cell's own line break becomes a blank.
      {"Results.txt", "txt",
       "Doc No | Grantor | Comment\n1 | SMITH, JOHN | <b>A & B</b>\n2 | JONES \"JJ\" DOE | \n"},
      // Every blank as "&nbsp;", an empty cell "&nbsp", the grey band on even rows; markup in a
      // value stays text.
      {"Results.html", "html",
       "#E5E5E5 : Doc~No | Grantor | Comment\n"
       "- : 1 | SMITH,~JOHN | <b>A~&~B</b>\n"
       "#E5E5E5 : 2 | JONES~\"JJ\"\\nDOE | ~\n"},
  };
  TExportFixture f;
  for (const Case& c : cases) {
    const std::filesystem::path file = f.Export(c.name);
    ASSERT_TRUE(std::filesystem::exists(file)) << c.name;
    EXPECT_EQ(ReadBack(c.reader, file), c.want) << c.name;
  }
  // Exactly the chosen names, nothing left beside them.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(f.folder.Path()), {}), 5);
  EXPECT_TRUE(f.user.Messages().empty());
}

TEST(ResultsExport, HtmlTableIsOneLine) {
  TExportFixture f;
  const std::string html = testing::ReadAll(f.Export("Results.htm"));
  EXPECT_EQ(
      html.rfind(
          "<table  border=1 cellspacing=0 cellpadding=0><tr bgcolor=\"#E5E5E5\" ><td valign=\"top\">Doc&nbsp;No</td><td valign=\"top\">",
          0),
      0u);
  EXPECT_EQ(html.substr(html.size() - 10), "</table>\r\n");
  EXPECT_EQ(html.find("\r\n"), html.size() - 2);
}

TEST(ResultsExport, XmlIsTheWholeSearchSet) {
  TExportFixture f;
  f.frame.Filter.Kind = 1;  // "Selected": no record shows
  f.frame.FillRows();
  TSearchSet back;
  back.FromXMLString(testing::ReadAll(f.Export("Results.xml")));
  ASSERT_EQ(back.Indexes().Count(), 2);
  EXPECT_EQ(back.Indexes().Items(0)->Comment(), "<b>A & B</b>");
  EXPECT_EQ(back.Indexes().Items(1)->Grantors().Count(), 2);
}

// The default layout's 27 columns filled as a county's records fill them, exported for Word and
// read by a real word processor (scripts/check-word-export.sh: LibreOffice to PDF, then every
// heading whole on the first page). Skipped where LibreOffice is not installed.
TEST(ResultsExport, AWideWordExportReadsWholeInAWordProcessor) {
  if (std::system("command -v soffice >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "LibreOffice (libreoffice-writer) is not installed";
  testing::TScriptedGuiResponder user;
  ui::TScopedUi scoped{user};
  testing::TTempFolder folder;
  TResultsPrintFixture f;
  f.layout.FromXMLString(
      testing::ReadAll(CORVINEL_SOURCE_DIR "/tests/fixtures/client/settings/default_layout.xml"));
  std::string records;
  for (int i = 1; i <= 12; ++i) {
    const std::string n = std::to_string(i);
    records +=
        "<Index ID=\"" + n + "\" Changed=\"TRUE\" DocNo=\"2023-00011" + n +
        "\" BookNo=\"812\" PageNo=\"4" + n +
        "\" DocType=\"WARRANTY DEED\" FiledDate=\"01/23/2023\" Pages=\"3\" ImageID=\"10" + n +
        "\" Comment=\"Re-recorded to correct the legal description\"><PartyFirst><Name "
        "Full=\"VANDERHOVEN, MARGARET ELIZABETH\"/></PartyFirst><PartySecond><Name "
        "Full=\"FIRST NATIONAL BANK OF WHEATON\"/></PartySecond><Legals><Legal PID=\"05-14-301-0" +
        n +
        "\" Units=\"12B\" Lots=\"14\" Blocks=\"3\" Addition=\"COUNTRY CLUB ESTATES\" "
        "Subdivision=\"WHEATON HEIGHTS UNIT 2\" Sections=\"14\" Township=\"39N\" "
        "Range=\"10E\" LandComment=\"Except the north 10 feet\"/></Legals><Relateds><Related "
        "RDocType=\"MORTGAGE\" RBookNo=\"799\" RPageNo=\"120\" RDocNo=\"2019-004411\" "
        "RBookType=\"OFFICIAL\"/></Relateds></Index>";
  }
  TSearchSet read;
  read.FromXMLString("<Body><SearchSet><Indexes>" + records + "</Indexes></SearchSet></Body>");
  ASSERT_EQ(read.Indexes().Count(), 12);
  for (int i = 0; i < read.Indexes().Count(); ++i) {
    auto* record = new TIndex(&f.set.Indexes());
    record->Assign(*read.Indexes().Items(i));
    f.set.Indexes().Add(record);
  }
  f.Load();
  const std::filesystem::path file = folder / "Results.doc";
  f.frame.ExportToFile(file.string());
  const std::string rtf = testing::ReadAll(file);
  ASSERT_NE(rtf.find("Subdivision"), std::string::npos);
  ASSERT_NE(rtf.find("RBook Type"), std::string::npos);
  ASSERT_NE(rtf.find("WHEATON HEIGHTS UNIT 2"), std::string::npos);
  const char* keep = std::getenv("CORVINEL_WORD_EXPORT_OUT");  // to look at the page afterwards
  const std::filesystem::path out = keep ? std::filesystem::path(keep) : folder / "read";
  const std::string command = "bash " CORVINEL_SOURCE_DIR "/scripts/check-word-export.sh '" +
                              file.string() + "' '" + out.string() + "' 2>&1";
  std::string said;
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) said.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0) << said;
  EXPECT_NE(said.find("27 column headings, 27 on the first page whole"), std::string::npos) << said;
}

TEST(ResultsExport, UnknownExtensionTellsTheUserAndWritesNothing) {
  TExportFixture f;
  const std::filesystem::path file = f.Export("Results.pdf");
  EXPECT_FALSE(std::filesystem::exists(file));
  ASSERT_EQ(f.user.Messages().size(), 1u);
  EXPECT_NE(f.user.Messages()[0].Text.find("Results.pdf"), std::string::npos);
}

}  // namespace
}  // namespace corvinel
