/*
 * Builds a modal window that stays on top, with a caption above a sorted list laid out in three
 * columns. ShowNames refills the list and returns only when the window is closed, so one instance
 * can serve several previews. The column width depends on the list's current width, so it is
 * worked out again on each resize and each show.
 */
#include "searchmanager/criteria/NameVariationsWindow.h"

#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QVBoxLayout>

#include "platform/form/FormControl.h"
#include "platform/ui/QtText.h"
#include "platform/ui/QtUi.h"

namespace corvinel {

TfrmNameVariations::TfrmNameVariations(QWidget* parent) : QDialog(parent) {
  ui::ShapeForm(*this, {"frmNameVariations", "Names Preview", 568, 241, 13});
  setWindowFlag(Qt::WindowStaysOnTopHint);

  lblCaption_ = new QLabel("Name Variations For Search", this);
  lblCaption_->setObjectName("lblCaption");
  lblCaption_->setAlignment(Qt::AlignCenter);
  lblCaption_->setWordWrap(true);

  // Three columns: entries flow top to bottom, then on to the next column.
  lstNames_ = new QListWidget(this);
  lstNames_->setObjectName("lstNames");
  lstNames_->setSortingEnabled(true);
  lstNames_->setFlow(QListView::TopToBottom);
  lstNames_->setWrapping(true);
  lstNames_->setResizeMode(QListView::Adjust);
  lstNames_->setUniformItemSizes(true);
  lstNames_->setEditTriggers(QAbstractItemView::NoEditTriggers);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addWidget(lblCaption_);
  layout->addWidget(lstNames_, 1);
}

// Each of the three columns takes a third of the list's width.
void TfrmNameVariations::FitColumns() {
  const int width = lstNames_->viewport()->width() / 3;
  // The grid cell fixes the column width: a viewport of 560 pixels gives 560 / 3 = 186. The
  // division rounds down, so three cells never need more room than there is.
  lstNames_->setGridSize(QSize(width, lstNames_->fontMetrics().height() + 2));
}

void TfrmNameVariations::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  FitColumns();
}

void TfrmNameVariations::showEvent(QShowEvent* event) {
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    // Centred before the base class handles the show, within the part of the screen that task bars
    // leave free.
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
  QDialog::showEvent(event);
  FitColumns();
}

void TfrmNameVariations::ShowNames(const std::vector<std::string>& Names) {
  lstNames_->clear();
  for (const std::string& name : Names) lstNames_->addItem(ui::ToQString(name));
  ui::ShowModal(*this);
}

}  // namespace corvinel
