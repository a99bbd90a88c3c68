#pragma once
// The seam of the image frame: what a library above the frame adds to it without the frame
// knowing that library. An extension adds actions with their tool-bar buttons and menu items,
// keeps their state, paints over the page, takes mouse input on the page before the frame, and
// opens the windows the frame asks for by name.
//
// Extensions are handed to the frame's constructor (the frame builds its tool bar and menus once,
// with every item in its place); the frame owns them and calls them in the order given.
#include <Qt>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QMenu;
class QPainter;

namespace corvinel {

class TfraImage;

// The windows (and jobs) the frame's entry points ask for; an extension opens those it knows.
namespace frame_window {
inline constexpr const char* Print = "Print";                // Print with the options window
inline constexpr const char* AltPrint = "AltPrint";          // Alternate Print
inline constexpr const char* PrintFiles = "PrintFiles";      // the argument files as one job
inline constexpr const char* PrintScanned = "PrintScanned";  // the print image (or argument file)
inline constexpr const char* SaveAs = "SaveAs";              // the shown page under a new name
inline constexpr const char* Send = "Send";                  // the pages to the mail program
inline constexpr const char* RequestImage = "RequestImage";  // Report Missing Image
inline constexpr const char* Scan = "Scan";                  // the scan window on the frame's pages
inline constexpr const char* Redaction = "Redaction";  // the redaction window on the page shown
}  // namespace frame_window

class TImageFrameExtension {
 public:
  // Where the frame lets an extension add items among its own.
  enum class TPlace : uint8_t {
    ToolBarFirst,        // the start of the tool bar, before Scan
    ToolBarAfterScan,    // after Scan, before the zoom buttons
    ToolBarAfterThumbs,  // after Show Thumbnails, before Save
    PopUpBeforeCopy,     // the page's pop-up menu, before Copy
    FileAfterScan,       // the main menu's File, after Scan
  };

  virtual ~TImageFrameExtension() = default;

  // The frame is being built: the extension adds its actions (TfraImage::AddAction), then its
  // buttons (TfraImage::ToolBar) and menu items at each place in turn.
  virtual void AddActions(TfraImage& Frame) {}
  virtual void AddToolButtons(TfraImage& Frame, TPlace Place) {}
  virtual void AddMenuItems(TfraImage& Frame, TPlace Place, QMenu& Menu) {}
  // The frame has set the state of its own actions (TfraImage::UpdateActions).
  virtual void UpdateActions(TfraImage& Frame) {}
  // Paints over the page, after the frame's selection (the image control's client pixels).
  virtual void PaintPage(TfraImage& Frame, QPainter& Canvas) {}
  // The mouse on the page, in the image control's client pixels. True: handled; neither the
  // frame nor the image control sees the event.
  virtual bool MouseDown(TfraImage& Frame, Qt::MouseButton Button, int32_t X, int32_t Y) {
    return false;
  }
  virtual bool MouseMove(TfraImage& Frame, int32_t X, int32_t Y) { return false; }
  virtual bool MouseUp(TfraImage& Frame, Qt::MouseButton Button, int32_t X, int32_t Y) {
    return false;
  }
  // Opens the window Name (frame_window) with Arguments; false when it is not this extension's.
  virtual bool OpenWindow(TfraImage& Frame, const std::string& Name,
                          const std::vector<std::string>& Arguments) {
    return false;
  }
};

using TImageFrameExtensions = std::vector<std::unique_ptr<TImageFrameExtension>>;

// A user action that shows its failure instead of letting it leave the event loop.
std::function<void()> ShowingFailure(std::function<void()> Work);
// Runs one step of an action update: a step that fails (no client, a setting that is no
// Boolean) must not leave the actions of the later steps in their old state.
void UpdateStep(const std::function<void()>& Work);

}  // namespace corvinel
