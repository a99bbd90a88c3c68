#pragma once
// The page control of the image frame with OCR on top: it recognises the page it shows (the text
// goes when another page is shown), lets the user select recognised text by dragging with Shift
// held, highlights the selection, and copies it as recognised, upper-cased or rewritten as party
// names.
#include <QPoint>
#include <QRect>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imaging/ocr/FormRecognition.h"
#include "platform/image/gui/DocumentImage.h"

class QTimer;

namespace corvinel {

class TOCREngine;

enum TOCRStatus : uint8_t { osNone = 0, osOCRed = 1, osRecognized = 2 };
using TOCRStatusChange = std::function<void(QObject* Sender, TOCRStatus Status)>;

// The highlight's blue, combined with the page by exclusive or.
inline constexpr QRgb kOCRHighlightXor = 0x0000FF;
// The selection cursor's number; the platform's I-beam shows for it.
inline constexpr int kOCRSelectCursor = 10001;

class TOCRDocuImage : public image::TDocumentImage {
  Q_OBJECT
  // A host that holds only the widget switches OCR through Qt's property system.
  Q_PROPERTY(bool OCREnabled READ OCREnabled WRITE SetOCREnabled)

 public:
  explicit TOCRDocuImage(QWidget* parent = nullptr);
  ~TOCRDocuImage() override;

  // ---- properties ----
  bool OCREnabled() const { return ocrEnabled_; }
  void SetOCREnabled(bool Value);
  std::function<void(QObject* Sender)> OnSelectModeChange;
  std::function<void(QObject* Sender)> OnCopy;
  TOCRStatusChange OnOCRStatusChange;

  // ---- state ----
  uint8_t SelectMode = 0;             // 0 none, 1 started, 2 dragging, 3 complete
  QPoint SelStartPoint, SelEndPoint;  // page pixels
  bool HighlightShown = false;
  std::vector<QRect> HighlightRects;  // viewport pixels
  QTimer* ScrollTimer = nullptr;
  std::string OCRFileName;
  int OCRPage = 0;  // the page of OCRFileName (from 0) that Page holds
  TOCRFormPage Page;

  bool HasOCREngine() const { return Engine != nullptr; }
  bool HasOCRText() const { return Page.HasRegions(); }
  bool DoOCR();
  bool RecognizeForm();
  void FireOCRStatusChange();
  void ClearImage();
  void ClearSelection();
  void CopySelection(bool UpperCase, uint8_t NameMode);
  std::string SelectionText(uint8_t NameMode);

  // The frame hands each mouse event of the page to the control first; true when the selection
  // took it, so that neither the control's own handling nor the frame's sees it.
  bool SelectionMouseEvent(QMouseEvent& Event);

  std::unique_ptr<TOCREngine> Engine;

 protected:
  void paintEvent(QPaintEvent* event) override;
  // Without a frame in front, the control takes its page's mouse events itself.
  bool viewportEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  QPoint ToPagePoint(const QPoint& ViewportPoint) const;
  QRect ToControl(const TRect& R) const;
  void BeginSelection(QPoint P);
  void DragSelection(QPoint P);
  void EndSelection(QPoint P);
  void SetSelectMode(uint8_t Mode);
  void RedrawHighlight();
  void ScrollTimerTimer();
  void ShowSelectCursor();
  void RestoreCursor();
  void DropOCRResults();
  void PageLoaded();

  bool ocrEnabled_ = false;
  bool cursorReplaced_ = false;
  QPoint lastMouse_;  // viewport pixels, while a selection is dragged
  bool hasLastMouse_ = false;
};

}  // namespace corvinel
