// The results frame's clicks on its grid and the requests they send: a left click on a row's
// image icon opens the image-page menu, whose items ask the host for the row's image.
#include "searchmanager/ResultMenus.h"

#include <QMouseEvent>

#include "core/Conversions.h"
#include "core/Index.h"
#include "core/Order.h"
#include "platform/ui/Grid.h"
#include "platform/ui/ToolBar.h"
#include "searchmanager/ResultsFrame.h"

namespace corvinel {

namespace {
// The icon link's type that opens a document image.
constexpr uint8_t kImageLink = 0;
}  // namespace

void TfraSMResults::BuildResultMenus() {
  mnuPopVI_ = new ui::TUiPopupMenu("mnuPopVI", this);
  for (const TPageMode& mode : kPageModes) {
    const std::string pages = mode.Pages;
    mnuPopVI_->AddItem(mode.Item, mode.Caption, [this, pages] { RequestImage(pages); });
  }
  // The view emits its click on the release; the filter sees the release first, so the gate
  // is set by the time the click arrives.
  grdResults_->viewport()->installEventFilter(this);
  connect(grdResults_, &QAbstractItemView::clicked, this, [this](const QModelIndex&) {
    grdResultsClick(lastReleasePos_);
  });
}

bool TfraSMResults::eventFilter(QObject* Watched, QEvent* Event) {
  if (grdResults_ && Watched == grdResults_->viewport() &&
      Event->type() == QEvent::MouseButtonPress) {
    const auto* mouse = static_cast<QMouseEvent*>(Event);
    grdResultsMouseDown(mouse->button(), mouse->globalPosition().toPoint());
  }
  if (grdResults_ && Watched == grdResults_->viewport() &&
      Event->type() == QEvent::MouseButtonRelease) {
    const auto* mouse = static_cast<QMouseEvent*>(Event);
    lastReleasePos_ = mouse->globalPosition().toPoint();
    grdResultsMouseUp(mouse->button());
  }
  return QWidget::eventFilter(Watched, Event);
}

void TfraSMResults::grdResultsMouseUp(Qt::MouseButton Button) {
  switch (Button) {
    case Qt::LeftButton: ClickGate = 0; break;
    case Qt::RightButton: ClickGate = 1; break;
    default: ClickGate = 2; break;
  }
}

void TfraSMResults::grdResultsClick(const QPoint& ScreenPos) {
  const bool released = ClickGate == 0;
  // One release is handled once, whatever the click does.
  ClickGate = 2;
  if (!released || !Layout || !SearchSet) return;
  const int row = grdResults_->CurrentRow();
  const int col = grdResults_->currentIndex().column();
  if (row <= 0 || !RecordAtRow(row)) return;
  const ui::TUiGridModel& grid = grdResults_->Grid();
  if (col < 1 || col >= FirstLayoutColumn || col > Layout->IconLinks().Count() ||
      grid.CellObject(col, row) <= 0)
    return;
  const TIconLink& link = *Layout->IconLinks().Items(col - 1);
  if (link.LinkTypeValue() == kImageLink && OnViewImage) mnuPopVI_->Popup(ScreenPos);
}

void TfraSMResults::RequestImage(const std::string& Pages) {
  const TIndex* record = SelectedRecord();
  if (!record || !OnViewImage) return;
  OnViewImage(*this, StrToIntLoose(record->ImageID()), Pages);
}

void TfraSMResults::mnuVIAllClick() { RequestImage(kPageModes[0].Pages); }
void TfraSMResults::mnuVIFirstClick() { RequestImage(kPageModes[1].Pages); }
void TfraSMResults::mnuVIFirstLastClick() { RequestImage(kPageModes[2].Pages); }
void TfraSMResults::mnuVISelectClick() { RequestImage(kPageModes[3].Pages); }

}  // namespace corvinel
