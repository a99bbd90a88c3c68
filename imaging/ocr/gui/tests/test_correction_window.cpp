// The correction window driven by keys: the marks it keeps on the selected characters, F3 and F4,
// and what a cancelled correction leaves the page control to copy.
#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

#include "imaging/ocr/gui/CorrectionWindow.h"
#include "imaging/ocr/gui/OCRDocuImage.h"
#include "imaging/ocr/tests/OCRPageBuilder.h"
#include "platform/ui/UiServices.h"
#include "tests/support/ScriptedGuiResponder.h"

namespace corvinel {
namespace {

using testing::TOCRPageBuilder;

// "JOHN SMITH" above "ANN DOE" in a second region: the selection's text is
// "JOHN SMITH\r\n ANN DOE", "A" of "ANN" at text position 13.
class CorrectionWindow : public ::testing::Test {
 protected:
  // The drag runs from "J" to the final "E", so both regions are selected. Columns count the blank
  // between words, which puts "S" at column 5. The settings are global and are saved here because
  // the tests change them.
  void SetUp() override {
    builder_.AddRegion(20, 20, {"JOHN SMITH"});
    builder_.AddRegion(20, 200, {"ANN DOE"});
    page_.Selection->Select(builder_.Center(0, 0, 0), builder_.Center(1, 0, 6));
    saved_ = OCRSettings;
    image_ = QImage(400, 300, QImage::Format_Mono);
    // Index 0 is white and 1 black, so filling with 0 gives a blank sheet.
    image_.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    image_.fill(0);
  }
  // Puts the thresholds and modes back so that they do not leak into the next test.
  void TearDown() override { OCRSettings = saved_; }

  // Runs the window; Keys works it while it is shown, then OK or Cancel is clicked.
  bool Run(const std::function<void(TfrmOCRCorrection&)>& Keys, bool Ok = true) {
    // The answer has to be registered before Execute, which does not return until the dialog is
    // closed.
    ui_.AnswerModal("frmOCRCorrection", [&](QDialog& d) {
      auto& window = dynamic_cast<TfrmOCRCorrection&>(d);
      Keys(window);
      QTest::mouseClick(Ok ? window.Button1 : window.Button2, Qt::LeftButton);
      return d.result();
    });
    return window_.Execute(page_.Selection.get(), image_);
  }

  // Positions come in selection order, and -1 marks a character the correction has touched.
  std::vector<int> Positions() const {
    std::vector<int> positions;
    for (TOCRChar* c : page_.Selection->Chars) positions.push_back(c->TextPos);
    return positions;
  }
  static std::string Selected(TfrmOCRCorrection& w) {
    return w.edtCorrect->textCursor().selectedText().toStdString();
  }

  // The order matters: the builder refers to the page and the scope to the responder, so each is
  // declared after what it uses and destroyed before it.
  TOCRPage page_;
  TOCRPageBuilder builder_{page_};
  TOCRSettings saved_;
  QImage image_;
  testing::TScriptedGuiResponder ui_;
  ui::TScopedUi scoped_{ui_};
  TfrmOCRCorrection window_;
};

TEST_F(CorrectionWindow, EditsMarkTheCharactersTheyTouchAndMoveTheRest) {
  // With no suspect to select, the caret starts at 0, which the key counts below rely on.
  OCRSettings.SuspectThreshold = 101;  // no suspects
  // The gaps are characters without a cell of their own: the blank at 4, the line break and blank
  // at 10 to 12, and the blank at 16.
  const std::vector<int> before = {0, 1, 2, 3, 5, 6, 7, 8, 9, 13, 14, 15, 17, 18, 19};
  struct TCase {
    const char* Name;
    std::function<void(QWidget*)> Keys;
    std::vector<int> After;
    std::string Text;
  };
  const TCase cases[] = {
      {"a letter typed over S",
       [](QWidget* e) {
         // Five steps put the caret before "S", and Shift selects it. One letter replaces one, so
         // no other position moves, and the typed "z" arrives in upper case.
         for (int i = 0; i < 5; ++i) QTest::keyClick(e, Qt::Key_Right);
         QTest::keyClick(e, Qt::Key_Right, Qt::ShiftModifier);
         QTest::keyClick(e, 'z');
       },
       {0, 1, 2, 3, -1, 6, 7, 8, 9, 13, 14, 15, 17, 18, 19},
       "JOHN ZMITH\r\n ANN DOE"},
      {"Backspace after N",
       [](QWidget* e) {
         // Removes "N" at 3, so everything behind it moves back by one: "S" from 5 to 4 and "A"
         // from 13 to 12.
         for (int i = 0; i < 4; ++i) QTest::keyClick(e, Qt::Key_Right);
         QTest::keyClick(e, Qt::Key_Backspace);
       },
       {0, 1, 2, -1, 4, 5, 6, 7, 8, 12, 13, 14, 16, 17, 18},
       "JOH SMITH\r\n ANN DOE"},
      {"Delete at the A after the line break",
       [](QWidget* e) {
         // Twelve steps reach "A" at position 13, because the editor counts the line break as one
         // step and the text counts it as two characters.
         for (int i = 0; i < 12; ++i) QTest::keyClick(e, Qt::Key_Right);
         QTest::keyClick(e, Qt::Key_Delete);
       },
       {0, 1, 2, 3, 5, 6, 7, 8, 9, -1, 13, 14, 16, 17, 18},
       "JOHN SMITH\r\n NN DOE"},
      {"two letters typed before D",
       [](QWidget* e) {
         // Inserting touches no existing character, so nothing becomes -1. "D", "O" and "E" move
         // up by two, from 17 to 19 for "D".
         QTest::keyClick(e, Qt::Key_End, Qt::ControlModifier);
         for (int i = 0; i < 3; ++i) QTest::keyClick(e, Qt::Key_Left);
         QTest::keyClicks(e, "jr");
       },
       {0, 1, 2, 3, 5, 6, 7, 8, 9, 13, 14, 15, 19, 20, 21},
       "JOHN SMITH\r\n ANN JRDOE"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    page_.Selection->GetText();  // numbers the characters afresh
    ASSERT_EQ(Positions(), before);
    ASSERT_TRUE(Run([&](TfrmOCRCorrection& w) { c.Keys(w.edtCorrect); }));
    EXPECT_EQ(Positions(), c.After);
    EXPECT_EQ(window_.CorrectedText, c.Text);
  }
}

TEST_F(CorrectionWindow, F3WalksTheSuspectsAndF4ShowsTheCharacterAtTheCaret) {
  OCRSettings.SuspectThreshold = 95;
  // The pairs are region and column. A score of 97 is past the threshold of 95, which makes "M" of
  // "SMITH" and "D" of "DOE" the two suspects.
  for (auto [line, column] : {std::pair{0, 6}, {1, 4}})
    builder_.Cell(line, 0, column)->Alternatives[0].Score = 97;
  std::vector<std::string> found;
  std::vector<TRect> shown;
  bool f4Shown = true;
  ASSERT_TRUE(Run([&](TfrmOCRCorrection& w) {
    found.push_back(Selected(w));  // the window opens on the first suspect
    shown.push_back(w.ilImage->HighlightRect);
    QTest::keyClick(w.edtCorrect, Qt::Key_F3);
    found.push_back(Selected(w));
    shown.push_back(w.ilImage->HighlightRect);
    // Both suspects have been visited, so this press brings the message checked at the end.
    QTest::keyClick(w.edtCorrect, Qt::Key_F3);
    // F4 at the start shows "J"; after the last character nothing new.
    QTest::keyClick(w.edtCorrect, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(w.edtCorrect, Qt::Key_F4);
    shown.push_back(w.ilImage->HighlightRect);
    QTest::keyClick(w.edtCorrect, Qt::Key_End, Qt::ControlModifier);
    // Cleared by hand, so that a flag still false after F4 proves nothing was highlighted.
    w.ilImage->HighlightShown = false;
    QTest::keyClick(w.edtCorrect, Qt::Key_F4);
    f4Shown = w.ilImage->HighlightShown;
  }));
  EXPECT_EQ(found, (std::vector<std::string>{"M", "D"}));
  EXPECT_EQ(shown, (std::vector<TRect>{builder_.Cell(0, 0, 6)->Rect, builder_.Cell(1, 0, 4)->Rect,
                                       builder_.Cell(0, 0, 0)->Rect}));
  EXPECT_FALSE(f4Shown);
  std::vector<std::string> said;
  // Blank texts are dropped, leaving the messages with words to compare.
  for (const std::string& t : ui_.Texts())
    if (!t.empty()) said.push_back(t);
  EXPECT_EQ(said, std::vector<std::string>{"No more suspects found."});
}

TEST_F(CorrectionWindow, ThresholdZeroMakesEveryCharacterFromPositionOneASuspect) {
  OCRSettings.SuspectThreshold = 0;
  std::string seen;
  ASSERT_TRUE(Run([&](TfrmOCRCorrection& w) {
    // The window opens on "O", not on "J" at position 0, and three presses of F3 lead to "H", "N"
    // and "S". The blank between "N" and "S" is passed over.
    for (int i = 0; i < 4; ++i) {
      seen += Selected(w);
      QTest::keyClick(w.edtCorrect, Qt::Key_F3);
    }
  }));
  EXPECT_EQ(seen, "OHNS");
}

TEST_F(CorrectionWindow, CancelGivesNoTextAndThePageControlCopiesNothing) {
  EXPECT_FALSE(Run([](TfrmOCRCorrection&) {}, false));
  EXPECT_EQ(window_.CorrectedText, "");

  // The page control asks for a correction of every selection and copies the cancelled one as
  // an empty text, still telling its owner of the upper-case copy.
  OCRSettings.CorrectionMode = 1;
  TOCRDocuImage control;
  control.resize(500, 400);
  control.show();
  control.SetImage(image_);
  control.SetScalePercent(100);
  // The control's page is filled by the builder instead of by recognition, so this part needs no
  // toolkit.
  control.Page.Regions.Clear();
  TOCRPageBuilder builder(control.Page);
  builder.AddRegion(20, 20, {"JOHN SMITH"});
  int copies = 0;
  control.OnCopy = [&](QObject*) { ++copies; };
  ui_.AnswerModal("frmOCRCorrection", [](QDialog& d) {
    QTest::mouseClick(dynamic_cast<TfrmOCRCorrection&>(d).Button2, Qt::LeftButton);
    return d.result();
  });
  // Turns page coordinates into viewport ones, where the mouse events are sent.
  auto at = [&control](TPoint p) { return control.ToViewport(QPointF(p.X, p.Y)); };
  QTest::mousePress(control.viewport(), Qt::LeftButton, Qt::ShiftModifier,
                    at(builder.Center(0, 0, 0)));
  QTest::mouseMove(control.viewport(), at(builder.Center(0, 0, 9)));
  QTest::mouseRelease(control.viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      at(builder.Center(0, 0, 9)));
  // The key press below acts on this selection, so the test stops here if the drag made none.
  ASSERT_EQ(control.SelectMode, 3);
  // A known text goes in first, so that an empty clipboard afterwards proves the copy replaced it.
  QApplication::clipboard()->setText("before");
  QTest::keyClick(&control, Qt::Key_V);
  EXPECT_EQ(QApplication::clipboard()->text(), "");
  EXPECT_EQ(copies, 1);
}

}  // namespace
}  // namespace corvinel
