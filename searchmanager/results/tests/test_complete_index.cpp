// "Complete Indexing": the text of a record and of the plant database's rows, and the SQL the
// plant path sends through its connection.
#include <gtest/gtest.h>

#include <QPlainTextEdit>

#include <set>
#include <string>
#include <vector>

#include "core/Index.h"
#include "platform/rtl/Exception.h"
#include "platform/text/Text.h"
#include "platform/ui/QtText.h"
#include "platform/ui/UiServices.h"
#include "searchmanager/results/CompleteIndexing.h"
#include "tests/support/ScriptedGuiResponder.h"

namespace corvinel {
namespace {

using Lines = std::vector<std::string>;

// The break goes before each line except the first, so the text gets no trailing break and an
// empty entry stays visible as a blank line: {"a", "", "b"} gives "a\r\n\r\nb".
std::string Join(const Lines& lines) {
  std::string s;
  for (size_t i = 0; i < lines.size(); ++i) s += (i ? "\r\n" : "") + lines[i];
  return s;
}

TEST(CompleteIndex, RecordTextHasTheHeaderAndTheSortedSections) {
  TIndex record;
  record.BookType() = "OR";
  record.BookNo() = "812";
  record.DocNo() = "2023-117";
  record.FiledDate() = "01/24/2020";
  record.DocType() = "DEED";
  record.Consideration() = "0";  // no item, the empty line stays
  record.DocDate() = "01/20/2020";
  record.Comment() = "CORRECTS 2019-5";
  // Four names go in and two are expected: the empty one is dropped, and "Smith, John" counts as a
  // repeat of "smith, john", whose spelling came first and is kept. "JONES, BOB" then sorts ahead
  // of it.
  for (const char* name : {"smith, john", "JONES, BOB", "", "Smith, John"})
    record.Grantors().NewItem()->Full() = name;
  TLand* land = record.Lands().NewItem();
  land->Lots() = "5";
  land->Blocks() = "2";
  land->Addition() = "OAK HILLS";
  land->Sections() = "12";
  // The blanks around the value must be trimmed: the two spaces expected after "39N" are the
  // separator before "Range:", not part of the field.
  land->Township() = " 39N ";
  land->Range() = "10E";
  land->PID() = "12-34-567";
  record.Lands().NewItem();  // an empty legal gives no entry
  TAddress* address = record.Addresses().NewItem();
  address->PropAddress() = "1 MAIN ST";
  address->RetAddress() = "PO BOX 9";
  TRelated* related = record.Relateds().NewItem();
  related->RBookNo() = "700";
  related->RPageNo() = "3";
  related->RDocType() = "MORTGAGE";

  // A section without entries keeps its heading, as "Grantees: " does here. Legals and relateds
  // are single entries with line breaks of their own inside, each ending in a break and two
  // blanks, so those breaks are written into the expected strings and are not left to Join.
  EXPECT_EQ(
      TfrmCompleteIndex::IndexText(record),
      Join({"Book Type: ",
            "  OR",
            "",
            "Book No: ",
            "  812",
            "",
            "",
            "Document No: ",
            "  2023-117",
            "",
            "Filed Date: ",
            "  01/24/2020",
            "",
            "Instrument Type: ",
            "  DEED",
            "",
            "",
            "Instrument Date: ",
            "  01/20/2020",
            "",
            "Grantors: ",
            "  JONES, BOB",
            "  smith, john",
            "",
            "Grantees: ",
            "",
            "Legals: ",
            "  Lot(s): 5  Block(s): 2  \r\n  Addition: OAK HILLS\r\nSection: 12  Township: 39N  "
            "Range: 10E  \r\n  PID: 12-34-567\r\n  ",
            "",
            "Addresses: ",
            "  Property Address: 1 MAIN ST",
            "  Return Address: PO BOX 9",
            "",
            "Relateds: ",
            "  Book #: 700 Page #: 3 \r\n  Instrument Type: MORTGAGE\r\n  ",
            "",
            " General Comment: CORRECTS 2019-5"}));
}

// The connection of the plant database as a test sees it: every statement, and the rows of the
// one query that reads the temporary table.
class RecordingConnection : public IPlantConnection {
 public:
  std::vector<std::pair<std::string, int>> Statements;  // SQL and time-out; Open as -1
  std::vector<TRow> Rows;
  void Execute(const std::string& Sql, int TimeoutSeconds) override {
    Statements.emplace_back(Sql, TimeoutSeconds);
  }
  // Reads and executes go into the same list, so a test can check the order between them as well
  // as their text.
  std::vector<TRow> Open(const std::string& Sql) override {
    Statements.emplace_back(Sql, -1);
    // The same rows come back for whatever SQL is sent. A wrong query therefore never shows in the
    // displayed text, only in Statements, which is why the test compares both.
    return Rows;
  }
};

TEST(CompleteIndex, ShowRecordSendsItsStatementsAndShowsThePlantsRows) {
  testing::TScriptedGuiResponder script;
  ui::TScopedUi scoped(script);
  RecordingConnection plant;
  // Two rows of one record differ only in some fields. The repeated grantor must appear once,
  // while the second grantee and the second lot each add an entry. The second row has no related
  // fields and must add no related entry.
  plant.Rows = {
      {{"irecordid", "42"},
       {"Book #", "812"},
       {"Filed Date", "2020-01-24 00:00:00"},
       {"Consideration", "1250.5"},
       {"Grantor", "SMITH, JOHN"},
       {"Grantee", "OAK BANK"},
       {"Lot", "5"},
       {"PID", "12-34-567"},
       {"RDoc #", "2019-5"}},
      {{"irecordid", "42"}, {"Grantor", "SMITH, JOHN"}, {"Grantee", "ADAMS, AMY"}, {"Lot", "6"}},
  };
  std::string shown;
  // The memo is read while the dialog is open, because the answer runs inside ShowRecord; the text
  // is kept in shown for the comparison after the call.
  script.AnswerModal("frmCompleteIndex", [&](QDialog& d) {
    EXPECT_EQ(ui::FromQString(d.windowTitle()), "Complete Indexing");
    shown = ui::FromQString(static_cast<TfrmCompleteIndex&>(d).memIndex().toPlainText());
    return int(ui::mrOK);
  });
  TfrmCompleteIndex view;
  view.ShowRecord("42", plant);

  // This has to be an ASSERT, since the next line reads the third statement.
  ASSERT_EQ(plant.Statements.size(), 3u);
  // The table name changes from run to run, so it is cut out of the DROP statement and built into
  // the other two expectations. That also proves that filling, reading and dropping name the same
  // table.
  const std::string table = plant.Statements[2].first.substr(std::string("Drop table ").size());
  EXPECT_EQ(table.size(), 12u);
  // The search starts at position 4, behind the fixed prefix, so with a length of 12 exactly eight
  // upper-case hexadecimal digits must follow.
  EXPECT_EQ(table.find_first_not_of("0123456789ABCDEF", 4), std::string::npos);
  // The procedure call is itself a quoted string inside EXEC, so each quote within it is doubled.
  // The pair's second part is the time-out passed to Execute.
  EXPECT_EQ(plant.Statements[0],
            std::make_pair("EXEC('USC_SEARCH_5 ''Select DISTINCT iRecordID from tbldocumentinfo "
                           "where irecordid = 42'', NULL, NULL, NULL, ''" +
                               table + "'', 0, 0, 1, NULL, NULL, NULL, NULL, NULL, NULL, 1')",
                           120));
  EXPECT_EQ(plant.Statements[1],
            std::make_pair("Select * from " + table + " where irecordid = 42", -1));
  EXPECT_EQ(plant.Statements[2].first, "Drop table " + table);

  // A plain text edit gives its text back with "\n" as the line break, so the expected "\r\n" text
  // is converted before the comparison.
  EXPECT_EQ(shown, text::StringReplace(Join({"",
                                             "Book No: ",
                                             "  812",
                                             "",
                                             "",
                                             "",
                                             "Filed Date: ",
                                             "  1/24/2020",
                                             "",
                                             "",
                                             "Consideration: ",
                                             "  $1,250.50",
                                             "",
                                             "",
                                             "Grantors: ",
                                             "  SMITH, JOHN",
                                             "",
                                             "Grantees: ",
                                             "  ADAMS, AMY",
                                             "  OAK BANK",
                                             "",
                                             "Legals: ",
                                             "  Lot(s): 5  \r\n  PID: 12-34-567\r\n  ",
                                             "  Lot(s): 6  \r\n  ",
                                             "",
                                             "Addresses: ",
                                             "",
                                             "Relateds: ",
                                             "  Document #: 2019-5 \r\n  "}),
                                       "\r\n", "\n"));

  // A record the plant does not know: only the consideration, as $0.00.
  EXPECT_EQ(TfrmCompleteIndex::RecordText({}),
            Join({"", "", "", "", "", "", "Consideration: ", "  $0.00", "", "", "Grantors: ", "",
                  "Grantees: ", "", "Legals: ", "", "Addresses: ", "", "Relateds: "}));
}

// Only an integer id reaches the SQL; anything else is refused before a statement is sent.
TEST(CompleteIndex, ARecordIdThatIsNoIntegerSendsNoSQL) {
  // The ids cover an empty text, trailing letters, a second statement, an inner blank, quotes, a
  // sign without digits, hexadecimal notation and a number of 19 digits, which is far beyond the
  // range of a 32-bit integer.
  for (const char* id : {"", "42a", "42; DROP TABLE tbldocumentinfo", "4 2", "'42'", "-", "0x2A",
                         "1234567890123456789"}) {
    SCOPED_TRACE(id);
    RecordingConnection plant;
    TfrmCompleteIndex view;
    EXPECT_THROW(view.ShowRecord(id, plant), Exception);
    // FillRecordTable must refuse the id by itself and not rely on ShowRecord having checked it.
    // Both calls share one connection, so the single check for no statements covers them both.
    EXPECT_THROW(TfrmCompleteIndex::FillRecordTable("##tt00000001", id, plant), Exception);
    EXPECT_TRUE(plant.Statements.empty());
  }
}

// Quick calls take different temporary tables: the generator is not seeded anew per call.
TEST(CompleteIndex, TemporaryTableNamesDoNotRepeat) {
  std::set<std::string> names;
  for (int i = 0; i < 200; ++i) {
    const std::string name = TfrmCompleteIndex::TemporaryTableName();
    ASSERT_EQ(name.size(), 12u);
    // Searching backwards from position 0 can match only at the start, so this is a test for the
    // prefix.
    ASSERT_EQ(name.rfind("##tt", 0), 0u);
    names.insert(name);
  }
  // A set keeps equal names once, so a single repeat among the 200 calls would make it smaller.
  EXPECT_EQ(names.size(), 200u);
}

}  // namespace
}  // namespace corvinel
