/*
 * Builds the windows shown around scanning and importing: the batch window, the progress gauge,
 * the TIFF file picker and the scanner's option editor. The batch window decides nothing itself:
 * it passes clicks to its callbacks and turns closing into a click on Cancel, while its owner
 * enables the buttons and deletes it. The picker and the option editor run modally through
 * Execute, which hands back the choice. The picker keeps folder, mask and file list in step
 * through FillFiles; the option editor sends the device only the values that were changed.
 */
#include "imaging/frame/ScanWindows.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileSystemModel>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QTextEdit>
#include <QTreeView>
#include <QVBoxLayout>
#include <cmath>

#include "platform/rtl/Exception.h"
#include "platform/scan/Sane.h"
#include "platform/ui/Connect.h"
#include "platform/ui/QtText.h"
#include "platform/ui/QtUi.h"
#include "platform/ui/UiServices.h"

namespace corvinel {

using ui::FromQString;
using ui::ToQString;

namespace {

void CentreOnScreen(QWidget& Window) {
  // The rectangle's centre is half the window's size, so the difference is the top left corner: a
  // 320 x 120 window on a free area of 1920 x 1080 goes to (800, 480). Without a screen the window
  // stays where it is.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    Window.move(screen->availableGeometry().center() - Window.rect().center());
}

QPushButton* Button(const char* Name, const char* Caption, QWidget* Parent) {
  // The parent owns the button; the object name lets it be found with findChild.
  auto* b = new QPushButton(QString::fromLatin1(Caption), Parent);
  b->setObjectName(QString::fromLatin1(Name));
  return b;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Batch window

TfrmBatchScanning::TfrmBatchScanning(QWidget* Parent) : QDialog(Parent) {
  setObjectName("frmBatchScanning");
  setWindowTitle("Batch Scanning");
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  lblMessage = new QLabel("Scanning...", this);
  lblMessage->setObjectName("lblMessage");
  lblMessage->setAlignment(Qt::AlignCenter);
  lblMessage->setWordWrap(true);
  lblMessage->setMinimumHeight(48);
  butPause = Button("butPause", "&Pause", this);
  butResume = Button("butResume", "&Resume", this);
  butCancel = Button("butCancel", "&Cancel", this);
  // Buttons in a QDialog are auto-default, so Enter would click one of them; switched off, a stray
  // Enter neither pauses nor cancels the batch.
  for (QPushButton* b : {butPause, butResume, butCancel}) b->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(butPause);
  buttons->addWidget(butResume);
  buttons->addWidget(butCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblMessage, 1);
  layout->addLayout(buttons);
  resize(320, 120);
  // The callbacks are looked up at the click, so they can be set after the window is built, and an
  // empty one is passed over.
  auto call = [](const std::function<void()>& f) {
    if (f) f();
  };
  ui::Connect(butPause, &QPushButton::clicked, this, [this, call] { call(OnPause); });
  ui::Connect(butResume, &QPushButton::clicked, this, [this, call] { call(OnResume); });
  ui::Connect(butCancel, &QPushButton::clicked, this, [this, call] { call(OnCancel); });
}

void TfrmBatchScanning::BringToFront() {
  raise();
  activateWindow();
  // Painted at once, so that a new message shows even if the run is busy and handles no events for
  // a while.
  repaint();
}

void TfrmBatchScanning::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Centred here rather than in the constructor, so each time the window is shown it comes back to
  // the middle.
  CentreOnScreen(*this);
  BringToFront();
}

void TfrmBatchScanning::closeEvent(QCloseEvent* event) {
  // The batch decides when its window goes: closing it is asking to cancel.
  event->ignore();
  // The click takes the same way as the button, through OnCancel. While Cancel is disabled,
  // closing does nothing.
  if (butCancel->isEnabled()) butCancel->click();
}

void TfrmBatchScanning::reject() {
  // Escape arrives here. QDialog's own reject would hide the window while the batch is still
  // running, so it is not called.
  if (butCancel->isEnabled()) butCancel->click();
}

// ---------------------------------------------------------------------------------------------
// Progress window

TfrmGaugeImage::TfrmGaugeImage(QWidget* Parent) : QDialog(Parent) {
  setObjectName("frmGaugeImage");
  setWindowTitle("Processing...");
  // CustomizeWindowHint takes away the default title bar buttons, so the window shows a title but
  // no close button.
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
  pbGauge = new QProgressBar(this);
  pbGauge->setObjectName("pbGauge");
  // Positions are percent; QProgressBar ignores a value outside this range.
  pbGauge->setRange(0, 100);
  pbGauge->setTextVisible(false);
  memGauge = new QTextEdit(this);
  memGauge->setObjectName("memGauge");
  memGauge->setReadOnly(true);
  memGauge->setFrameShape(QFrame::NoFrame);
  // The text is only a label here, so it takes no focus and shows no cursor.
  memGauge->setFocusPolicy(Qt::NoFocus);
  memGauge->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memGauge->setStyleSheet("background: transparent;");
  memGauge->setPlainText("Please wait....");
  memGauge->setAlignment(Qt::AlignCenter);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pbGauge);
  layout->addWidget(memGauge);
  setFixedSize(435, 107);
}

void TfrmGaugeImage::ShowText(const std::string& Text) {
  memGauge->setPlainText(ToQString(Text));
  // Alignment belongs to the paragraph, not to the widget, so it is set again whenever the text is
  // replaced.
  memGauge->setAlignment(Qt::AlignCenter);
  pbGauge->setValue(0);
  CentreOnScreen(*this);
  show();
  // Painted before returning, because the caller goes straight on to its work and may not handle
  // events for some time.
  repaint();
}

void TfrmGaugeImage::SetPosition(int Value) {
  if (pbGauge->value() != Value) pbGauge->setValue(Value);
}

void TfrmGaugeImage::HideGauge() { hide(); }

// ---------------------------------------------------------------------------------------------
// Import dialog

TfrmImageImportSelect::TfrmImageImportSelect(QWidget* Parent) : QDialog(Parent) {
  setObjectName("frmImageImportSelect");
  setWindowTitle("Import Tif Images");
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  auto* files = new QGroupBox("Files", this);
  drvImport = new QComboBox(files);
  drvImport->setObjectName("drvImport");
  for (const QFileInfo& drive : QDir::drives()) drvImport->addItem(drive.absoluteFilePath());
  folders_ = new QFileSystemModel(this);
  // The tree holds folders only; the files of the chosen one are listed in filImport by FillFiles.
  folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
  folders_->setRootPath(QString());
  dirImport = new QTreeView(files);
  dirImport->setObjectName("dirImport");
  dirImport->setModel(folders_);
  // Column 0 is the name; size, kind and date would only take room from the tree.
  for (int c = 1; c < folders_->columnCount(); ++c) dirImport->hideColumn(c);
  dirImport->setHeaderHidden(true);
  filImport = new QListWidget(files);
  filImport->setObjectName("filImport");
  filImport->setSelectionMode(QAbstractItemView::ExtendedSelection);
  auto* lists = new QHBoxLayout;
  lists->addWidget(dirImport, 3);
  lists->addWidget(filImport, 2);
  auto* filesLayout = new QVBoxLayout(files);
  filesLayout->addWidget(drvImport);
  filesLayout->addLayout(lists);
  auto* maskGroup = new QGroupBox("Select Mask", this);
  edtMask = new QLineEdit(maskGroup);
  edtMask->setObjectName("edtMask");
  // The dialog watches the field itself, to see in eventFilter when it loses the focus.
  edtMask->installEventFilter(this);
  auto* maskLayout = new QVBoxLayout(maskGroup);
  maskLayout->addWidget(edtMask);
  btnOK = Button("btnOK", "&OK", this);
  btnOK->setDefault(true);
  btnCancel = Button("btnCancel", "&Cancel", this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(files, 1);
  layout->addWidget(maskGroup);
  layout->addLayout(buttons);
  resize(352, 301);

  ui::Connect(btnOK, &QPushButton::clicked, this, [this] { done(ui::mrOK); });
  ui::Connect(btnCancel, &QPushButton::clicked, this, [this] { done(ui::mrCancel); });
  // textActivated comes only from a choice by the user, so filling the box above does not change
  // the folder.
  ui::Connect(drvImport, &QComboBox::textActivated, this,
              [this](const QString& Drive) { SetFolder(FromQString(Drive)); });
  // Connected after setModel, which gives the view a new selection model; a connection made
  // earlier would be to the old one.
  ui::Connect(dirImport->selectionModel(), &QItemSelectionModel::currentChanged, this,
              [this](const QModelIndex& Current) {
                if (Current.isValid()) {
                  folder_ = FromQString(folders_->filePath(Current));
                  FillFiles();
                }
              });
  // The folders come in the background: the chosen one is brought into view once they are there.
  ui::Connect(folders_, &QFileSystemModel::directoryLoaded, this, [this] {
    if (dirImport->currentIndex().isValid()) dirImport->scrollTo(dirImport->currentIndex());
  });
  // Comes last, since it needs the model, the tree and the file list, and the connections that
  // follow the current folder.
  SetFolder(FromQString(QDir::currentPath()));
}

void TfrmImageImportSelect::SetFolder(const std::string& Folder) {
  // Set before the tree is asked, so that the files are listed even if the model has no entry for
  // the folder.
  folder_ = Folder;
  const QModelIndex at = folders_->index(ToQString(Folder));
  if (at.isValid()) {
    // Opens the folders above the chosen one, up to the top, as a row under a closed folder cannot
    // be seen.
    for (QModelIndex up = at.parent(); up.isValid(); up = up.parent()) dirImport->expand(up);
    // If the current row changes, the handler from the constructor runs here and sets folder_ to
    // the model's own path for it.
    dirImport->setCurrentIndex(at);
    dirImport->scrollTo(at);
  }
  // Needed although the handler also fills the list: it does not run when the row was already
  // current or the folder is not in the model.
  FillFiles();
}

void TfrmImageImportSelect::FillFiles() {
  // The list is built anew, so a selection made before is gone.
  filImport->clear();
  QDir dir(ToQString(folder_));
  const QStringList names = dir.entryList({ToQString(mask_)}, QDir::Files | QDir::Readable,
                                          QDir::Name | QDir::IgnoreCase);
  for (const QString& name : names) {
    // The item puts itself into the list, which then owns it.
    auto* item = new QListWidgetItem(name, filImport);
    item->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
  }
}

void TfrmImageImportSelect::SetMask(const std::string& Mask, bool SelectAll) {
  // An empty mask lists all files instead of none.
  mask_ = Mask.empty() ? "*" : Mask;
  FillFiles();
  if (SelectAll) filImport->selectAll();
}

bool TfrmImageImportSelect::eventFilter(QObject* Watched, QEvent* Event) {
  // Leaving the mask applies it and picks everything it lists.
  if (Watched == edtMask && Event->type() == QEvent::FocusOut)
    ui::Guarded([this] { SetMask(FromQString(edtMask->text()), true); })();
  // The event goes on to the field, which has its own work to do when it loses the focus.
  return QDialog::eventFilter(Watched, Event);
}

std::vector<std::string> TfrmImageImportSelect::Execute() {
  CentreOnScreen(*this);
  // Cancel gives an empty list, as does OK with nothing selected, so the caller has one case to
  // test.
  if (ui::ShowModal(*this) != ui::mrOK) return {};
  std::vector<std::string> chosen;
  // Goes through the rows rather than the selection, so the files come in the order listed, not in
  // the order clicked.
  for (int i = 0; i < filImport->count(); ++i)
    if (filImport->item(i)->isSelected())
      chosen.push_back(folder_ + "/" + FromQString(filImport->item(i)->text()));
  return chosen;
}

// ---------------------------------------------------------------------------------------------
// Scanner settings from the device's options

TfrmScannerOptions::TfrmScannerOptions(scan::TSaneDevice& Device, QWidget* Parent)
    : QDialog(Parent), device_(Device) {
  setObjectName("frmScannerOptions");
  setWindowTitle(ToQString("Scanner Settings - " + Device.Name()));
  auto* form = new QFormLayout;
  for (const scan::TDeviceOption& o : Device.Options()) {
    // Options that cannot be set get no row and no entry in editors_.
    if (!o.Settable) continue;
    QWidget* editor = nullptr;
    // The first kind that fits wins: a list of choices, a range of whole numbers, a range with
    // decimals, and plain text for the rest. A range of 0 to 100 with step 1 gets a QSpinBox, 0 to
    // 1 with step 0.1 a QDoubleSpinBox.
    if (!o.Choices.empty()) {
      auto* box = new QComboBox;
      for (const auto& c : o.Choices) box->addItem(ToQString(c));
      // A value that is not among the choices leaves the first one selected, as the box cannot be
      // edited.
      box->setCurrentText(ToQString(o.Value));
      editor = box;
    } else if (o.Max > o.Min && o.Step == std::floor(o.Step) && o.Min == std::floor(o.Min) &&
               o.Max == std::floor(o.Max)) {
      auto* spin = new QSpinBox;
      spin->setRange(int(o.Min), int(o.Max));
      // A step of 0 passes the whole number test above and would stop the arrows from moving the
      // value, so 1 is used.
      spin->setSingleStep(o.Step > 0 ? int(o.Step) : 1);
      spin->setValue(ui::ToQString(o.Value).toInt());
      editor = spin;
    } else if (o.Max > o.Min) {
      auto* spin = new QDoubleSpinBox;
      spin->setDecimals(2);
      spin->setRange(o.Min, o.Max);
      if (o.Step > 0) spin->setSingleStep(o.Step);
      spin->setValue(ui::ToQString(o.Value).toDouble());
      editor = spin;
    } else {
      editor = new QLineEdit(ToQString(o.Value));
    }
    editor->setObjectName(ToQString(o.Name));
    // Kept by option name, the key under which Execute hands the value back to the device.
    editors_[o.Name] = editor;
    form->addRow(ToQString(o.Title), editor);
  }
  auto* body = new QWidget;
  // Setting the layout gives the editors their parent; until then they have none that would delete
  // them.
  body->setLayout(form);
  // A long list of options scrolls while OK and Cancel stay in view below it.
  auto* scroll = new QScrollArea(this);
  scroll->setWidget(body);
  scroll->setWidgetResizable(true);
  auto* buttons = new QHBoxLayout;
  QPushButton* ok = Button("btnOK", "&OK", this);
  ok->setDefault(true);
  QPushButton* cancel = Button("btnCancel", "&Cancel", this);
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(scroll, 1);
  layout->addLayout(buttons);
  resize(460, 520);
  ui::Connect(ok, &QPushButton::clicked, this, [this] { done(ui::mrOK); });
  ui::Connect(cancel, &QPushButton::clicked, this, [this] { done(ui::mrCancel); });
}

QWidget* TfrmScannerOptions::Editor(const std::string& Name) const {
  const auto it = editors_.find(Name);
  // Null for a name the device does not offer and for an option that cannot be set.
  return it == editors_.end() ? nullptr : it->second;
}

namespace {
std::string EditorText(QWidget* Editor) {
  if (auto* box = qobject_cast<QComboBox*>(Editor)) return FromQString(box->currentText());
  if (auto* spin = qobject_cast<QSpinBox*>(Editor)) return std::to_string(spin->value());
  // Written with up to 10 digits and no trailing zeros: 0.5 gives "0.5", where std::to_string
  // would give "0.500000".
  if (auto* spin = qobject_cast<QDoubleSpinBox*>(Editor))
    return FromQString(QString::number(spin->value(), 'g', 10));
  if (auto* edit = qobject_cast<QLineEdit*>(Editor)) return FromQString(edit->text());
  return {};
}
}  // namespace

bool TfrmScannerOptions::Execute(std::map<std::string, std::string>& Changed) {
  // The values to compare with are read from the editors, not from the device, so rounding by an
  // editor is no change: 1.234 shows as 1.23 and, left alone, is not sent.
  for (auto& [name, editor] : editors_) values_[name] = EditorText(editor);
  CentreOnScreen(*this);
  if (ui::ShowModal(*this) != ui::mrOK) return false;
  std::string refused;
  for (const auto& [name, editor] : editors_) {
    const std::string value = EditorText(editor);
    if (value == values_[name]) continue;
    try {
      // A refusal throws before Changed is written, so Changed gets only values the device took,
      // and the loop goes on with the next option.
      device_.SetOption(name, value);
      Changed[name] = value;
    } catch (const Exception& e) {
      refused += std::string(refused.empty() ? "" : "\n") + e.what();
    }
  }
  // All refusals go into one message, a line each, instead of a box for every option.
  if (!refused.empty()) ui::Ui().MessageDlg(refused, ui::TMsgDlgType::mtError, ui::mbOK);
  // True says that OK was pressed, even if each change was refused; what took effect is in
  // Changed.
  return true;
}

}  // namespace corvinel
