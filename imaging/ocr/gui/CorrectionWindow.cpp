/*
 * Lets a user correct selected OCR text beside the image of its page. Execute fills the editor
 * from the selection, whose GetText also sets each character's TextPos, and leaves the result in
 * CorrectedText when the dialog is accepted. F3 and F4 go from the caret through TextPos to a
 * character, whose rectangle the page control then highlights. These positions count a line break
 * as two units and the editor counts one, so crossings go through ToTextPos or EditorPos. While
 * Active is set, edtCorrectChange has to see the edits, or positions and text drift apart.
 */
#include "imaging/ocr/gui/CorrectionWindow.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTextBlock>
#include <QTextEdit>
#include <QVBoxLayout>
#include <cmath>

#include "core/Conversions.h"
#include "platform/text/Text.h"
#include "platform/ui/Connect.h"
#include "platform/ui/QtText.h"
#include "platform/ui/QtUi.h"
#include "platform/ui/UiServices.h"

namespace corvinel {
namespace {

int Round(double v) { return static_cast<int>(std::nearbyint(v)); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// The highlighting page control

void TOCRCorrectDocuImage::ShowRect(const TRect& R) {
  HighlightRect = R;
  HighlightShown = true;
  // Centre it: the rectangle's middle at the middle of what the viewport shows.
  const double scale = ScalePercent() / 100;
  const int left = Round(R.Left * scale), top = Round(R.Top * scale);
  const int right = Round(R.Right * scale), bottom = Round(R.Bottom * scale);
  const QPoint centre((left + right) / 2, (top + bottom) / 2);
  // A rectangle near the page's left or top edge cannot be centred, so the position stops at 0: in
  // a view 400 wide, a middle of 110 gives 110 - 200, hence 0, while a middle of 510 gives 310.
  SetScrollPosition(QPoint(std::max(0, centre.x() - viewport()->width() / 2),
                           std::max(0, centre.y() - viewport()->height() / 2)));
  viewport()->update();
}

void TOCRCorrectDocuImage::ClearImage() {
  Clear();
  HighlightShown = false;
  viewport()->repaint();
}

void TOCRCorrectDocuImage::paintEvent(QPaintEvent* event) {
  image::TDocumentImage::paintEvent(event);
  if (!HighlightShown) return;
  QPainter painter(viewport());
  // White 0xFFFFFF turns to yellow 0xFFFF00 and black to blue, so the text stays readable. The
  // base call has to draw the page first, since exclusive or over an existing highlight would
  // cancel it.
  painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  const QRect r(ToViewport(QPointF(HighlightRect.Left, HighlightRect.Top)),
                ToViewport(QPointF(HighlightRect.Right, HighlightRect.Bottom)));
  painter.fillRect(r, QColor::fromRgb(0x0000FF));
}

// ---------------------------------------------------------------------------------------------
// The window

TfrmOCRCorrection::TfrmOCRCorrection(QWidget* parent)
    : QDialog(parent),
      ilImage(new TOCRCorrectDocuImage),
      Splitter1(new QSplitter(Qt::Vertical)),
      edtCorrect(new QTextEdit),
      Button1(new QPushButton("&OK")),
      Button2(new QPushButton("&Cancel")),
      Label1(new QLabel("F3: Find next suspect character.")),
      Label2(new QLabel("F4: Find currect character on image..")) {
  setObjectName("frmOCRCorrection");
  setWindowTitle("OCR Correction Window");
  ilImage->setObjectName("ilImage");
  ilImage->SetControlMode(image::TControlMode::Pan);
  ilImage->setCursor(Qt::OpenHandCursor);
  Splitter1->setObjectName("Splitter1");
  Splitter1->setHandleWidth(8);
  edtCorrect->setObjectName("edtCorrect");
  edtCorrect->setAcceptRichText(false);
  edtCorrect->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  edtCorrect->setMinimumHeight(79);
  Button1->setObjectName("Button1");
  Button2->setObjectName("Button2");
  Label1->setObjectName("Label1");
  Label2->setObjectName("Label2");
  Button1->setDefault(true);
  // The widgets were made without a parent; the splitter and the dialog's layout take them in, and
  // they are deleted with the dialog.
  Splitter1->addWidget(ilImage);
  Splitter1->addWidget(edtCorrect);
  Splitter1->setStretchFactor(0, 1);
  Splitter1->setSizes({240, 79});
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Splitter1, 1);
  auto* bottom = new QHBoxLayout;
  auto* labels = new QVBoxLayout;
  labels->addWidget(Label1);
  labels->addWidget(Label2);
  bottom->addLayout(labels);
  bottom->addStretch();
  bottom->addWidget(Button1);
  bottom->addWidget(Button2);
  bottom->addStretch();
  layout->addLayout(bottom);
  ui::Connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
  ui::Connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
  edtCorrect->installEventFilter(this);
  ui::Connect(
      edtCorrect->document(), &QTextDocument::contentsChange, this,
      [this](int position, int removed, int added) { edtCorrectChange(position, removed, added); });
  resize(662, 342);
}

bool TfrmOCRCorrection::Execute(TOCRSelection* ASelection, const QImage& Bitmap) {
  Selection = ASelection;
  // Filling the editor raises contentsChange too; with Active off, edtCorrectChange only records
  // the new text and leaves the fresh TextPos values alone.
  Active = false;
  std::string text = text::AnsiUpperCase(Selection->GetText());
  edtCorrect->setPlainText(ui::ToQString(text::StringReplace(text, "\r\n", "\n")));
  lastText_ = edtCorrect->toPlainText();
  QTextCursor caret = edtCorrect->textCursor();
  caret.setPosition(0);
  edtCorrect->setTextCursor(caret);
  Active = true;
  ilImage->SetImage(Bitmap);
  ilImage->SetScalePercent(100);
  FindNextSuspect();
  edtCorrect->setFocus();
  if (ui::ShowModal(*this) != QDialog::Accepted) return false;
  std::string corrected = ui::FromQString(edtCorrect->toPlainText());
  CorrectedText = TrimTrailingCRLF(text::StringReplace(corrected, "\n", "\r\n"));
  return true;
}

// Adds one for each line break before Pos: in "AB\nCD", editor position 3, the C, is text position
// 4.
int32_t TfrmOCRCorrection::ToTextPos(const QString& Text, int Pos) const {
  return Pos + static_cast<int32_t>(Text.left(Pos).count('\n'));
}

// Walks the other way: in "AB\nCD", text position 4 gives 3. Text position 3, between CR and LF,
// also gives 3, and one past the end gives the text's size.
int TfrmOCRCorrection::EditorPos(const QString& Text, int32_t TextPos) const {
  int pos = 0;
  for (int32_t units = 0; pos < Text.size() && units < TextPos; ++pos)
    units += Text[pos] == '\n' ? 2 : 1;
  return pos;
}

int32_t TfrmOCRCorrection::CaretTextPos() const {
  // Where the selection starts, as the caret of a selection is read.
  return ToTextPos(edtCorrect->toPlainText(), edtCorrect->textCursor().selectionStart());
}

bool TfrmOCRCorrection::FindNextSuspect() {
  // One past the selection's start, so that a repeated F3 leaves the suspect it has just selected.
  const int32_t start = CaretTextPos() + 1;
  for (TOCRChar* c : Selection->Chars) {
    // A higher score means a more doubtful character; overwritten ones, at -1, never reach start.
    if (c->TextPos >= start && c->Score() >= OCRSettings.SuspectThreshold) {
      const QString text = edtCorrect->toPlainText();
      QTextCursor caret = edtCorrect->textCursor();
      caret.setPosition(EditorPos(text, c->TextPos));
      caret.setPosition(EditorPos(text, c->TextPos) + 1, QTextCursor::KeepAnchor);
      edtCorrect->setTextCursor(caret);
      ShowChar(*c);
      return true;
    }
  }
  return false;
}

// Takes the first character at or after the position, so a caret on a blank or line break shows
// the character that follows. Past the last one the highlight stays as it was.
void TfrmOCRCorrection::ShowCharAt(int32_t TextPos) {
  for (TOCRChar* c : Selection->Chars) {
    if (c->TextPos >= TextPos) return ShowChar(*c);
  }
}

void TfrmOCRCorrection::ShowChar(const TOCRChar& Char) { ilImage->ShowRect(Char.Rect); }

bool TfrmOCRCorrection::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edtCorrect && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Keeps the low 16 bits only; Qt's function key codes are larger, so the tests below use the
    // full key().
    LastKey = static_cast<uint16_t>(key->key());
    if (key->key() == Qt::Key_F3) {
      if (!FindNextSuspect()) ui::Ui().ShowMessage("No more suspects found.");
      return true;
    }
    if (key->key() == Qt::Key_F4) {
      ShowCharAt(CaretTextPos());
      return true;
    }
    // Typed letters go in upper case.
    const QString typed = key->text();
    if (typed.size() == 1 && typed[0] >= 'a' && typed[0] <= 'z' &&
        !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
      // Inserting through the cursor replaces what it selects, so a letter typed after F3
      // overwrites the suspect.
      edtCorrect->textCursor().insertText(typed.toUpper());
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Qt reports the change once the document already holds it, so the old positions have to come from
// lastText_. Replacing B in "ABCD" by "XY" gives start 1, end 2 and delta 1: B goes to -1, C from
// 2 to 3 and D from 3 to 4.
void TfrmOCRCorrection::edtCorrectChange(int Position, int Removed, int Added) {
  const QString now = edtCorrect->toPlainText();
  if (!Active || !Selection) {
    lastText_ = now;
    return;
  }
  // In the selection's units, against the text before the change.
  ChangeStart = ToTextPos(lastText_, Position);
  ChangeEnd = ToTextPos(lastText_, Position + Removed);
  OldLength = ToTextPos(lastText_, static_cast<int>(lastText_.size()));
  const int32_t delta = ToTextPos(now, static_cast<int>(now.size())) - OldLength;
  (void)Added;
  lastText_ = now;
  // Every character in the changed range was overwritten or deleted; the later ones move.
  for (TOCRChar* c : Selection->Chars) {
    if (c->TextPos < ChangeStart) continue;
    // A pure insertion has equal ends and marks nothing: the character at the caret moves along
    // with the later ones.
    if (ChangeStart != ChangeEnd && c->TextPos < ChangeEnd) c->TextPos = -1;
    else if (c->TextPos != -1) c->TextPos += delta;
  }
}

}  // namespace corvinel
