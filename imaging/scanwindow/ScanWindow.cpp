#include "imaging/scanwindow/ScanWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "imaging/frame/ImageFrame.h"
#include "imaging/frame/Thumbnails.h"
#include "imaging/output/ImageFrameOutput.h"
#include "imaging/scan/ScanOptions.h"
#include "imaging/scanwindow/ScanControls.h"
#include "imaging/scanwindow/ScannerSettings.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Connect.h"
#include "platform/ui/QtText.h"
#include "platform/ui/QtUi.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/UiServices.h"

namespace corvinel {

namespace {

constexpr int kPanelWidth = 260;
constexpr int kButtonHeight = 24;

QPushButton* PlacedButton(QWidget* Parent, const char* Name, const char* Caption, int X, int Y,
                          int Width) {
  QPushButton* button = ui::MakeButton(Parent, Name, Caption);
  button->setGeometry(X, Y, Width, kButtonHeight);
  return button;
}

int Bottom(const QWidget& Control) { return Control.y() + Control.height(); }

}  // namespace

TfrmScan::TfrmScan(QWidget* Parent) : QDialog(Parent) {
  setObjectName("frmScan");
  setWindowTitle("Scan Images");
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  // The window's frame prints what a run prints; its own Scan action stays off.
  fraImage = new TfraImage(this, OutputExtensions());
  fraImage->panProgress->hide();   // nothing is downloaded in here
  fraImage->CanShowThumbs = true;  // the window's strip beside the page list
  outer->addWidget(fraImage, 1);

  Panel1 = new QWidget(this);
  Panel1->setObjectName("Panel1");
  Panel1->setFixedWidth(kPanelWidth);
  auto* right = new QVBoxLayout(Panel1);
  right->setContentsMargins(0, 0, 0, 0);
  right->setSpacing(0);
  panControls = new QWidget(Panel1);
  panControls->setObjectName("panControls");
  right->addWidget(panControls);
  uthThumbs = new TVelmorThumbNails(Panel1);
  uthThumbs->setObjectName("uthThumbs");
  uthThumbs->SetAutoMove(false);
  uthThumbs->SetThumbNailSpace(30);
  uthThumbs->SetThumbNailWidth(80);
  uthThumbs->SetThumbNailHeight(100);
  uthThumbs->hide();
  right->addWidget(uthThumbs, 1);
  right->addStretch();
  outer->addWidget(Panel1);

  // The frame's main menu is the window's menu bar.
  auto* menu = new QMenuBar(this);
  menu->setObjectName("mnuScan");
  menu->setNativeMenuBar(false);
  for (QAction* item : fraImage->mnuImage->actions()) menu->addAction(item);
  outer->setMenuBar(menu);

  constexpr int inner = kPanelWidth - 28;  // the width of a control inside grpPages
  grpPages = new QGroupBox("Pages", panControls);
  grpPages->setObjectName("grpPages");
  grpPages->setGeometry(6, 4, kPanelWidth - 12, 446);

  lstPages = new QListWidget(grpPages);
  lstPages->setObjectName("lstPages");
  // A click selects its line alone; Ctrl and Shift add to the selection.
  lstPages->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lstPages->setFocusPolicy(Qt::NoFocus);
  lstPages->setUniformItemSizes(true);
  lstPages->setStyleSheet("QListWidget::item { height: 16px; }");
  lstPages->setGeometry(8, 20, 80, 180);
  btnUp = PlacedButton(grpPages, "btnUp", "Move &Up", 96, 20, inner - 88);
  btnDown = PlacedButton(grpPages, "btnDown", "Move Do&wn", 96, 48, inner - 88);
  btnDelete = PlacedButton(grpPages, "btnDelete", "&Delete", 96, 76, inner - 88);
  btnClear = PlacedButton(grpPages, "btnClear", "C&lear", 96, 104, inner - 88);
  btnImport = PlacedButton(grpPages, "btnImport", "&Import", 96, 132, inner - 88);
  btnSettings = PlacedButton(grpPages, "btnSettings", "S&ettings", 96, 160, inner - 88);

  chkSimulatedDuplex = new QCheckBox("S&imulated Duplex", grpPages);
  chkSimulatedDuplex->setObjectName("chkSimulatedDuplex");
  chkSimulatedDuplex->setGeometry(8, 208, inner, 20);

  rgpNumberPages = new TScanRadioGroup(grpPages, "rgpNumberPages", "Number of Pages",
                                       {"&All pages", "&One page", ""});
  rgpNumberPages->setGeometry(8, 232, inner, 86);
  spnNumberPages = new QSpinBox(rgpNumberPages);
  spnNumberPages->setObjectName("spnNumberPages");
  spnNumberPages->setRange(1, 250);
  spnNumberPages->setValue(1);
  lblPageCount = new QLabel("page(s)", rgpNumberPages);
  lblPageCount->setObjectName("lblPageCount");
  rgpNumberPages->Grid()->addWidget(spnNumberPages, 2, 1);
  rgpNumberPages->Grid()->addWidget(lblPageCount, 2, 2);
  rgpNumberPages->Grid()->setColumnStretch(3, 1);

  rgpScanLocation =
      new TScanRadioGroup(grpPages, "rgpScanLocation", "Scan Location",
                          {"Append to End", "Insert Before Current", "Insert After Current"});
  rgpScanLocation->setGeometry(8, 324, inner, 80);
  rgpScanLocation->SetItemIndex(0);

  btnScan = PlacedButton(grpPages, "btnScan", "&Scan", 8, 412, (inner - 8) / 2);
  btnScan->setDefault(true);
  btnClose =
      PlacedButton(grpPages, "btnClose", "&Close", 16 + (inner - 8) / 2, 412, (inner - 8) / 2);

  rgpPaperSize =
      new TScanRadioGroup(panControls, "rgpPaperSize", "Paper Size", {"Letter", "Legal"}, 2);
  rgpPaperSize->setGeometry(6, Bottom(*grpPages) + 6, kPanelWidth - 12, 44);
  grpDPI = new QGroupBox("DPI", panControls);
  grpDPI->setObjectName("grpDPI");
  grpDPI->setGeometry(6, Bottom(*rgpPaperSize) + 4, kPanelWidth - 12, 50);
  spnDPI = new QSpinBox(grpDPI);
  spnDPI->setObjectName("spnDPI");
  spnDPI->setRange(100, 600);
  spnDPI->setSingleStep(100);
  spnDPI->setValue(300);
  spnDPI->setGeometry(8, 20, 80, 22);
  rgpPaperSource =
      new TScanRadioGroup(panControls, "rgpPaperSource", "Paper Source", {"ADF", "Flatbed"}, 2);
  rgpPaperSource->setGeometry(6, Bottom(*grpDPI) + 4, kPanelWidth - 12, 44);
  panControls->setFixedHeight(Bottom(*rgpPaperSource) + 12);

  actScan = ui::MakeAction(this, "actScan", "Scan", "", [this] { actScanExecute(); });
  actScan->setIcon(ui::ToolIcon("actScan"));
  addAction(actScan);
  // The frame's own Scan action is this window's too (it stays hidden and off in here).
  QAction* frameScan = fraImage->Action("actScan");
  QObject::disconnect(frameScan, &QAction::triggered, nullptr, nullptr);
  ui::Connect(frameScan, &QAction::triggered, this, [this] { actScanExecute(); });

  ui::Connect(btnScan, &QPushButton::clicked, this, [this] { actScan->trigger(); });
  ui::Connect(lstPages, &QListWidget::itemClicked, this, [this] { lstPagesClick(); });
  ui::Connect(btnUp, &QPushButton::clicked, this, &TfrmScan::btnUpClick);
  ui::Connect(btnDown, &QPushButton::clicked, this, &TfrmScan::btnDownClick);
  ui::Connect(btnDelete, &QPushButton::clicked, this, &TfrmScan::btnDeleteClick);
  ui::Connect(btnClear, &QPushButton::clicked, this, &TfrmScan::btnClearClick);
  ui::Connect(btnSettings, &QPushButton::clicked, this, &TfrmScan::btnSettingsClick);
  ui::Connect(btnImport, &QPushButton::clicked, this, &TfrmScan::btnImportClick);
  ui::Connect(btnClose, &QPushButton::clicked, this, &TfrmScan::btnCloseClick);

  setWindowState(Qt::WindowMaximized);
}

TfrmScan::~TfrmScan() {
  BindFrame(false);
  fraImage->SetThumbNails(nullptr);
}

int TfrmScan::Execute(const std::string& FileName, const std::string& Caption) {
  setWindowTitle(ui::ToQString(Caption));
  fraImage->SetThumbNails(uthThumbs);
  fraImage->ScanFileName = FileName;
  fraImage->OnHasImageChange = [this](TfraImage&) { HasImageChanged(); };
  // A document of one file opens on the file, then on its page that was shown.
  const int32_t page = fraImage->CurrentPage;
  if (fraImage->MultiPage) fraImage->CurrentPage = 0;
  fraImage->DisplayPage();
  if (fraImage->MultiPage && page > 0) fraImage->GotoPage(page);
  lstPages->clear();
  // One line per page the frame counts: the list's entries, or the pages of a multi-page file.
  for (int32_t i = 1; i <= fraImage->PageCount(); ++i) lstPages->addItem(QString::number(i));
  BindFrame(true);
  if (lstPages->count() > 0 && fraImage->CurrentPage >= 0 &&
      fraImage->CurrentPage < lstPages->count()) {
    lstPages->setCurrentRow(fraImage->CurrentPage, QItemSelectionModel::NoUpdate);
    SetSelected(fraImage->CurrentPage, true);
  }
  HasImageChanged();
  // The scanner control's section goes to the same file as the options; without a name both go
  // to the frame's own INI file.
  fraImage->IniFileName = IniFileName;
  Options = std::make_unique<TScanOptions>(fraImage->IniFile());
  LoadControls();
  LayoutControls();
  int result = ui::mrCancel;
  try {
    result = ui::ShowModal(*this);
  } catch (...) {
    BindFrame(false);
    Options.reset();
    throw;
  }
  BindFrame(false);
  StoreControls();
  Options.reset();  // writes them to the INI file
  return result;
}

void TfrmScan::BindFrame(bool On) {
  if (!On) {
    fraImage->OnPageChange = nullptr;
    fraImage->OnPageDelete = nullptr;
    fraImage->OnPageSwap = nullptr;
    fraImage->OnPageAdd = nullptr;
    fraImage->OnHasImageChange = nullptr;
    return;
  }
  fraImage->OnPageChange = [this](TfraImage&, int32_t Index) { PageChanged(Index); };
  fraImage->OnPageDelete = [this](TfraImage&, int32_t Index) { PageDeleted(Index); };
  fraImage->OnPageSwap = [this](TfraImage&, int32_t A, int32_t B) { PagesSwapped(A, B); };
  fraImage->OnPageAdd = [this](TfraImage&, int32_t Index) { PageAdded(Index); };
}

void TfrmScan::LoadControls() {
  rgpNumberPages->SetItemIndex(Options->Pages);
  chkSimulatedDuplex->setChecked(Options->SimulatedDuplex);
  spnNumberPages->setValue(Options->NumberPages);
  spnDPI->setValue(Options->DPI);
  rgpPaperSize->SetItemIndex(Options->PaperSize);
  rgpPaperSource->SetItemIndex(Options->UseADF ? 0 : 1);
  // Scan Location is not loaded: the window always opens at "Append to End".
}

void TfrmScan::StoreControls() {
  if (!Options) return;
  Options->Pages = static_cast<uint8_t>(rgpNumberPages->ItemIndex());
  Options->SimulatedDuplex = chkSimulatedDuplex->isChecked();
  Options->NumberPages = spnNumberPages->value();
  Options->ScanTo = static_cast<uint8_t>(rgpScanLocation->ItemIndex());
  Options->DPI = spnDPI->value();
  Options->PaperSize = static_cast<uint8_t>(rgpPaperSize->ItemIndex());
  Options->UseADF = rgpPaperSource->ItemIndex() == 0;
}

void TfrmScan::LayoutControls() {
  const bool own = Options && Options->UseTwainInterface;
  // With the scanner's own interface on, it sets the paper and the resolution itself.
  grpDPI->setVisible(!own);
  rgpPaperSize->setVisible(!own);
  rgpPaperSource->setVisible(!own);
  panControls->setFixedHeight((own ? Bottom(*grpPages) : Bottom(*rgpPaperSource)) + 12);
}

void TfrmScan::actScanExecute() {
  if (!Options) return;
  StoreControls();
  fraImage->ScanPages(*Options);
}

// ---------------------------------------------------------------------------------------------
// The page list

bool TfrmScan::Selected(int Line) const {
  const QListWidgetItem* item = lstPages->item(Line);
  return item && item->isSelected();
}

void TfrmScan::SetSelected(int Line, bool On) {
  if (QListWidgetItem* item = lstPages->item(Line)) item->setSelected(On);
}

void TfrmScan::PageAdded(int32_t PageIndex) { lstPages->addItem(QString::number(PageIndex + 1)); }

void TfrmScan::PageDeleted(int32_t PageIndex) {
  const int count = lstPages->count();
  if (count == 0) return;
  for (int i = std::max(PageIndex, 0); i < count - 1; ++i) SetSelected(i, Selected(i + 1));
  delete lstPages->takeItem(count - 1);
}

void TfrmScan::PagesSwapped(int32_t A, int32_t B) {
  const int current = lstPages->currentRow();
  if (current == A) lstPages->setCurrentRow(B, QItemSelectionModel::NoUpdate);
  else if (current == B) lstPages->setCurrentRow(A, QItemSelectionModel::NoUpdate);
  const bool a = Selected(A);
  SetSelected(A, Selected(B));
  SetSelected(B, a);
}

void TfrmScan::PageChanged(int32_t PageIndex) {
  if (PageIndex < 0 || PageIndex >= lstPages->count()) return;
  lstPages->setCurrentRow(PageIndex, QItemSelectionModel::NoUpdate);
  if (!Selected(PageIndex) && !Deleting && !clicking_) {
    lstPages->clearSelection();
    SetSelected(PageIndex, true);
  }
}

void TfrmScan::HasImageChanged() {
  btnDelete->setEnabled(fraImage->HasImage());
  btnClear->setEnabled(fraImage->HasImage());
}

void TfrmScan::lstPagesClick() {
  const int line = lstPages->currentRow();
  if (line < 0) return;
  // The lines of a file of several pages are its TIFF pages.
  if (fraImage->MultiPage && fraImage->HasImage()) {
    // The click set the line's selection as the user wants it.
    const QScopedValueRollback<bool> clicking(clicking_, true);
    fraImage->GotoPage(line);
    return;
  }
  fraImage->CurrentPage = line;
  fraImage->DisplayPage();
}

void TfrmScan::btnUpClick() {
  const int count = lstPages->count();
  if (count < 2 || Selected(0)) return;
  // The selection follows each swap, so each line is looked at as it is then.
  for (int i = 1; i < lstPages->count(); ++i)
    if (Selected(i)) fraImage->MovePage(i, i - 1);
  lstPagesClick();
}

void TfrmScan::btnDownClick() {
  const int count = lstPages->count();
  if (count < 2 || Selected(count - 1)) return;
  for (int i = count - 2; i >= 0; --i)
    if (Selected(i)) fraImage->MovePage(i, i + 1);
  lstPagesClick();
}

void TfrmScan::btnDeleteClick() {
  Deleting = true;
  // From the last line up, so that the lines still to look at keep their pages. A page that
  // could not be deleted (the frame said why) stops the rest.
  for (int i = lstPages->count() - 1; i >= 0; --i) {
    if (i >= lstPages->count() || !Selected(i)) continue;
    if (!fraImage->DeletePage(i)) break;
  }
  Deleting = false;
  PageChanged(fraImage->CurrentPage);
}

void TfrmScan::btnClearClick() {
  Deleting = true;
  // A line whose file holds several pages stays until its last page is gone.
  bool deleted = true;
  for (int32_t i = fraImage->PageCount() - 1; deleted && i >= 0; --i)
    while (deleted && i < fraImage->PageCount()) deleted = fraImage->DeletePage(i);
  Deleting = false;
}

void TfrmScan::btnSettingsClick() {
  if (!Options) return;
  TfrmScannerSettings settings(this);
  settings.Execute(*Options, *fraImage);
  LayoutControls();
}

void TfrmScan::btnImportClick() { fraImage->ImportFiles(); }

void TfrmScan::btnCloseClick() { reject(); }

void TfrmScan::FormCloseQuery() {
  ui::TBusyCursor busy;
  fraImage->ClearPage();
}

void TfrmScan::done(int Result) {
  // Closing is always allowed; the page is let go first.
  FormCloseQuery();
  QDialog::done(Result);
}

}  // namespace corvinel
