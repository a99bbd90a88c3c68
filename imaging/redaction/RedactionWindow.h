#pragma once
// The redaction window: one page of a page file, on which the user drags rectangles that show
// inverted at once; Save burns them black for good (after a backup copy of the untouched file)
// and writes the page back into its file; Clear throws them away and reloads the page.
//
// The rectangles are taken through the image control's own conversion (scale and scroll), so
// the area marked is the area burned.
#include <QDialog>
#include <cstdint>
#include <string>

#include "imaging/ocr/gui/CorrectionWindow.h"
#include "imaging/scan/Redaction.h"
#include "platform/image/Bitmap.h"

class QLabel;
class QPushButton;
class QStatusBar;
class QWidget;

namespace corvinel {

class TfrmRedac : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmRedac(QWidget* Parent = nullptr);
  ~TfrmRedac() override;

  TOCRCorrectDocuImage* image;
  QWidget* panTop;
  QLabel* lblPos;
  QPushButton* butSave;
  QPushButton* butClear;
  QPushButton* butClose;
  QStatusBar* StatusBar1;

  bool Changed = false;  // rectangles drawn and not saved
  bool Drawing = false;  // the button is down on the page
  int32_t StartX = 0, StartY = 0, EndX = 0, EndY = 0;
  TBlackBoxList Boxes;  // drawn since the last save or clear

  // Set before the window shows; Saved is read back afterwards.
  std::string FileName;
  int32_t Page = 0;  // the TIFF page of FileName to redact: the page the frame shows
  std::string BackupPrefix, BackupSuffix, BackupFolder;
  bool Saved = false;
  bool NoBackup = false;

  // Fill: the rectangle's pixels become black; otherwise they are inverted.
  void ApplyBox(const rtl::TRect& Rect, bool Fill);
  void butSaveClick();
  void butClearClick();
  // Closes (Close, Escape, the window's close box) unless rectangles are unsaved and the user
  // keeps the window.
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormShow();
  bool FormClose();  // true: the window may close
  void LoadPage();
  void imageMouseDown(int32_t X, int32_t Y);
  void imageMouseMove(int32_t X, int32_t Y);
  void imageMouseUp(int32_t X, int32_t Y);
  void FormMouseWheel(int Delta);
  // The page pixel under a point of the image control's viewport.
  void PagePoint(const QPointF& At, int32_t& X, int32_t& Y) const;

  image::TBitmap page_;  // the page as shown, previews and burns included
};

}  // namespace corvinel
