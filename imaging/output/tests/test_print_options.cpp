// The "Print Options" dialog on its own: page-range parsing, the range box's state, the paper
// label, the alternate printer, margins kept in the INI file and copies set on the printer.
#include "imaging/output/PrintOptionsWindow.h"
#include "imaging/output/tests/OutputFixture.h"
#include "platform/print/PrintDialogs.h"
#include "platform/print/Printer.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace corvinel::testing {
namespace {

// Each test works under its own temporary root, and TearDown sets the root back before the folder
// goes. Ui is declared before Scoped because Scoped takes a reference to it, and members are
// destroyed in reverse order, so the responder outlives its registration.
class PrintOptions : public ::testing::Test {
 protected:
  void SetUp() override { sys::SetRoot(Root.Path()); }
  void TearDown() override { sys::SetRoot({}); }
  // Runs the dialog; Inspect sees it as shown and gives the result.
  int Run(TfrmPrintOptionsImaging& dialog, std::function<int(TfrmPrintOptionsImaging&)> Inspect) {
    // The answer is queued before Execute, which is modal and would otherwise find nothing to
    // answer it. The cast is to a reference, so a dialog of another type under this name throws
    // instead of passing a null on.
    Ui.AnswerModal("frmPrintOptionsImaging", [Inspect](QDialog& d) {
      return Inspect(dynamic_cast<TfrmPrintOptionsImaging&>(d));
    });
    return dialog.Execute();
  }
  std::string Ini() const { return (Root / "corvnl.ini").string(); }

  TTempFolder Root;
  TScriptedGuiResponder Ui;
  ui::TScopedUi Scoped{Ui};
};

// Copies the list into a vector so that one EXPECT_EQ compares count, order and text together.
std::vector<std::string> Entries(const rtl::TStringList& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.Count(); ++i) out.push_back(list[i]);
  return out;
}

// Entries are padded to three characters so that text order agrees with number order: "  9", "
// 10", "100", where unpadded "10" and "100" would come before "9". Repeated pages collapse, so
// "5,1-3,3" holds page 3 once. "2.5" passes here because the parser only splits and orders; the
// frame's own test sees it refused later, when OK is pressed.
TEST_F(PrintOptions, PageRangesParseIntoPaddedSortedPages) {
  struct TCase {
    const char* Text;
    bool Ok;
    std::vector<std::string> Pages;
  };
  const TCase cases[] = {
      {"1-3,5", true, {"  1", "  2", "  3", "  5"}},
      {"5,1-3,3", true, {"  1", "  2", "  3", "  5"}},
      {"10,9,100", true, {"  9", " 10", "100"}},
      {"2.5", true, {"2.5"}},
      {"3-1", false, {}},
      {"5-", false, {}},
      {"-5", false, {}},
      {"", true, {""}},
  };
  // One dialog serves all the rows, so each accepted text must replace the pages of the row
  // before, not add to them.
  TfrmPrintOptionsImaging dialog;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(dialog.ParsePageRange(c.Text), c.Ok);
    // After a refusal the list's contents are left open, and the empty Pages of those rows are not
    // compared.
    if (c.Ok) {
      EXPECT_EQ(Entries(dialog.PageList), c.Pages);
    }
  }
}

TEST_F(PrintOptions, TheRangeBoxFollowsThePagesButton) {
  struct TCase {
    int32_t MaxPage;
    bool PagesPreset;
    bool PagesEnabled, BoxEnabled;
  };
  // In the last row the document has a single page, so there is no range to choose: the Pages
  // button is disabled although it was checked beforehand, and the box with it.
  const TCase cases[] = {{5, true, true, true}, {5, false, true, false}, {1, true, false, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.MaxPage);
    TfrmPrintOptionsImaging dialog;
    dialog.IniFileName = Ini();
    dialog.MinPage = 1;
    dialog.MaxPage = c.MaxPage;
    // The spaces show that OriginalRange is taken trimmed; the repeated page stays, since the text
    // is kept as typed and not parsed.
    dialog.txtPagesRange->setText(" 1,1 ");
    if (c.PagesPreset) dialog.rbPages->setChecked(true);
    Run(dialog, [&](TfrmPrintOptionsImaging& d) {
      EXPECT_EQ(d.OriginalRange, "1,1");
      EXPECT_EQ(d.rbPages->isEnabled(), c.PagesEnabled);
      EXPECT_EQ(d.txtPagesRange->isEnabled(), c.BoxEnabled);
      // The box has to follow the buttons while the dialog is open, not only take its state when
      // it opens.
      d.rbViewed->setChecked(true);
      EXPECT_FALSE(d.txtPagesRange->isEnabled());
      if (c.PagesEnabled) {
        d.rbPages->setChecked(true);
        EXPECT_TRUE(d.txtPagesRange->isEnabled());
      }
      return int(ui::mrCancel);
    });
  }
}

TEST_F(PrintOptions, PaperLabelNamesLetterAndLegalOnly) {
  TPrintSpool spool;
  struct TCase {
    QPageSize::PageSizeId Paper;
    print::TOrientation Orientation;
    const char* Label;
  };
  // Paper and orientation decide the label together: Letter turned to landscape reads "Other",
  // just as A4 does upright.
  const TCase cases[] = {{QPageSize::Letter, print::TOrientation::Portrait, "Letter"},
                         {QPageSize::Legal, print::TOrientation::Portrait, "Legal"},
                         {QPageSize::A4, print::TOrientation::Portrait, "Other"},
                         {QPageSize::Letter, print::TOrientation::Landscape, "Other"}};
  TfrmPrintOptionsImaging dialog;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Label);
    print::Printer().SetPaperSize(c.Paper);
    print::Printer().SetOrientation(c.Orientation);
    // Called directly, without running the dialog, so each row checks that the labels are read
    // afresh from the printer.
    dialog.ShowPrinterInfo();
    EXPECT_EQ(ui::FromQString(dialog.lblPaperSize->text()), c.Label);
    EXPECT_EQ(ui::FromQString(dialog.lblOrien->text()),
              c.Orientation == print::TOrientation::Landscape ? "Landscape" : "Portrait");
    EXPECT_EQ(ui::FromQString(dialog.lblPrinterName->text()), print::kSpoolPrinterName);
  }
}

TEST_F(PrintOptions, EveryRunStartsOnTheDefaultPrinterAndTheAlternateOneIsTheLastMatch) {
  // Two names contain "desk" in different case, "Front Desk" and "Desk Label", so the search must
  // ignore case and keep the later one. The first name in the list is the one expected as the
  // default.
  TPrintSpool spool({"Office Laser", "Front Desk", "Desk Label", "Back Room"});
  // Starting away from the default makes the run's return to "Office Laser" visible.
  print::Printer().SelectPrinter("Back Room");
  {
    TfrmPrintOptionsImaging dialog;
    Run(dialog, [](TfrmPrintOptionsImaging& d) {
      EXPECT_EQ(ui::FromQString(d.lblPrinterName->text()), "Office Laser");
      EXPECT_FALSE(d.butProperties->isHidden());
      return int(ui::mrCancel);
    });
  }
  struct TCase {
    const char* Switch;
    const char* Name;
    const char* Want;
    bool PropertiesHidden;
  };
  // "True", "1" and "TRUE" turn the alternate printer on and hide the Properties button, even when
  // the name matches no printer and the default stays selected. With the switch off, the name
  // "desk" has no effect.
  const TCase cases[] = {
      {"True", "desk", "Desk Label", true}, {"1", "nowhere", "Office Laser", true},
      {"TRUE", "", "Office Laser", true},   {"False", "desk", "Office Laser", false},
      {"0", "desk", "Office Laser", false}, {"", "desk", "Office Laser", false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Switch);
    TfrmPrintOptionsImaging dialog;
    dialog.UseAltPrinter = c.Switch;
    dialog.AltPrinterName = c.Name;
    // A count other than 1 is needed to see the reset to the printer's defaults further down.
    print::Printer().SetCopies(5);
    Run(dialog, [&](TfrmPrintOptionsImaging& d) {
      EXPECT_EQ(ui::FromQString(d.lblPrinterName->text()), c.Want);
      EXPECT_EQ(d.butProperties->isHidden(), c.PropertiesHidden);
      return int(ui::mrCancel);
    });
    if (c.PropertiesHidden) {
      EXPECT_EQ(print::Printer().Copies(), 1);  // the printer's defaults
    }
  }
}

TEST_F(PrintOptions, MarginsComeFromAndGoToTheIniAndCopiesToThePrinter) {
  TPrintSpool spool;
  sys::TIniFile ini(Ini());
  // The file covers three kinds of entry: numbers that are shown as written, "abc", which is no
  // number and shows as 0, and the right margin, which is missing and shows as 0 too.
  ini.WriteString("CORVINEL", "LeftMargin", "0.5");
  ini.WriteString("CORVINEL", "TopMargin", "abc");
  ini.WriteString("CORVINEL", "BottomMargin", "1.25");
  TfrmPrintOptionsImaging dialog;
  dialog.IniFileName = Ini();
  const int result = Run(dialog, [](TfrmPrintOptionsImaging& d) {
    EXPECT_EQ(ui::FromQString(d.txtLeftMargin->text()), "0.5");
    EXPECT_EQ(ui::FromQString(d.txtTopMargin->text()), "0");
    EXPECT_EQ(ui::FromQString(d.txtRightMargin->text()), "0");
    EXPECT_EQ(ui::FromQString(d.txtBottomMargin->text()), "1.25");
    // The trailing space must not reach the INI file, where "0.75" is expected.
    d.txtRightMargin->setText("0.75 ");
    d.txtTopMargin->setText("1..2");
    // The handler is named for the left box but is expected to reset the top one, so it must look
    // beyond the box it is named for.
    d.txtLeftMarginExit();  // leaving a margin box resets what is no number
    EXPECT_EQ(ui::FromQString(d.txtTopMargin->text()), "0");
    d.SpinCopies->setValue(4);
    // OK is pressed from inside the inspection, and its result is handed back as the dialog's
    // answer, so a refused OK would show up in the check of result.
    d.butOKClick();
    return d.result();
  });
  EXPECT_EQ(result, ui::mrOK);
  EXPECT_EQ(print::Printer().Copies(), 4);
  // The values are read back after the run: the changed right margin is stored, "0" has replaced
  // the unusable "abc", and the untouched left margin is still "0.5".
  EXPECT_EQ(ini.ReadString("CORVINEL", "RightMargin", ""), "0.75");
  EXPECT_EQ(ini.ReadString("CORVINEL", "TopMargin", ""), "0");
  EXPECT_EQ(ini.ReadString("CORVINEL", "LeftMargin", ""), "0.5");
}

TEST_F(PrintOptions, PropertiesRunsThePrinterSetupAndShowsItsChoice) {
  TPrintSpool spool;
  TfrmPrintOptionsImaging dialog;
  // The setup dialog opens inside click(), so its answer has to be queued first. The options
  // dialog itself is never run; its button works without being shown.
  Ui.AnswerModal(print::kPrinterSetupDialogName, [](QDialog& d) {
    auto* paper = d.findChild<QComboBox*>("cboPaper");
    paper->setCurrentIndex(paper->findText("Legal"));
    return int(ui::mrOK);
  });
  dialog.butProperties->click();
  EXPECT_EQ(ui::FromQString(dialog.lblPaperSize->text()), "Legal");
}

}  // namespace
}  // namespace corvinel::testing
