/*
 * Runs the modal editing of search criteria around an embedded criteria frame. ShowSearch copies
 * the caller's criteria, lets the frame load and edit the copy, and assigns it back only after the
 * dialog ended with OK and the frame's values were read successfully. The Search button goes
 * through btnOKClick, which keeps the dialog open until the dates and, where required, the land
 * pass their checks. The frame holds a plain pointer to the copy, so that pointer is valid only
 * while ShowSearch runs.
 */
#include "searchmanager/criteria/SearchWindow.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

#include <memory>

#include "client/SearchManagerClient.h"
#include "core/Conversions.h"
#include "core/Criteria.h"
#include "platform/form/FormControl.h"
#include "platform/ui/Connect.h"
#include "platform/ui/QtUi.h"
#include "searchmanager/criteria/CriteriaControls.h"
#include "searchmanager/criteria/CriteriaFrame.h"

namespace corvinel {
namespace {

// The criteria the editor works on: a full copy, with the working values the settings gave.
std::unique_ptr<TCriteria> CopyOf(const TCriteria& Criteria) {
  // The working values are set one by one after Assign, so the copy has them whether or not Assign
  // carries them. When the source has search options the copy must have them too, since they are
  // dereferenced directly.
  auto copy = std::make_unique<TCriteria>();
  copy->Assign(Criteria);
  copy->DuplicatesRemoved = Criteria.DuplicatesRemoved;
  if (const TSearchOptions* from = Criteria.SearchOptions()) {
    TSearchOptions& to = *copy->SearchOptions();
    to.UseDefaultFromDate = from->UseDefaultFromDate;
    to.UseDefaultToDate = from->UseDefaultToDate;
    to.DefaultFromDate = from->DefaultFromDate;
  }
  return copy;
}

}  // namespace

TfrmSearch::TfrmSearch(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::WindowStaysOnTopHint),
      fraCriteria_(new TfraCriteria(this)) {
  ui::ShapeForm(*this, {"frmSearch", "Search Criteria", 681, 665, 11});

  btnOK = new QPushButton("&Search", this);
  btnOK->setObjectName("btnOK");
  btnOK->setDefault(true);
  Button2 = new QPushButton("&Cancel", this);
  Button2->setObjectName("Button2");
  Button2->setAutoDefault(false);
  chkSearchAllTabs = new QCheckBox("Search All Tabs", this);
  chkSearchAllTabs->setObjectName("chkSearchAllTabs");
  chkSearchAllTabs->setVisible(false);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(chkSearchAllTabs);
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(Button2);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->addWidget(fraCriteria_, 1);
  layout->addLayout(buttons);

  ui::Connect(btnOK, &QPushButton::clicked, this, [this] {
    try {
      btnOKClick();  // the land's validation may fail; the dialog stays open
    } catch (const std::exception& e) {
      ShowActionFailure(e);
    }
  });
  ui::Connect(Button2, &QPushButton::clicked, this, [this] { done(ui::mrCancel); });
}

TfrmSearch::~TfrmSearch() = default;

bool TfrmSearch::ShowSearch(TCriteria& Criteria, TLFOptions* LFOptions,
                            TSearchManagerClient& Client) {
  TfraCriteria& frame = *fraCriteria_;
  const std::unique_ptr<TCriteria> edited = CopyOf(Criteria);
  // Declared after the copy and therefore destroyed before it: the frame drops its pointer while
  // the copy still exists, on every return path.
  struct TRelease {
    TfraCriteria& Frame;
    ~TRelease() { Frame.Criteria = nullptr; }
  } release{frame};
  try {
    // Read again each time the dialog is shown. The flag drives both the button's visibility and
    // the check in btnOKClick.
    LandValidationActive = TextToBool(Client.GetSettings().Values("LandValidationActive"));
    frame.btnValidateLand->setVisible(LandValidationActive);
    frame.Criteria = edited.get();
    frame.LFOptions = LFOptions;
    frame.display(Client, this);
  } catch (const std::exception& e) {
    ShowActionFailure(e);
    return false;
  }
  frame.ShowAdvanced(true);
  if (ui::ShowModal(*this) != ui::mrOK) return false;
  try {
    frame.Retrieve();  // a Land page without fields has no land to give
  } catch (const std::exception& e) {
    ShowActionFailure(e);
    return false;
  }
  // Reached only after Retrieve has succeeded, so a failure halfway through reading the controls
  // leaves the caller's criteria unchanged.
  Criteria.Assign(*edited);
  return true;
}

// Each early return leaves the dialog open for correction. Land validation applies only when the
// Land page is the current one, so a search from another page is not held up by it.
void TfrmSearch::btnOKClick() {
  TfraCriteria& frame = *fraCriteria_;
  if (!frame.DatesValid()) return;
  if (frame.tabSearch->currentWidget() == frame.tsLand && LandValidationActive) {
    frame.btnValidateLandClick();
    // Read after the click handler has run, because it is that call's outcome that decides whether
    // the dialog may close.
    if (!frame.LandValidated) return;
  }
  done(ui::mrOK);
}

void TfrmSearch::FormShow() {
  TfraCriteria& frame = *fraCriteria_;
  // Focus goes to the names box only when the first page is showing; on other pages it stays where
  // Qt puts it.
  if (frame.tabSearch->currentIndex() == 0) frame.memNames->setFocus();
}

void TfrmSearch::showEvent(QShowEvent* event) {
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
  QDialog::showEvent(event);
  FormShow();
}

// These two handlers only pass the click on to the frame, which does the work.
void TfrmSearch::fraCriteriabtnPhoneBookClick() { fraCriteria_->btnPhoneBookClick(); }

void TfrmSearch::fraCriteriabtnValidateLandClick() { fraCriteria_->btnValidateLandClick(); }

}  // namespace corvinel
