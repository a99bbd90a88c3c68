#pragma once
// The image frame's output, plugged into the frame through its extension seam: Print with its
// ranges and options window, Alternate Print, the standard print dialog for multi-page files,
// one-job printing of page files, Save As, Send (the pages merged into one TIFF for the mail
// program) and Report Missing Image. It adds their actions, tool-bar buttons (with the print
// pop-up menu on the right button of Print) and menu items, and keeps their state.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imaging/frame/ImageFrameExtension.h"

namespace corvinel {

class TPrintImage;
class TfrmPrintOptionsImaging;
namespace ui {
class TUiPopupMenu;
}

class TImageFrameOutput : public TImageFrameExtension {
 public:
  TImageFrameOutput();
  ~TImageFrameOutput() override;

  // The frame's print image (TfraImage::PrintImage points to it).
  std::unique_ptr<TPrintImage> PrintImage;
  // Range preset of the next Print: 0 all, 1 pages, 2 current, 3 first and last, 4 viewed.
  int32_t PrintChoice = 0;
  TfrmPrintOptionsImaging* PrintOptionsDialog = nullptr;  // only while a print runs
  std::string UseAltPrinter, AltPrinterName, AltPrinterLabel;
  std::string MailFileName;
  std::function<void(TfraImage& Sender)> OnPrint;
  // The right button on Print pops it up.
  ui::TUiPopupMenu* mnuPrintPopUp = nullptr;

  // The work behind the frame's output entry points (ImageFramePrint.cpp, ImageFrameMail.cpp).
  void actPrintExecute();
  void actAltPrintExecute();
  void PrintFileList(const std::vector<std::string>& Files);
  // False when the print image holds no page (nothing printed).
  bool PrintPlaced();
  void PrintVisibleArea();
  void PrintWithDialog();
  void PrintScannedPage();
  void LogPrintEvent(int32_t Page);
  void actSaveAsExecute();
  void actMailExecute();
  void btnMissingImgClick();

  // TImageFrameExtension
  void AddActions(TfraImage& Frame) override;
  void AddToolButtons(TfraImage& Frame, TPlace Place) override;
  void AddMenuItems(TfraImage& Frame, TPlace Place, QMenu& Menu) override;
  void UpdateActions(TfraImage& Frame) override;
  bool OpenWindow(TfraImage& Frame, const std::string& Name,
                  const std::vector<std::string>& Arguments) override;

 private:
  TfraImage& Frame() const;
  void PrintRange(bool Alternate);
  void LogImageEvent(const std::string& Action, const std::string& Extra, int32_t Page,
                     double Start, double Finish, int Times = 1);

  TfraImage* frame_ = nullptr;  // the frame that owns this extension
  bool printing_ = false;       // a print of this frame is running
  double printStart_ = 0;       // when the page (or range) being printed started
};

// The extensions of a frame with output: give them to the frame's constructor.
TImageFrameExtensions OutputExtensions();

}  // namespace corvinel
