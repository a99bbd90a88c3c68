#include "imaging/scanwindow/ScanWindowExtension.h"

#include "imaging/frame/ImageFrame.h"
#include "imaging/scanwindow/ScanWindow.h"

namespace corvinel {

bool TScanWindowExtension::OpenWindow(TfraImage& Frame, const std::string& Name,
                                      const std::vector<std::string>& Arguments) {
  if (Name != frame_window::Scan) return false;
  TfrmScan window(Frame.window());
  // The window's frame works on this frame's pages: it starts from them and they come back,
  // as the window left them, when it closes (also after a failure).
  TfraImage& pages = *window.fraImage;
  pages.PageFiles = Frame.PageFiles;
  pages.CurrentPage = Frame.CurrentPage;
  pages.MultiPage = Frame.MultiPage;
  window.IniFileName = Frame.IniFileName;
  struct THandBack {
    TfraImage& From;
    TfraImage& To;
    ~THandBack() {
      To.PageFiles = From.PageFiles;
      To.MultiPage = From.MultiPage;
    }
  } handBack{pages, Frame};
  window.Execute(Arguments.size() > 0 ? Arguments[0] : Frame.ScanFileName,
                 Arguments.size() > 1 ? Arguments[1] : "Scan Images");
  return true;
}

}  // namespace corvinel
