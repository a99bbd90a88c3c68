// The results export by extension, each file read back by a real reader of its format
// (read_export.py: zip + XML for the workbook, Python's csv, an HTML parser, an RTF reading).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include <sys/wait.h>

#include "platform/ui/UiServices.h"
#include "searchmanager/results/tests/ResultsPrintFixture.h"
#include "tests/support/ScriptedGuiResponder.h"
#include "tests/support/TempFolder.h"
#include "tools/service/SamplePlant.h"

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
    std::filesystem::path file = folder / name;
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

// Records as a county's fill the default layout's 27 columns: long names, legals and comments.
std::string CountyLikeRecords() {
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
  return records;
}

// Runs scripts/check-word-export.sh on an export; its exit status and what it printed.
std::pair<int, std::string> ReadInWordProcessor(const std::filesystem::path& file,
                                                const std::filesystem::path& out) {
  const std::string command = "bash " CORVINEL_SOURCE_DIR
                              "/scripts/check-word-export.sh --no-install '" +
                              file.string() + "' '" + out.string() + "' 2>&1";
  std::string said;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {-1, "popen failed"};
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) said.append(buffer, n);
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, said};
}

// Word exports read by a real word processor (scripts/check-word-export.sh: LibreOffice to PDF
// in Arial or Liberation Sans, then every word of every cell whole on the pages): a few columns
// and the default layout over the sample county's 2004 records, the default layout over records
// that fill all its columns, words of wide letters, and a word wider than any page, the one
// word the check finds broken. Skipped where LibreOffice or an Arial twin is missing.
TEST(ResultsExport, WordExportsReadWholeInAWordProcessor) {
  static const tools::TSamplePlant plant;
  std::vector<const TIndex*> sample;
  for (int i = 0; i < plant.Records().Count(); ++i) {
    const TIndex* record = plant.Records().Items(i);
    if (record->FiledDate().size() == 10 && record->FiledDate().substr(6) == "2004")
      sample.push_back(record);
  }
  ASSERT_GE(sample.size(), 10u);
  TSearchSet countyLike;
  countyLike.FromXMLString("<Body><SearchSet><Indexes>" + CountyLikeRecords() +
                           "</Indexes></SearchSet></Body>");
  ASSERT_EQ(countyLike.Indexes().Count(), 12);
  std::vector<const TIndex*> county;
  for (int i = 0; i < countyLike.Indexes().Count(); ++i)
    county.push_back(countyLike.Indexes().Items(i));

  using TColumns = std::vector<std::pair<const char*, const char*>>;
  const TColumns narrow = {{"Index.DocNo", "Doc #"},
                           {"Index.DocType", "Instr Type"},
                           {"Index.FiledDate", "Filed Date"},
                           {"Grantor.Full", "Grantor"},
                           {"Grantee.Full", "Grantee"}};
  TColumns withComment = narrow;
  withComment.push_back({"Index.Comment", "Comment"});
  const std::string byDashes =
      "Lots 1\x97"
      "2\x97"
      "3\x97"
      "4\x97"
      "5\x97"
      "6\x97"
      "7\x97"
      "8";
  const std::string longWord(700, '5');
  struct Case {
    const char* name;
    const TColumns* columns;  // null: the default layout
    const std::vector<const TIndex*>& records;
    std::string comment;  // every record's comment, when not empty
    const char* broken;   // the one word the check finds broken; null: none
  };
  const Case cases[] = {
      {"SampleNarrow", &narrow, sample, "", nullptr},
      {"SampleWide", nullptr, sample, "", nullptr},
      {"CountyWide", nullptr, county, "", nullptr},
      {"WideLetters", &withComment, sample, byDashes, nullptr},
      {"WiderThanAnyPage", &withComment, sample, longWord, longWord.c_str()},
  };
  const std::string defaultLayout =
      testing::ReadAll(CORVINEL_SOURCE_DIR "/tests/fixtures/client/settings/default_layout.xml");
  testing::TScriptedGuiResponder user;
  ui::TScopedUi scoped{user};
  testing::TTempFolder folder;
  const char* keep = std::getenv("CORVINEL_WORD_EXPORT_OUT");  // to look at the pages afterwards
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TResultsPrintFixture f;
    if (c.columns) {
      for (const auto& [name, caption] : *c.columns) f.Column(name, caption);
    } else {
      f.layout.FromXMLString(defaultLayout);
    }
    for (const TIndex* record : c.records) {
      auto* copy = new TIndex(&f.set.Indexes());
      copy->Assign(*record);
      if (!c.comment.empty()) copy->Comment() = c.comment;
      f.set.Indexes().Add(copy);
    }
    f.Load();
    const std::filesystem::path file = folder / (std::string(c.name) + ".doc");
    f.frame.ExportToFile(file.string());
    ASSERT_TRUE(std::filesystem::exists(file));
    const std::filesystem::path out = keep ? std::filesystem::path(keep) : folder / "read";
    const auto [status, said] = ReadInWordProcessor(file, out);
    if (status == 3) GTEST_SKIP() << said;
    if (c.broken) {
      EXPECT_EQ(status, 1) << said;
      EXPECT_NE(said.find(": 1 not whole\n  not whole: " + std::string(c.broken) + " "),
                std::string::npos)
          << said;
    } else {
      EXPECT_EQ(status, 0) << said;
      EXPECT_NE(said.find(": every word whole"), std::string::npos) << said;
    }
  }
  EXPECT_TRUE(user.Messages().empty());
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
