/*
 * Loads the lands of index record 0 into the land view and moves through them by a zero-based
 * position, LandIndex. Display must run first, once the caller has set Criteria, Indexes and
 * LFOptions: it stores the window, builds the view and shows land 0. The navigation handlers then
 * go through ShowLand, which moves LandIndex, and EnableDisable, which derives the buttons and the
 * position label from it. AnyChange separately decides whether OK is available, from what the view
 * currently holds.
 */
#include "searchmanager/criteria/VLMainFrame.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "client/DebugLog.h"
#include "core/Conversions.h"
#include "core/Criteria.h"
#include "core/Index.h"
#include "platform/text/Text.h"
#include "platform/ui/Connect.h"
#include "searchmanager/criteria/LandFrameVL.h"
#include "searchmanager/criteria/VLMainWindow.h"

namespace corvinel {

TfraVLMain::TfraVLMain(QWidget* parent) : QWidget(parent) {
  tabSearch_ = new QTabWidget(this);
  tabSearch_->setObjectName("tabSearch");
  tabSearch_->tabBar()->setMouseTracking(true);  // hot-tracking
  tsLand_ = new QWidget;
  tsLand_->setObjectName("tsLand");
  // A county's fields may reach past the fixed page: they scroll instead of being cut off.
  auto* scroll = new QScrollArea(tsLand_);
  scroll->setObjectName("sbxLand");
  scroll->setFrameShape(QFrame::NoFrame);
  // Lets the land view fill the viewport while it fits; scroll bars appear once its minimum size
  // is larger.
  scroll->setWidgetResizable(true);
  fraLand_ = new TfraLandVL(scroll);
  fraLand_->setObjectName("fraLand");
  scroll->setWidget(fraLand_);
  auto* page = new QVBoxLayout(tsLand_);
  page->setContentsMargins(0, 0, 0, 0);
  page->addWidget(scroll);
  tabSearch_->addTab(tsLand_, "Land");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tabSearch_);
  // Connected after the page is added, so building the tab does not call AnyChange.
  ui::Connect(tabSearch_, &QTabWidget::currentChanged, this, &TfraVLMain::AnyChange);
}

// Returns 0 for a null or empty Indexes, so callers can test it before ShowLand, which
// dereferences record 0 unchecked.
int TfraVLMain::LandCount() const {
  if (!Indexes || Indexes->Count() == 0) return 0;
  return Indexes->Items(0)->Lands().Count();
}

// Index must lie in 0 to LandCount() - 1. LandIndex moves only after DisplayLand returns, so an
// exception leaves it at the previous land. Callers run EnableDisable afterwards.
void TfraVLMain::ShowLand(int32_t Index) {
  fraLand_->DisplayLand(*Indexes->Items(0)->Lands().Items(Index));
  LandIndex = Index;
}

void TfraVLMain::Display(TSearchManagerClient& AClient, TfrmVLMain& Window) {
  TDebuggingModule log;
  log.Log("Entering fraVLMain.display");
  // Set before the tab calls below, because they can fire currentChanged and AnyChange does
  // nothing without a window.
  OwnerForm = &Window;
  Client = &AClient;
  const std::string byLand = Criteria->DisplayOptions().SearchByLand();
  log.Log("tsLand.TabVisible " + byLand);
  const int landPage = tabSearch_->indexOf(tsLand_);
  tabSearch_->setTabVisible(landPage, TextToBool(byLand));
  // A search type of LEGAL, in any case and with blanks around it, shows and selects the land page
  // even when the display option hid it.
  if (text::UpperCase(text::Trim(Criteria->SearchType())) == "LEGAL") {
    tabSearch_->setTabVisible(landPage, true);
    tabSearch_->setCurrentIndex(landPage);
  }
  log.Log("Loading LandGrid");
  fraLand_->Quiet = true;
  fraLand_->Build(*LFOptions, AClient, &Window);
  fraLand_->SetFieldText(lftAutoChain, Criteria->SearchOptions()->UseAutoChain());
  log.Log("Exiting LandGrid");
  log.Log("Indexes.Count=" + std::to_string(Indexes->Count()));
  // With no lands, LandIndex, the buttons and the label keep their state; the click handlers check
  // the count themselves.
  if (LandCount() > 0) {
    log.Log("fraLand Before DisplayLand");
    ShowLand(0);
    log.Log("fraLand After DisplayLand");
    EnableDisable();
  }
  AnyChange();
}

void TfraVLMain::AnyChange() {
  if (!OwnerForm) return;
  // OK goes off first, so each early return below leaves it disabled.
  OwnerForm->btnOK().setEnabled(false);
  update();
  const bool landActive = tabSearch_->currentWidget() == tsLand_ &&
                          tabSearch_->isTabVisible(tabSearch_->indexOf(tsLand_));
  if (!landActive || fraLand_->Tabs.empty()) return;
  TLand land;
  fraLand_->RetrieveLand(land);
  // One non-blank field among 0 to 22 is enough to enable OK. Field 6 does not count: a land with
  // only that filled keeps OK disabled.
  for (int field = 0; field <= 22; ++field)
    if (field != 6 && !text::Trim(land.Field(field)).empty()) {
      OwnerForm->btnOK().setEnabled(true);
      return;
    }
}

void TfraVLMain::EnableDisable() {
  TDebuggingModule log;
  log.Log("Entering EnableDisalble.");
  // With 3 lands last is 2: index 0 enables only Next and Last, index 1 all four, index 2 only
  // First and Prev. A single land has index and last both 0, so all four are off.
  const int last = LandCount() - 1;
  if (OwnerForm) {
    if (LandIndex == 0) {
      OwnerForm->btnFirst().setEnabled(false);
      OwnerForm->btnPrev().setEnabled(false);
    }
    if (LandIndex == last) {
      OwnerForm->btnNext().setEnabled(false);
      OwnerForm->btnLast().setEnabled(false);
    }
    if (LandIndex > 0) {
      OwnerForm->btnFirst().setEnabled(true);
      OwnerForm->btnPrev().setEnabled(true);
    }
    if (LandIndex < last) {
      OwnerForm->btnNext().setEnabled(true);
      OwnerForm->btnLast().setEnabled(true);
    }
    log.Log("EnableDisalble before label set");
    OwnerForm->lblRecords().setText(QString::number(LandIndex + 1) + " of " +
                                    QString::number(LandCount()));
    log.Log("EnableDisalble after label set");
  }
  update();
  log.Log("Enable disable before d.free");
  log.Log("Leaving EnableDisable");
}

void TfraVLMain::btnFirstLandClick() {
  TDebuggingModule log;
  log.Log("Entering TfraVLMain.btnFirstLandClick");
  if (LandCount() > 0) {
    ShowLand(0);
    EnableDisable();
  }
  log.Log("Leaving TfraVLMain.btnFirstLandClick");
}

void TfraVLMain::btnPrevLandClick() {
  TDebuggingModule log;
  log.Log("Entering TfraVLMain.btnPrevLandClick");
  // At index 0 there is nothing before, so the click is ignored; at index 2 of 3 it shows index 1.
  if (LandCount() > 0 && LandIndex > 0 && LandIndex < LandCount()) {
    ShowLand(LandIndex - 1);
    EnableDisable();
  }
  log.Log("Leaving TfraVLMain.btnPrevLandClick");
}

void TfraVLMain::btnNextLandClick() {
  TDebuggingModule log;
  log.Log("Entering TfraVLMain.btnNextLandClick");
  // Stops at the end without wrapping: with 3 lands, index 2 fails 2 < 2 and stays.
  if (LandCount() > 0 && LandIndex < LandCount() - 1) {
    ShowLand(LandIndex + 1);
    EnableDisable();
  }
  log.Log("Leaving TfraVLMain.btnNextLandClick");
}

void TfraVLMain::btnLastLandClick() {
  TDebuggingModule log;
  log.Log("Entering TfraVLMain.btnLastLandClick");
  if (LandCount() > 0) {
    ShowLand(LandCount() - 1);
    EnableDisable();
  }
  log.Log("Leaving TfraVLMain.btnLastLandClick");
}

}  // namespace corvinel
