/*
 * Puts an image frame above a hidden thumbnail strip in a top-level window. The constructor just
 * builds and arranges the widgets; showing the window runs FormShow, which finds a free cascade
 * offset among the visible windows of this class, sets size and place, and has the frame display
 * its first page. The two click handlers pass their click on to the frame.
 */
#include "imaging/output/DocumentsWindow.h"

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "imaging/frame/ImageFrame.h"
#include "imaging/frame/Thumbnails.h"
#include "imaging/output/ImageFrameOutput.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/UiServices.h"

namespace corvinel {

TfrmImageSM::TfrmImageSM(QWidget* Parent) : QWidget(Parent, Qt::Window) {
  setObjectName("frmImageSM");
  setWindowTitle("Documents");
  setAttribute(Qt::WA_DeleteOnClose);  // the window frees itself when closed
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  fraImage = new TfraImage(this, OutputExtensions());
  fraImage->setObjectName("fraImage");
  uthThumbs = new TVelmorThumbNails(this);
  uthThumbs->setObjectName("uthThumbs");
  uthThumbs->setFixedHeight(195);
  uthThumbs->hide();
  uthThumbs->SetAutoMove(false);
  uthThumbs->SetThumbNailSpace(30);
  uthThumbs->SetThumbNailWidth(80);
  uthThumbs->SetThumbNailHeight(100);
  layout->setMenuBar(fraImage->mnuImage);
  layout->addWidget(fraImage, 1);
  layout->addWidget(uthThumbs);
  fraImage->mnuImage->show();
}

TfrmImageSM::~TfrmImageSM() = default;

void TfrmImageSM::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  FormShow();
}

void TfrmImageSM::FormShow() {
  try {
    // Starting at -32 puts the first window at 0. With windows open at 0 and 32, the next one gets
    // 64.
    int largest = -32;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* other = qobject_cast<TfrmImageSM*>(w); other && other != this && other->isVisible())
        largest = std::max(largest, other->Tag);
    Tag = largest + 32;
    const QScreen* screen = this->screen() ? this->screen() : QApplication::primaryScreen();
    const QRect desktop = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QRect whole = screen ? screen->geometry() : desktop;
    // The frame, not the client area, takes the place and the size.
    const int borderX = frameGeometry().width() - width();
    const int borderY = frameGeometry().height() - height();
    // resize sets the client area, so the frame is taken off first: half of a 1920 pixel screen
    // with 16 pixels of border leaves 944.
    resize(whole.width() / 2 - borderX, desktop.height() - 32 - borderY);
    move(Tag, 0);
    fraImage->ToolBar->SetButtonVisible("btnScan", false);
    fraImage->ToolBar->SetButtonVisible("btnSaveAs", false);
    fraImage->CurrentPage = 0;
    fraImage->CanScan = false;
    fraImage->ScanVisible = false;
    fraImage->CanShowThumbs = true;
    fraImage->SetThumbNails(uthThumbs);
    fraImage->DisplayPage();
  } catch (const std::exception&) {
    // A std::exception from the steps above ends here, as Qt does not support exceptions that
    // leave an event handler.
    ui::Ui().ShowMessage("Printing in Progress. Please wait...");
  }
}

void TfrmImageSM::fraImagebtnAltPrintClick() { fraImage->actAltPrintExecute(); }

void TfrmImageSM::fraImagebtnShowThumbsClick() { fraImage->Action("actShowThumbs")->trigger(); }

}  // namespace corvinel
