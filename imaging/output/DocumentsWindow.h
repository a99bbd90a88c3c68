#pragma once
// The "Documents" window: an image frame with a thumbnail strip. The search-manager control
// creates it without showing it and borrows its frame as an invisible print engine (load a page
// file into fraImage->PrintImage, read its TIFF page count, PrintFileList); shown, it is a
// cascading document viewer.
#include <QWidget>

namespace corvinel {

class TfraImage;
class TVelmorThumbNails;

class TfrmImageSM : public QWidget {
  Q_OBJECT

 public:
  explicit TfrmImageSM(QWidget* Parent = nullptr);
  ~TfrmImageSM() override;

  TfraImage* fraImage;
  TVelmorThumbNails* uthThumbs;
  // The cascade offset in pixels.
  int Tag = 0;

  void FormShow();
  void fraImagebtnAltPrintClick();
  void fraImagebtnShowThumbsClick();

 protected:
  void showEvent(QShowEvent* Event) override;
};

}  // namespace corvinel
