#pragma once
// The OCR correction window: the page above an editor holding the selected text in upper case.
// F3 finds the next suspect character and shows it on the page, F4 the character at the caret;
// every edit keeps the selected characters' text positions up to date.
#include <QDialog>
#include <QImage>
#include <string>

#include "imaging/ocr/OCRData.h"
#include "platform/image/gui/DocumentImage.h"

class QLabel;
class QPushButton;
class QSplitter;
class QTextEdit;

namespace corvinel {

// A page control that highlights one rectangle of its page and centres it in the view.
class TOCRCorrectDocuImage : public image::TDocumentImage {
  Q_OBJECT
 public:
  using image::TDocumentImage::TDocumentImage;

  bool HighlightShown = false;
  TRect HighlightRect;  // page pixels

  void ShowRect(const TRect& R);
  void ClearImage();

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class TfrmOCRCorrection : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmOCRCorrection(QWidget* parent = nullptr);

  TOCRCorrectDocuImage* ilImage;
  QSplitter* Splitter1;
  QTextEdit* edtCorrect;
  QPushButton* Button1;
  QPushButton* Button2;
  QLabel* Label1;
  QLabel* Label2;

  int32_t ChangeStart = 0, ChangeEnd = 0, OldLength = 0;
  uint16_t LastKey = 0;
  TOCRSelection* Selection = nullptr;
  bool Active = false;
  std::string CorrectedText;

  bool Execute(TOCRSelection* ASelection, const QImage& Bitmap);
  bool FindNextSuspect();
  void ShowCharAt(int32_t TextPos);
  void ShowChar(const TOCRChar& Char);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The editor counts a line break as one character, the selection's text positions as two.
  int32_t ToTextPos(const QString& Text, int EditorPos) const;
  int EditorPos(const QString& Text, int32_t TextPos) const;
  int32_t CaretTextPos() const;
  void edtCorrectChange(int Position, int Removed, int Added);

  QString lastText_;  // the editor's text before the change under way
};

}  // namespace corvinel
