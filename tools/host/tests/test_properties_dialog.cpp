// The host's property sheet over a small dispatch object: what it lists, what it writes back
// with property put, and how it reports values a property refuses.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTableWidget>

#include <string>
#include <vector>

#include "platform/com/Dispatch.h"
#include "platform/com/Status.h"
#include "platform/rtl/Exception.h"
#include "tools/host/PropertiesDialog.h"

namespace corvinel::tools {
namespace {

using com::Variant;

// A dispatch object with one property for each case the sheet must handle: text, number, flag, a
// read-only one, and one that changes or refuses what it is given. Puts counts the writes that
// were accepted, which lets a test tell an unchanged value from one written again.
class TSample : public com::TDispatchObject {
 public:
  std::string Caption = "Start";
  std::int32_t Count = 3;
  bool Enabled = true;
  std::string Locked = "fixed";
  std::string Code = "ab";
  int Puts = 0;

  // Derived from the dispatch table, so the list cannot drift from what the object answers. A
  // property is readable or writable when it has a getter or setter; a method is reported as
  // neither.
  std::vector<com::TMemberInfo> Members() const {
    std::vector<com::TMemberInfo> list;
    for (const com::TDispMember& m : Table().Members())
      list.push_back(
          {m.name, m.id, m.isMethod, !m.isMethod && bool(m.get), !m.isMethod && bool(m.put)});
    return list;
  }

 protected:
  const com::TDispatchTable& Table() const override {
    // Built on first use and shared by all instances. This works because the lambdas get their
    // object as an argument and capture nothing.
    static const com::TDispatchTable table = [] {
      com::TDispatchTable t("ISample");
      com::TDispatchBuilder<TSample>(t)
          .Property(
              "Caption", 1, [](TSample& o) { return Variant::FromAnsi(o.Caption); },
              [](TSample& o, const Variant& v) {
                o.Caption = v.ToAnsi();
                ++o.Puts;
              })
          .Property(
              "Count", 2, [](TSample& o) { return Variant(o.Count); },
              [](TSample& o, const Variant& v) {
                o.Count = v.ToInt32();
                ++o.Puts;
              })
          .Property(
              "Enabled", 3, [](TSample& o) { return Variant(o.Enabled); },
              [](TSample& o, const Variant& v) {
                o.Enabled = v.ToBool();
                ++o.Puts;
              })
          .Text("Locked", 4, &TSample::Locked, true)
          // Keeps codes in capitals and refuses long ones.
          .Property(
              "Code", 5, [](TSample& o) { return Variant::FromAnsi(o.Code); },
              [](TSample& o, const Variant& v) {
                std::string s = v.ToAnsi();
                // Thrown before anything is stored or counted, so a refused code leaves both Code
                // and Puts as they were.
                if (s.size() > 4) throw Exception("Code is at most 4 characters");
                for (char& c : s)
                  c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                o.Code = s;
                ++o.Puts;
              })
          .Method("Refresh", 6, 0, [](TSample&, com::TArguments&) { return Variant(); });
      return t;
    }();
    return table;
  }
};

// The dialog works on the sample, so the sample is declared first: it is made before the dialog
// and destroyed after it.
struct Sheet {
  TSample sample;
  TPropertiesDialog dialog{"Sample", sample, sample.Members()};
};

TEST(PropertiesDialog, ListsThePropertiesWithTheirValues) {
  Sheet s;
  const QTableWidget& table = s.dialog.tblProperties();
  std::vector<std::string> names;
  for (int r = 0; r < table.rowCount(); ++r)
    names.push_back(table.item(r, 0)->text().toStdString());
  // Sorted by name, not in the table's order, where Code comes last.
  EXPECT_EQ(names, (std::vector<std::string>{"Caption", "Code", "Count", "Enabled", "Locked"}));
  // Names are found whatever their case.
  EXPECT_EQ(s.dialog.Value("caption"), "Start");
  EXPECT_EQ(s.dialog.Value("Count"), "3");
  EXPECT_EQ(s.dialog.Value("Enabled"), "True");
  EXPECT_EQ(s.dialog.RowOf("Refresh"), -1);  // methods are not properties
  EXPECT_FALSE(table.item(s.dialog.RowOf("Locked"), 1)->flags() & Qt::ItemIsEditable);
  EXPECT_THROW(s.dialog.Edit("Locked", "x"), Exception);
  EXPECT_TRUE(table.item(s.dialog.RowOf("Caption"), 1)->flags() & Qt::ItemIsEditable);
}

// What is typed reaches the control as the property's own type; the sheet then shows what the
// control holds.
TEST(PropertiesDialog, ApplyWritesEditedValuesBack) {
  Sheet s;
  s.dialog.Edit("Caption", "Kane County");
  s.dialog.Edit("Count", " 42 ");
  s.dialog.Edit("Enabled", "false");
  s.dialog.Edit("Code", "kn");
  // Apply returns how many values were written. The spaces around 42 do not hinder the conversion,
  // and "kn" comes back as "KN" because the sheet reads the property again after writing.
  EXPECT_EQ(s.dialog.Apply(), 4);
  EXPECT_EQ(s.dialog.Status(), "");
  EXPECT_EQ(s.sample.Caption, "Kane County");
  EXPECT_EQ(s.sample.Count, 42);
  EXPECT_FALSE(s.sample.Enabled);
  EXPECT_EQ(s.sample.Code, "KN");
  EXPECT_EQ(s.dialog.Value("Code"), "KN");
  EXPECT_EQ(s.dialog.Value("Enabled"), "False");
  // Nothing edited since: nothing is written again.
  EXPECT_EQ(s.dialog.Apply(), 0);
  // Still 4, one for each edit: the second Apply called no setter at all.
  EXPECT_EQ(s.sample.Puts, 4);
}

// A value the type or the property refuses is reported and keeps its typed text; the other
// edits are written all the same.
TEST(PropertiesDialog, RefusedValuesAreReportedAndNotWritten) {
  Sheet s;
  s.dialog.Edit("Count", "many");
  s.dialog.Edit("Code", "toolong");
  s.dialog.Edit("Caption", "Written");
  // Only Caption counts as written. "many" fails in the conversion to a number, while "toolong",
  // with 7 characters, reaches the setter and is refused there, so the two reasons in the status
  // come from different places.
  EXPECT_EQ(s.dialog.Apply(), 1);
  EXPECT_EQ(s.sample.Caption, "Written");
  EXPECT_EQ(s.sample.Count, 3);
  EXPECT_EQ(s.sample.Code, "ab");
  const std::string status = s.dialog.Status();
  EXPECT_NE(status.find("Count: " + com::StatusText(com::DISP_E_TYPEMISMATCH)), std::string::npos)
      << status;
  EXPECT_NE(status.find("Code: Code is at most 4 characters"), std::string::npos) << status;
  EXPECT_EQ(s.dialog.Value("Count"), "many");
  // Reload shows the control's values again.
  s.dialog.Reload();
  // Reload drops the typed text along with the status.
  EXPECT_EQ(s.dialog.Value("Count"), "3");
  EXPECT_EQ(s.dialog.Status(), "");
}

TEST(PropertiesDialog, OkClosesOnlyWhenEverythingWasWritten) {
  Sheet s;
  auto* ok = s.dialog.findChild<QPushButton*>("btnOK");
  ASSERT_NE(ok, nullptr);
  // Shown rather than run with exec, so that the test keeps control and can look at the dialog
  // between clicks.
  s.dialog.show();
  // Not a number, so OK must leave the dialog open for the value to be corrected.
  s.dialog.Edit("Count", "x1");
  ok->click();
  EXPECT_TRUE(s.dialog.isVisible());
  s.dialog.Edit("Count", "7");
  ok->click();
  EXPECT_FALSE(s.dialog.isVisible());
  EXPECT_EQ(s.dialog.result(), QDialog::Accepted);
  EXPECT_EQ(s.sample.Count, 7);
}

}  // namespace
}  // namespace corvinel::tools
