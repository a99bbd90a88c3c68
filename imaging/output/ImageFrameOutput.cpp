// The output's place in the frame: its actions, buttons, menu items and their state, and the
// windows it opens for the frame.
#include "imaging/output/ImageFrameOutput.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QToolButton>

#include "client/SearchManagerClient.h"
#include "imaging/frame/ImageFrame.h"
#include "imaging/output/PrintImage.h"
#include "platform/print/Printer.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Number.h"
#include "platform/ui/Connect.h"
#include "platform/ui/ToolBar.h"

namespace corvinel {

// The print image exists from construction on, so the plain pointer that AddActions puts into the
// frame has a target as long as this object lives.
TImageFrameOutput::TImageFrameOutput() : PrintImage(std::make_unique<TPrintImage>()) {}

// This body runs before the members are destroyed, so the frame loses its pointer to the print
// image before the image goes. The frame must still be alive here; frame_ is null if AddActions
// was never called.
TImageFrameOutput::~TImageFrameOutput() {
  if (frame_) frame_->PrintImage = nullptr;
}

// Each call makes a fresh output, since one object remembers a single frame and cannot serve two.
TImageFrameExtensions OutputExtensions() {
  TImageFrameExtensions extensions;
  extensions.push_back(std::make_unique<TImageFrameOutput>());
  return extensions;
}

// Methods that need the frame go through this check, so a call before AddActions raises an
// exception instead of following a null pointer.
TfraImage& TImageFrameOutput::Frame() const {
  if (!frame_) throw Exception("The output is not part of an image frame.");
  return *frame_;
}

// Must come before the other hooks: it sets frame_, and AddToolButtons, AddMenuItems and
// UpdateActions look up by name the actions made here.
void TImageFrameOutput::AddActions(TfraImage& Frame) {
  frame_ = &Frame;
  Frame.PrintImage = PrintImage.get();
  // Builds the handler of a range action: it stores the preset, then starts the ordinary print,
  // where PrintRange turns it into a checked option. Choice 4, for example, checks Viewed.
  auto printChoice = [this](int32_t choice) {
    return ShowingFailure([this, choice] {
      PrintChoice = choice;
      actPrintExecute();
    });
  };
  Frame.AddAction("actSaveAs", "Save As", "Save As.",
                  ShowingFailure([this] { actSaveAsExecute(); }));
  Frame.AddAction("actPrint", "Print", "Print.", ShowingFailure([this] { actPrintExecute(); }));
  Frame.AddAction("actMail", "Send", "Send image via email.",
                  ShowingFailure([this] { actMailExecute(); }));
  Frame.AddAction("actPrintViewed", "Viewed", "Print Viewed.", printChoice(4));
  Frame.AddAction("actPrintAll", "All", "Print All.", printChoice(0));
  Frame.AddAction("actPrintFirstAndLast", "First and Last", "Print First and Last.",
                  printChoice(3));
  Frame.AddAction("actPrintPages", "Pages", "Print Pages.", printChoice(1));
  Frame.AddAction("actPrintCurrent", "Current Page", "Print Current Page.", printChoice(2));
  Frame.AddAction("actAltPrint", "Alternate Print", "",
                  ShowingFailure([this] { actAltPrintExecute(); }));

  // Built last because its items are actions added above.
  mnuPrintPopUp = new ui::TUiPopupMenu("mnuPrintPopUp", &Frame);
  for (const char* n : {"actPrintAll", "actPrintCurrent", "actPrintViewed", "actPrintFirstAndLast"})
    mnuPrintPopUp->AddItem(Frame.Action(n));
}

void TImageFrameOutput::AddToolButtons(TfraImage& Frame, TPlace Place) {
  ui::TUiToolBar& bar = *Frame.ToolBar;
  switch (Place) {
    case TPlace::ToolBarFirst: bar.AddButton(Frame.Action("actSaveAs"), "btnSaveAs"); break;
    case TPlace::ToolBarAfterScan: {
      bar.AddButton(Frame.Action("actPrint"), "btnPrint");
      // The right button on Print opens the print pop-up menu at the pointer.
      QToolButton* print = bar.Button("btnPrint");
      // Qt emits customContextMenuRequested only under this policy.
      print->setContextMenuPolicy(Qt::CustomContextMenu);
      ui::Connect(print, &QWidget::customContextMenuRequested, mnuPrintPopUp,
                  [this] { mnuPrintPopUp->Popup(QCursor::pos()); });
      bar.AddButton(Frame.Action("actAltPrint"), "btnAltPrint");
      // Starts hidden, and UpdateActions leaves it alone.
      bar.SetButtonVisible("btnAltPrint", false);
      break;
    }
    case TPlace::ToolBarAfterThumbs:
      bar.AddButton(Frame.Action("actMail"), "btnMailImage");
      // This button has no action in the frame, so UpdateActions sets its state through the tool
      // bar.
      bar.AddButton("btnMissingImg", "Report Missing Image", "Report I",
                    [this] { btnMissingImgClick(); });
      break;
    default: break;
  }
}

void TImageFrameOutput::AddMenuItems(TfraImage& Frame, TPlace Place, QMenu& Menu) {
  auto printMenu = [&Frame, &Menu] {
    QMenu* print = Menu.addMenu("Print");
    for (const char* n : {"actPrintAll", "actPrintViewed", "actPrintFirstAndLast"})
      print->addAction(Frame.Action(n));
  };
  if (Place == TPlace::PopUpBeforeCopy) {
    printMenu();
  } else if (Place == TPlace::FileAfterScan) {
    printMenu();
    Menu.addAction(Frame.Action("actMail"));
    // This entry copies only the action's text as it is now; a click is passed on to actSaveAs, so
    // Save As runs through one handler.
    QAction* saveAs = Menu.addAction(Frame.Action("actSaveAs")->text());
    saveAs->setObjectName("mnuSaveAs");
    ui::Connect(saveAs, &QAction::triggered, Frame.Action("actSaveAs"), &QAction::trigger);
  }
}

void TImageFrameOutput::UpdateActions(TfraImage& Frame) {
  const bool has = Frame.HasImage();
  auto enable = [&Frame](const char* Name, bool On) { Frame.Action(Name)->setEnabled(On); };
  UpdateStep([&] {
    // The missing-image report is for documents without a page on screen; a setting that
    // cannot be read keeps the button away.
    ui::TUiToolBar& bar = *Frame.ToolBar;
    bar.SetButtonVisible("btnMissingImg", false);
    bar.Button("btnMissingImg")->setEnabled(false);
    // The throw leaves the step with the button already hidden and disabled.
    if (!Frame.Client) throw Exception("no client");
    const bool missing = rtl::StrToBool(Frame.Client->GetSettings().Values("EnableMissingImage"));
    bar.SetButtonVisible("btnMissingImg", missing);
    // With the setting on and a page on screen the button is visible but greyed.
    bar.Button("btnMissingImg")->setEnabled(missing && !has);
  });
  UpdateStep([&] { enable("actMail", has && Frame.CanEmailImage); });
  UpdateStep([&] {
    enable("actPrint", has && Frame.CanPrintImage);
    for (const char* n : {"actPrintViewed", "actPrintAll", "actPrintFirstAndLast", "actPrintPages"})
      enable(n, has && Frame.CanPrintImage);
  });
  UpdateStep([&] { enable("actSaveAs", has && Frame.CanSaveImage); });
}

// Looks the name up in a table and runs the matching entry before returning, which is why the
// entries can hold Arguments by reference. An unknown name gives false; an exception from an entry
// reaches the caller.
bool TImageFrameOutput::OpenWindow(TfraImage& Frame, const std::string& Name,
                                   const std::vector<std::string>& Arguments) {
  const std::pair<const char*, std::function<void()>> windows[] = {
      {frame_window::Print, [this] { actPrintExecute(); }},
      {frame_window::AltPrint, [this] { actAltPrintExecute(); }},
      {frame_window::PrintFiles, [this, &Arguments] { PrintFileList(Arguments); }},
      {frame_window::PrintScanned,
       [this, &Arguments] {
         // With a file: that page, under its name, as a scan run prints each page it writes.
         if (!Arguments.empty()) {
           PrintImage->LoadPage(Arguments.front(), 0);
           print::Printer().SetTitle(Arguments.front());
         }
         PrintScannedPage();
         // Only a page loaded here is dropped; without arguments the page the print image already
         // held stays.
         if (!Arguments.empty()) PrintImage->Clear();
       }},
      {frame_window::SaveAs, [this] { actSaveAsExecute(); }},
      {frame_window::Send, [this] { actMailExecute(); }},
      {frame_window::RequestImage, [this] { btnMissingImgClick(); }},
  };
  for (const auto& [name, open] : windows) {
    if (Name != name) continue;
    open();
    return true;
  }
  return false;
}

}  // namespace corvinel
