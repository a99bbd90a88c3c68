// "Print/Export": stored spacing and margins, the destination rule, the save dialog's names, the
// alternate printer and the report kinds' layout, driven by objectName.
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "platform/print/PrintDialogs.h"
#include "platform/print/Printer.h"
#include "platform/system/System.h"
#include "platform/ui/QtText.h"
#include "searchmanager/reports/PrintWindow.h"
#include "tests/support/PrintSpool.h"
#include "tests/support/ScriptedGuiResponder.h"
#include "tests/support/TempFolder.h"

namespace corvinel {
namespace {

// Members are built in the order declared: the folder before the constructor body points the
// system root at it, and the scripted user before the scope that takes it. The spool is a pointer
// so that it can wait until the root is set.
struct TPrintWindowTest : ::testing::Test {
  testing::TTempFolder root;
  testing::TScriptedGuiResponder user;
  ui::TScopedUi scoped{user};
  std::unique_ptr<testing::TPrintSpool> spool;
  TPrintWindowTest() {
    sys::SetRoot(root.Path());
    spool = std::make_unique<testing::TPrintSpool>(
        std::vector<std::string>{"Office Laser", "Legal Tray"});
  }
  // The body runs before the members are destroyed, so the spool goes while the root still points
  // at the folder, and the root is cleared before the folder object itself goes.
  ~TPrintWindowTest() override {
    spool.reset();
    sys::SetRoot({});
  }
  // Throws instead of returning null, so a renamed control ends the test with its name in the
  // message. T has to fit the widget's class, since findChild matches on both class and name.
  template <class T>
  static T& Find(QDialog& d, const char* name) {
    T* w = d.findChild<T*>(name);
    if (!w) throw std::runtime_error(std::string("no ") + name);
    return *w;
  }
  static std::string Text(QDialog& d, const char* edit) {
    return ui::FromQString(Find<QLineEdit>(d, edit).text());
  }
  // Answers the save dialog with a name and a filter item.
  void AnswerSave(const std::string& name, const char* filter, int result = ui::mrOK) {
    // Captures by copy because the answer runs later, when the dialog opens, after this method has
    // returned. Answers for the same dialog are used in the order they were queued.
    user.AnswerModal("SaveDialog1", [=](QDialog& d) {
      auto& files = static_cast<QFileDialog&>(d);
      files.selectNameFilter(filter);
      files.selectFile(QString::fromStdString(name));
      return result;
    });
  }
  static void StoreOptions(int spacing, double margin) {
    sys::TRegistry reg;
    reg.OpenKey("VelmorOptions\\Printing", true);
    reg.WriteInteger("Spacing", spacing);
    for (const char* m : {"MarginLeft", "MarginRight", "MarginTop", "MarginBottom"})
      reg.WriteFloat(m, margin);
  }
};

TEST_F(TPrintWindowTest, FirstUseOffersDefaultsAndOkStoresTheChoices) {
  TfrmPrint form;
  // Runs inside Execute in place of a user. Returning d.result() hands back what the button click
  // set, so the form's own OK handling decides the outcome.
  user.AnswerModal("frmPrint", [&](QDialog& d) {
    EXPECT_TRUE(Find<QRadioButton>(d, "grpSpacing0").isChecked());
    for (const char* e : {"edtLeft", "edtRight", "edtTop", "edtBottom"})
      EXPECT_EQ(Text(d, e), "0.00") << e;
    EXPECT_EQ(Text(d, "edtPrinter"), "Office Laser");
    EXPECT_TRUE(Find<QRadioButton>(d, "grpReport0").isChecked());
    EXPECT_FALSE(Find<QRadioButton>(d, "optAltPrinter").isVisibleTo(&d));
    Find<QRadioButton>(d, "grpSpacing2").setChecked(true);
    Find<QRadioButton>(d, "grpSelection1").setChecked(true);
    Find<QLineEdit>(d, "edtLeft").setText("1.5x");  // read leniently: 1.5
    Find<QLineEdit>(d, "edtTop").setText("");
    Find<QPushButton>(d, "btnOK").click();
    return d.result();
  });
  ASSERT_TRUE(form.Execute());
  EXPECT_TRUE(form.Selected);
  EXPECT_FALSE(form.ToFile);
  EXPECT_EQ(form.Spacing, 2);
  EXPECT_FLOAT_EQ(form.MarginLeft, 1.5f);
  EXPECT_FLOAT_EQ(form.MarginTop, 0.f);
  EXPECT_EQ(print::Printer().Orientation(), print::TOrientation::Landscape);
  sys::TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("VelmorOptions\\Printing", false));
  EXPECT_EQ(reg.ReadInteger("Spacing"), 2);
  // The number read is stored, not the typed text: "1.5x" became 1.5 and comes back as "1.50" in
  // the next form.
  EXPECT_DOUBLE_EQ(reg.ReadFloat("MarginLeft"), 1.5);

  // Offered again next time.
  TfrmPrint again;
  user.AnswerModal("frmPrint", [&](QDialog& d) {
    EXPECT_TRUE(Find<QRadioButton>(d, "grpSpacing2").isChecked());
    EXPECT_EQ(Text(d, "edtLeft"), "1.50");
    return int(ui::mrCancel);
  });
  EXPECT_FALSE(again.Execute());
}

// The stored 1 and 0.25 differ both from the first-use defaults (0 and 0.00) and from what is
// entered here (0 and 3), so writing either back would show.
TEST_F(TPrintWindowTest, CancelLeavesTheStoredValues) {
  StoreOptions(1, 0.25);
  TfrmPrint form;
  user.AnswerModal("frmPrint", [&](QDialog& d) {
    Find<QRadioButton>(d, "grpSpacing0").setChecked(true);
    Find<QLineEdit>(d, "edtLeft").setText("3");
    Find<QPushButton>(d, "btnCancel").click();
    return d.result();
  });
  EXPECT_FALSE(form.Execute());
  sys::TRegistry reg;
  reg.OpenKey("VelmorOptions\\Printing", false);
  EXPECT_EQ(reg.ReadInteger("Spacing"), 1);
  EXPECT_DOUBLE_EQ(reg.ReadFloat("MarginLeft"), 0.25);
}

TEST_F(TPrintWindowTest, FileDisablesTheRowGroupsAndNamesTheFile) {
  TfrmPrint form;
  // One answer for each btnFile click. The later clicks on optFile and OK find a name already
  // there, so none is queued for them.
  AnswerSave("Results", "Word File (*.doc)");
  AnswerSave("Mine.doc", "Word File (*.doc)");
  user.AnswerModal("frmPrint", [&](QDialog& d) {
    // Ticked first so that the switch to a file can be seen to put the choice back to
    // grpSelection0; Selected ends up false for the same reason.
    Find<QRadioButton>(d, "grpSelection1").setChecked(true);
    Find<QPushButton>(d, "btnFile").click();
    EXPECT_TRUE(Find<QRadioButton>(d, "optFile").isChecked());
    EXPECT_TRUE(Text(d, "edtFile").ends_with("/Results.doc")) << Text(d, "edtFile");
    for (const char* g : {"grpSelection", "grpSpacing", "grpMargins"})
      EXPECT_FALSE(Find<QGroupBox>(d, g).isEnabled()) << g;
    EXPECT_TRUE(Find<QRadioButton>(d, "grpSelection0").isChecked());
    // A typed name that already ends in .doc gets a second one.
    Find<QPushButton>(d, "btnFile").click();
    EXPECT_TRUE(Text(d, "edtFile").ends_with("/Mine.doc.doc")) << Text(d, "edtFile");
    Find<QRadioButton>(d, "optPrinter").click();
    for (const char* g : {"grpSelection", "grpSpacing", "grpMargins"})
      EXPECT_TRUE(Find<QGroupBox>(d, g).isEnabled()) << g;
    Find<QRadioButton>(d, "optFile").click();
    Find<QPushButton>(d, "btnOK").click();
    return d.result();
  });
  ASSERT_TRUE(form.Execute());
  EXPECT_TRUE(form.ToFile);
  EXPECT_FALSE(form.Selected);
  EXPECT_TRUE(form.FileName.ends_with("/Mine.doc.doc"));
}

TEST_F(TPrintWindowTest, OkWithoutFileNameAsksForOneAndStaysOpenOnCancel) {
  TfrmPrint form;
  form.ToFile = true;
  // The first OK opens the save dialog, which is cancelled, and "Gone" must not be taken as the
  // name; the second OK gets "Typed" and closes the form.
  AnswerSave("Gone", "Excel File (*.xls)", ui::mrCancel);
  AnswerSave((root / "Typed").string(), "Excel File (*.xls)");
  user.AnswerModal("frmPrint", [&](QDialog& d) {
    Find<QPushButton>(d, "btnOK").click();
    EXPECT_EQ(d.result(), 0);  // still open
    Find<QPushButton>(d, "btnOK").click();
    return d.result();
  });
  ASSERT_TRUE(form.Execute());
  EXPECT_EQ(form.FileName, (root / "Typed").string());  // no extension added
}

TEST_F(TPrintWindowTest, AlternatePrinter) {
  struct Case {
    const char* driver;
    const char* shown;
    const char* printsOn;
  };
  // "legal" finds "Legal Tray" by a part of its name, whatever the case of the letters. "no such"
  // finds nothing, so the edit stays empty and printing falls back to "Office Laser", still on
  // legal paper and landscape.
  const Case cases[] = {{"legal", "Legal Tray", "Legal Tray"}, {"no such", "", "Office Laser"}};
  for (const Case& c : cases) {
    TfrmPrint form;
    form.AltPrinterSwitch = "TRUE";
    form.AltPrinterDriver = c.driver;
    form.AltPrinterLabel = "Legal Printer";
    user.Answer(print::kPrinterSetupDialogName, ui::mrOK);
    user.AnswerModal("frmPrint", [&](QDialog& d) {
      auto& alt = Find<QRadioButton>(d, "optAltPrinter");
      EXPECT_TRUE(alt.isVisibleTo(&d));
      EXPECT_EQ(ui::FromQString(alt.text()), "Legal Printer");
      EXPECT_EQ(Text(d, "edtAltPrinter"), c.shown);
      EXPECT_FALSE(Find<QPushButton>(d, "btnAltPrinter").isVisibleTo(&d));
      alt.click();
      Find<QPushButton>(d, "btnOK").click();
      return d.result();
    });
    ASSERT_TRUE(form.Execute()) << c.driver;
    EXPECT_TRUE(form.AltPrinter);
    EXPECT_EQ(print::Printer().PrinterName(), c.printsOn);
    EXPECT_EQ(print::Printer().PaperSize(), QPageSize::Legal);
    EXPECT_EQ(print::Printer().Orientation(), print::TOrientation::Landscape);
  }
  // Nothing left over shows that the printer setup dialog did come up in both cases and used its
  // queued answer.
  EXPECT_EQ(user.Pending(), 0u);
}

TEST_F(TPrintWindowTest, LegacyAndBaseHideTheDestination) {
  TfrmPrint form;
  std::vector<std::string> shots;
  user.AnswerModal("frmPrint", [&](QDialog& d) {
    // isVisible, unlike isVisibleTo, is false for children of a window that is not shown, so the
    // dialog has to be shown for the checks below.
    d.show();
    // File is chosen first, so that grpReport1 has a destination to put back to the printer.
    Find<QRadioButton>(d, "optFile").click();
    Find<QRadioButton>(d, "grpReport1").click();
    // Lets pending layout and resize events run before visibility and height are read.
    QApplication::processEvents();
    for (const char* g : {"grpPrintTo", "grpSpacing", "grpMargins"})
      EXPECT_FALSE(Find<QGroupBox>(d, g).isVisible()) << g;
    EXPECT_TRUE(Find<QRadioButton>(d, "optPrinter").isChecked());
    EXPECT_LT(d.height(), 300);
    Find<QRadioButton>(d, "grpReport0").click();
    QApplication::processEvents();
    for (const char* g : {"grpPrintTo", "grpSpacing", "grpMargins"})
      EXPECT_TRUE(Find<QGroupBox>(d, g).isVisible()) << g;
    EXPECT_EQ(d.height(), 410);
    if (const char* keep = std::getenv("CORVINEL_SHOTS"))
      d.grab().save(QString(keep) + "/print_window.png");
    Find<QRadioButton>(d, "grpReport2").click();
    Find<QPushButton>(d, "btnOK").click();
    return d.result();
  });
  ASSERT_TRUE(form.Execute());
  EXPECT_EQ(form.ReportKind(), 2);
  EXPECT_FALSE(form.ToFile);
}

}  // namespace
}  // namespace corvinel
