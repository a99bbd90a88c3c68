// The image frame's actions, tool bar and menus, and the action state that follows the page.
#include "imaging/frame/ImageFrame.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "client/SearchManagerClient.h"
#include "core/Index.h"
#include "imaging/frame/AboutBox.h"
#include "imaging/frame/ImageFrameParts.h"
#include "imaging/frame/SelectionRect.h"
#include "imaging/frame/Thumbnails.h"
#include "platform/image/TiffFile.h"
#include "platform/image/gui/DocumentImage.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Number.h"
#include "platform/ui/Connect.h"
#include "platform/ui/QtText.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/UiServices.h"

namespace corvinel {

namespace fs = std::filesystem;
using ui::FromQString;
using ui::ToQString;
using namespace detail;

// Wraps Work so that a std::exception it throws ends in a message box and does not leave through
// the action's signal. The returned function owns its copy of Work, so it can outlive the caller.
// Anything thrown that is not a std::exception still passes through.
std::function<void()> ShowingFailure(std::function<void()> Work) {
  return [work = std::move(Work)] {
    try {
      work();
    } catch (const std::exception& e) {
      ui::Ui().ShowMessage(e.what());
    }
  };
}

// Runs one piece of UpdateActions and drops a std::exception silently, so a piece that fails ends
// only itself and the pieces after it still run. No message is shown, since the update can run at
// each change of the page state.
void UpdateStep(const std::function<void()>& Work) {
  try {
    Work();
  } catch (const std::exception&) {
  }
}

// Registers the action under Name, which is how Action, Enable, Check and the menu builders find
// it later. A second action of the same name takes over the entry. Tag 0 means no tag: data() then
// stays an invalid QVariant.
QAction* TfraImage::AddAction(const std::string& Name, const std::string& Caption,
                              const std::string& Hint, std::function<void()> OnExecute, int Tag) {
  QAction* a = ui::MakeAction(this, Name, Caption, Hint, std::move(OnExecute));
  if (Tag) a->setData(Tag);
  actions_[Name] = a;
  return a;
}

// Uses find and not operator[], so that asking for an unknown name gives null and leaves no empty
// entry behind in actions_, which BuildActions walks through.
QAction* TfraImage::Action(const std::string& Name) const {
  const auto it = actions_.find(Name);
  return it == actions_.end() ? nullptr : it->second;
}

// Enable and Check use the result of Action without a null test, so Name must already be
// registered. UpdateStep would not help with a wrong name, because a null pointer is not an
// exception.
void TfraImage::Enable(const char* Name, bool On) { Action(Name)->setEnabled(On); }
void TfraImage::Check(const char* Name, bool On) { Action(Name)->setChecked(On); }

// Must run before BuildToolBar and BuildMenus, which fetch their actions by name. The names are
// therefore a contract between the three methods: a renamed action has to be renamed in each of
// them and in UpdateActions.
void TfraImage::BuildActions() {
  // The handler looks its action up when it is triggered, because the action is not registered yet
  // when the handler is made. It keeps only the pointer to the name, so the name must be a string
  // literal or something else that lives as long as the frame.
  auto zoom = [this](const char* name) { return [this, name] { actZoomType(Action(name)); }; };
  auto mode = [this](const char* name) {
    return [this, name] { actModeChangeExecute(Action(name)); };
  };
  auto Act = [this](const std::string& Name, const std::string& Caption, const std::string& Hint,
                    std::function<void()> OnExecute, int Tag = 0) {
    return AddAction(Name, Caption, Hint, std::move(OnExecute), Tag);
  };

  Act("actScan", "Scan", "Scan.", [this] { actScanExecute(); });
  Act("actSelScan", "Select Scanner", "Select scanner.", [this] { actSelScanExecute(); });
  Act("actZoomIn", "Zoom In", "Zoom in.", [this] { actZoomInExecute(); });
  Act("actZoomOut", "Zoom Out", "Zoom out.", [this] { actZoomOutExecute(); });
  Act("actBestFit", "Best Fit", "Best fit.", zoom("actBestFit"));
  Act("actFitWidth", "Fit Width", "Fit width.", zoom("actFitWidth"));
  Act("actZoom1", "1:1", "Zoom to 1:1.", zoom("actZoom1"));
  Act("actZoom2", "1:2", "Zoom to 1:2.", zoom("actZoom2"));
  Act("actZoom3", "1:3", "Zoom to 1:3.", zoom("actZoom3"));
  Act("actZoom4", "1:4", "Zoom to 1:4.", zoom("actZoom4"));
  for (const char* n :
       {"actBestFit", "actFitWidth", "actZoom1", "actZoom2", "actZoom3", "actZoom4"})
    Action(n)->setCheckable(true);
  Act("actPageBack", "Page Back", "Back.", [this] { actPageBackExecute(); });
  Act("actPageNext", "Page Next", "Next.", [this] { actPageNextExecute(); });
  Act("actFirst", "First", "First.", [this] { actFirstExecute(); });
  Act("actLast", "Last", "Last.", [this] { actLastExecute(); });
  Act("actGotoPage", "Goto Page", "Goto page.", [this] { actGotoPageExecute(); });
  Act("actMagnify", "Magnify", "Magnifier.", mode("actMagnify"))->setCheckable(true);
  // Builds two actions per angle with the angle as their tag: 90 gives actRot90 and
  // actRotateAll90, both with data 90. BuildMenus puts the name together in the same way for the
  // popup, so the pattern has to stay.
  for (int angle : {90, 180, 270}) {
    const std::string a = std::to_string(angle);
    Act(
        "actRot" + a, "Rotate " + a, "Rotate " + a + ".",
        [this, angle] { actRotateExecute(angle); }, angle);
    Act(
        "actRotateAll" + a, "Rotate All " + a, "Rotate All " + a + ".",
        [this, angle] { actRotateAllExecute(angle); }, angle);
  }
  Act("actModePan", "Pan", "Pan mode.", mode("actModePan"))->setCheckable(true);
  Act("actModeRubber", "Rubber Band", "Rubberband mode.", mode("actModeRubber"))
      ->setCheckable(true);
  Act("actModeSelect", "Select", "Select Mode.", mode("actModeSelect"))->setCheckable(true);
  Act("actInvert", "Invert", "Invert image.", [this] { actInvertExecute(); });
  Act("actDeskew", "Deskew", "Deskew image.", ShowingFailure([this] { actDeskewExecute(); }));
  Act("actDelete", "Delete", "Delete image.", [this] { actDeleteExecute(); });
  Act("actShowThumbs", "Show Thumbnails", "Show thumbnails.", [this] {
    actShowThumbsExecute();
  })->setCheckable(true);
  Act("actCopy", "Copy", "Copy.", [this] {
    actCopyExecute();
  })->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
  // Starts disabled, and no step of UpdateActions touches it, so a page being shown does not
  // enable Save by itself.
  Act("actSave", "Save", "Save Image.", [this] { actSaveExecute(); })->setEnabled(false);
  Act("actDoOCR", "OCR (Shift-F2)", "", [this] { actDoOCRExecute(); })->setVisible(false);
  // The three handlers differ only in the arguments: the first is false for the plain copy and
  // true for both paste actions, the second is 1 for the name action and 0 for the others.
  Act("actOCRCopy", "Copy To Clipboard (Shift-C)", "",
      [this] { ImageHandler->CopySelection(false, 0); });
  // The doubled ampersand shows as a single one; Qt would take a lone one as the mark of a
  // mnemonic key.
  Act("actOCRCopyPaste", "Copy && Paste (Shift-V)", "",
      [this] { ImageHandler->CopySelection(true, 0); });
  Act("actOCRCopyPasteName", "Copy && Paste Name (Shift-N)", "",
      [this] { ImageHandler->CopySelection(true, 1); });
  // Hidden and disabled are two separate states with separate owners: UpdateActions later decides
  // whether these are visible, SelectModeChanged whether they are enabled.
  for (const char* n : {"actOCRCopy", "actOCRCopyPaste", "actOCRCopyPasteName"}) {
    Action(n)->setEnabled(false);
    Action(n)->setVisible(false);
  }
  Act("actAbout", "About", "About Velmor Imaging.", [this] { actAboutExecute(); });
  Act("actRedac", "Redaction", "Redaction", [this] { actRedacExecute(); });
  // Extensions come after the frame's own actions, so that they can find those by name, and before
  // the loop below, so that theirs are attached to the frame too. An action added after this
  // method gets no such attachment from here.
  for (const auto& e : extensions_) e->AddActions(*this);
  for (auto& [name, action] : actions_) addAction(action);  // shortcuts work inside the frame
}

// Asks every extension at three places, first, after Scan and after the thumbnails button, so an
// extension must look at Place or its buttons appear three times. The calls follow the order of
// the buttons from left to right.
void TfraImage::BuildToolBar() {
  using TPlace = TImageFrameExtension::TPlace;
  auto extend = [this](TPlace Place) {
    for (const auto& e : extensions_) e->AddToolButtons(*this, Place);
  };
  ToolBar->SetButtonSize(78, 26);
  extend(TPlace::ToolBarFirst);
  ToolBar->AddButton(Action("actScan"), "btnScan");
  extend(TPlace::ToolBarAfterScan);
  ToolBar->AddSeparator("ToolSpace2");
  ToolBar->AddButton(Action("actZoomIn"), "ZoomIn");
  ToolBar->AddButton(Action("actZoomOut"), "ZoomOut");
  ToolBar->AddButton(Action("actRot90"), "butRotate");
  ToolBar->AddButton(Action("actBestFit"), "btnBestFit");
  ToolBar->AddButton(Action("actFitWidth"), "btnBestWidth");
  ToolBar->AddSeparator("ToolSpace4");
  ToolBar->AddButton(Action("actFirst"), "tbFirst");
  ToolBar->AddButton(Action("actPageBack"), "PageBack");
  // The label is created here and not with the other components, so UpdateActions and
  // ImageHandlerFinishedLoadSave, which write to it, need the tool bar built first.
  lblPage = new QLabel(ToolBar);
  lblPage->setObjectName("lblPage");
  lblPage->setAlignment(Qt::AlignCenter);
  // Texts narrower than this leave the buttons behind the label where they are while the user
  // pages.
  lblPage->setMinimumWidth(60);
  // addWidget returns the action that stands for the label in the tool bar; it gets the same
  // object name as the label itself.
  ToolBar->addWidget(lblPage)->setObjectName("lblPage");
  ToolBar->AddButton(Action("actPageNext"), "PageNext");
  ToolBar->AddButton(Action("actLast"), "btLast");
  ToolBar->AddButton(Action("actGotoPage"), "tbGoto");
  ToolBar->AddSeparator("ToolSpace5");
  ToolBar->AddButton(Action("actMagnify"), "btnMagnify");
  ToolBar->AddSeparator("ToolSpace6");
  ToolBar->AddButton(Action("actShowThumbs"), "btnShowThumbs");
  extend(TPlace::ToolBarAfterThumbs);
  ToolBar->AddButton(Action("actSave"), "btnSave");
  ToolBar->AddButton(Action("actRedac"), "btnRedac");
}

// The popup, the menu bar and the tool bar mostly share the same QAction objects, so one Enable or
// Check shows in all of them. The exceptions are the popup's rotate items and the About item of
// the Help menu, which are actions of their own.
void TfraImage::BuildMenus() {
  using TPlace = TImageFrameExtension::TPlace;
  auto extend = [this](TPlace Place, QMenu& Menu) {
    for (const auto& e : extensions_) e->AddMenuItems(*this, Place, Menu);
  };
  // Makes a separate item because the popup shows just the angle as its caption. These items are
  // not in actions_, so Action does not find them.
  auto rotateItem = [this](QMenu* menu, const char* name, int angle) {
    QAction* item = menu->addAction(QString::number(angle));
    item->setObjectName(name);
    item->setToolTip(ToQString("Rotate " + std::to_string(angle) + "."));
    // The popup's items run the main menu's item of the same angle.
    ui::Connect(item, &QAction::triggered, this,
                [this, angle] { Action("actRot" + std::to_string(angle))->trigger(); });
  };

  mnuPopUp = new ui::TUiPopupMenu("mnuPopUp", this);
  QMenu* zoom = mnuPopUp->addMenu("Zoom");
  zoom->addAction(Action("actZoomIn"));
  zoom->addAction(Action("actZoomOut"));
  QMenu* zoomTo = zoom->addMenu("Zoom To");
  for (const char* n :
       {"actZoom1", "actZoom2", "actZoom3", "actZoom4", "actBestFit", "actFitWidth"})
    zoomTo->addAction(Action(n));
  QMenu* mode = mnuPopUp->addMenu("Mode");
  for (const char* n : {"actModePan", "actModeRubber", "actModeSelect"}) mode->addAction(Action(n));
  QMenu* rotate = mnuPopUp->addMenu("Rotate");
  rotateItem(rotate, "mnuPopRotate90", 90);
  rotateItem(rotate, "mnuPopRotate180", 180);
  rotateItem(rotate, "mnuPopRotate270", 270);
  QMenu* rotateAll = rotate->addMenu("Rotate All");
  for (const char* n : {"actRotateAll90", "actRotateAll180", "actRotateAll270"})
    rotateAll->addAction(Action(n));
  mnuPopUp->AddItem(Action("actMagnify"));
  mnuPopUp->AddSeparator();
  mnuPopUp->AddItem(Action("actInvert"));
  mnuPopUp->AddItem(Action("actDeskew"));
  mnuPopUp->AddSeparator();
  extend(TPlace::PopUpBeforeCopy, *mnuPopUp);
  mnuPopUp->AddItem(Action("actCopy"));
  mnuPopUp->AddSeparator();
  mnuPopUp->AddItem(Action("actAbout"));

  QMenu* file = mnuImage->addMenu("File");
  file->addAction(Action("actScan"));
  extend(TPlace::FileAfterScan, *file);
  QMenu* view = mnuImage->addMenu("View");
  view->addAction(Action("actFitWidth"));
  view->addAction(Action("actBestFit"));
  QMenu* viewZoom = view->addMenu("Zoom To");
  for (const char* n : {"actZoom1", "actZoom2", "actZoom3", "actZoom4"})
    viewZoom->addAction(Action(n));
  view->addAction(Action("actZoomIn"));
  view->addAction(Action("actZoomOut"));
  view->addSeparator();
  view->addAction(Action("actShowThumbs"));
  QMenu* modeMenu = mnuImage->addMenu("Mode");
  for (const char* n : {"actModePan", "actModeRubber", "actModeSelect"})
    modeMenu->addAction(Action(n));
  QMenu* imageMenu = mnuImage->addMenu("Image");
  for (const char* n : {"actRot90", "actRot180", "actRot270"}) imageMenu->addAction(Action(n));
  QMenu* imageAll = imageMenu->addMenu("Rotate All");
  for (const char* n : {"actRotateAll90", "actRotateAll180", "actRotateAll270"})
    imageAll->addAction(Action(n));
  imageMenu->addSeparator();
  imageMenu->addAction(Action("actDeskew"));
  imageMenu->addAction(Action("actInvert"));
  // RefreshOCRMenu finds this menu by its object name, so the name must stay the same in both
  // places.
  QMenu* ocr = mnuImage->addMenu("OCR");
  ocr->setObjectName("mnuOCR");
  ocr->addAction(Action("actDoOCR"));
  ocr->addSeparator();
  for (const char* n : {"actOCRCopy", "actOCRCopyPaste", "actOCRCopyPasteName"})
    ocr->addAction(Action(n));
  ocr->setEnabled(false);
  // The entry in the menu bar is hidden through the menu's action; the visibility of the QMenu
  // itself is that of the opened popup.
  ocr->menuAction()->setVisible(false);
  QMenu* help = mnuImage->addMenu("Help");
  QAction* about = help->addAction("About");
  about->setObjectName("mnuAbout");
  ui::Connect(about, &QAction::triggered, this, [this] { mnuAboutClick(); });
}

// ---------------------------------------------------------------------------------------------
// Action state

void TfraImage::SetHasImage(bool Value) {
  // Only a real change goes on, so OnHasImageChange does not fire twice for the same state. It
  // also means that setting the same value does not refresh the actions: after changing a switch
  // such as CanSaveImage, UpdateActions has to be called directly.
  if (Value == hasImage_) return;
  hasImage_ = Value;
  // The actions are brought up to date before the event, so the host's handler finds them matching
  // the new state.
  UpdateActions();
  if (OnHasImageChange) OnHasImageChange(*this);
}

void TfraImage::UpdateActions() {
  // Taken once, so that all steps work from the same state even if a call in one of them changes
  // hasImage_.
  const bool has = hasImage_;
  // Each step stands alone (UpdateStep).
  const auto step = UpdateStep;
  step([&] {
    if (has) return;
    // Without a page there is nothing to select: select mode ends with its rectangle, so
    // that the next page is not panned and selected at once.
    ClearSelection();
    selectMode_ = false;
    SetControlMode(2);
  });
  step([&] {
    if (has) return;
    if (parentWidget()) ApplyZoom();
    lblPage->clear();
    for (const char* n : {"actPageBack", "actPageNext", "actFirst", "actLast", "actGotoPage"})
      Enable(n, false);
    if (!(CurrentPage == 1 && !PageFiles.empty() && Trimmed(PageFiles[0]).empty()))
      ImageHandlerFinishedLoadSave();
  });
  step([&] {
    for (const char* n : {"actRot90", "actRot180", "actRot270", "actRotateAll90", "actRotateAll180",
                          "actRotateAll270"})
      Enable(n, has);
  });
  // The panel takes turns with the page: it is visible exactly when there is no image.
  step([&] { panDownloading->setVisible(!has); });
  step([&] {
    for (const char* n :
         {"actBestFit", "actFitWidth", "actZoom1", "actZoom2", "actZoom3", "actZoom4"})
      Enable(n, has);
  });
  // Sets visibility only. A changed ShowOCR or ShowOCRPaste also needs RefreshOCRMenu, which works
  // out the enabled states and the menu itself.
  step([&] {
    Action("actDoOCR")->setVisible(ShowOCR);
    Action("actOCRCopy")->setVisible(ShowOCR);
    Action("actOCRCopyPaste")->setVisible(ShowOCRPaste);
    Action("actOCRCopyPasteName")->setVisible(ShowOCRPaste);
  });
  step([&] {
    for (const char* n : {"actZoomIn", "actZoomOut", "actMagnify", "actModeRubber", "actModePan"})
      Enable(n, has);
    // Select mode serves copying a page area, so it depends on the same pair of conditions as
    // actCopy below: with a page shown but CanSaveImage false, both stay disabled.
    Enable("actModeSelect", has && CanSaveImage);
  });
  step([&] { ImageHandler->setEnabled(has); });
  step([&] {
    Enable("actDeskew", has);
    Enable("actInvert", has);
  });
  step([&] { Enable("actShowThumbs", has && CanShowThumbs); });
  step([&] { Enable("actCopy", has && CanSaveImage); });
  // Does not ask for a page, unlike its neighbours, so scanning is possible while the document
  // shows no image.
  step([&] { Enable("actScan", CanScan && ScanVisible); });
  // ThumbNails is a QPointer and turns null when the host destroys the strip, so it is tested at
  // each use.
  step([&] {
    if (ThumbNails) ThumbNails->SetAutoMove(true);
  });
  // CanRedact decides whether redaction is seen at all, the page only whether it can be used: with
  // CanRedact true and no page, the button is visible but disabled. The tool button is switched
  // separately from its action.
  step([&] {
    Enable("actRedac", has && CanRedact);
    Action("actRedac")->setVisible(CanRedact);
    ToolBar->SetButtonVisible("btnRedac", CanRedact);
  });
  // Extensions run last, so they see the frame's actions already updated and their own settings
  // win. They are not wrapped in UpdateStep: an exception from one reaches the caller.
  for (const auto& e : extensions_) e->UpdateActions(*this);
}

void TfraImage::ImageHandlerFinishedLoadSave() {
  // A document without pages has no page to number.
  if (PageCount() <= 0) lblPage->clear();
  else
    lblPage->setText(
        ToQString(std::to_string(CurrentPage + 1) + "/" + std::to_string(PageCount())));
  // One entry is enough, even a blank one that stands for a missing page. Back and Next therefore
  // stay enabled on the first and last page too.
  const bool any = !PageFiles.empty();
  Enable("actPageNext", any);
  Enable("actPageBack", any);
  // First and Last copy the state of Back and Next, so these two lines must come after the two
  // above. Goto differs: it needs at least two pages to choose from.
  Enable("actFirst", Action("actPageBack")->isEnabled());
  Enable("actLast", Action("actPageNext")->isEnabled());
  Enable("actGotoPage", PageCount() > 1);
}

// ---------------------------------------------------------------------------------------------
// Help

void TfraImage::actAboutExecute() { mnuAboutClick(); }

void TfraImage::mnuAboutClick() {
  try {
    ShowImagingAbout();
  } catch (const std::exception& e) {
    ui::Ui().ShowMessage(e.what());
  }
}

// ---------------------------------------------------------------------------------------------
// OCR

void TfraImage::SetOCREnabled(bool Value) {
  // There is no early return for an unchanged value, so setting the same value again makes the
  // menu pick up new ShowOCR and ShowOCRPaste settings.
  ocrEnabled_ = Value;
  RefreshOCRMenu();
}

void TfraImage::RefreshOCRMenu() {
  // The menu needs the frame's switch and at least one of the two show switches. With OCR enabled,
  // ShowOCRPaste true and ShowOCR false, the menu appears, but actDoOCR stays disabled and only
  // the paste items can become available.
  const bool on = ocrEnabled_ && (ShowOCRPaste || ShowOCR);
  if (auto* menu = mnuImage->findChild<QMenu*>("mnuOCR")) {
    menu->menuAction()->setVisible(on);
    menu->setEnabled(on);
  }
  Enable("actDoOCR", on && ImageHandler->HasOCREngine() && ShowOCR);
  SelectModeChanged();
}

void TfraImage::SelectModeChanged() {
  // This is the image control's own SelectMode, not the frame's selectMode_. The value 3 is the
  // only one that lets the copy actions through, each still subject to its show switch, so this
  // method has to run again whenever the control's mode changes.
  const bool complete = ImageHandler->SelectMode == 3;
  Enable("actOCRCopy", complete && ShowOCR);
  Enable("actOCRCopyPaste", complete && ShowOCRPaste);
  Enable("actOCRCopyPasteName", complete && ShowOCRPaste);
}

void TfraImage::actDoOCRExecute() {
  // The host's other actions wait while the engine's progress window pumps messages.
  QWidget* top = this;
  while (top->parentWidget()) top = top->parentWidget();
  ui::TBusyCursor busy;
  // Disabling the topmost window disables everything inside it, this frame included, so no click
  // can start a second run or change the page meanwhile.
  top->setEnabled(false);
  bool done = false;
  try {
    ImageHandler->DoOCR();
    ImageHandler->RecognizeForm();
    done = true;
  } catch (...) {
    // Without this the whole window would stay disabled after a failed run. The exception then
    // goes on to the caller, and OnOCRDone is not called.
    top->setEnabled(true);
    top->raise();
    throw;
  }
  // The window is usable again before OnOCRDone runs, so the handler may open dialogs or move the
  // focus. The busy cursor object lives until the method returns, the handler included.
  top->setEnabled(true);
  top->raise();
  if (done && OnOCRDone) OnOCRDone(*this);
}

}  // namespace corvinel
