#pragma once
// The image viewer control: a form holding the image frame (fraImage) above the thumbnail strip
// (uthThumbs). The host calls Display with an image id and a page mode; the frame fetches the
// document's pages into the page cache through a new client and shows the first one. The
// control reports nothing of the fetch to its host: the frame shows it.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/form/FormControl.h"
#include "platform/rtl/StringList.h"

class QWidget;

namespace corvinel {

class TSearchManagerClient;

namespace com {
struct TCoClassInfo;
}

class TfraImage;
class TVelmorThumbNails;

// Dispids of IVelmorTiffViewerEvents: the standard form events.
using enum ui::TFormEvent;

// The page mode of a Display call: "FIRST" 1, "FIRSTLAST" 2, "SELECT" 3 in any letter case,
// anything else (a leading blank, the empty text) 0, all pages.
uint8_t PageSelectionOf(const std::string& Pages);

// The coclass as the type library declares it.
com::TCoClassInfo VelmorTiffViewerCoClass();

// Adds the units of the viewer (stage Controls) to com::Units(): the control's class factory
// with the process-wide persisted values, and the page cache purge at unload. A second call
// does nothing. The library calls it before initializing the units.
void RegisterViewerUnit();

// Values kept for the process; nothing in the library reads them.
struct TPersistValues {
  rtl::TStringList Values;
  std::mutex Lock;
};
// Alive between the unit's initialization and finalization; null otherwise.
TPersistValues* GlobalPersistValues();

class TVelmorTiffViewer : public ui::TFormControl {
 public:
  TVelmorTiffViewer();
  ~TVelmorTiffViewer() override;

  // The form: embed it in the host's window (the control deletes it unless Qt already did);
  // null once the host has deleted it.
  QWidget* Widget() const;
  TfraImage* fraImage() const;
  TVelmorThumbNails* uthThumbs() const;
  // The client of the last Display (owned by the control), or null.
  TSearchManagerClient* Client() const { return client_.get(); }

  // Fetches the pages of ImageID in the mode Pages and shows the first one. Throws the
  // conversion error of a settings value that is no Boolean (the pages fetched stay cached),
  // or Exception when called again while the frame is still fetching.
  void Display(int32_t ImageID, const std::string& Pages, const std::string& County,
               const std::string& LinkURI, const std::string& HomeURI, const std::string& UserId,
               const std::string& UserName, const std::string& OrderId,
               const std::string& CompanyName);
  void AboutBox();

 protected:
  const com::TDispatchTable& Table() const override;

 private:
  struct TForm;
  friend struct TForm;
  TForm& Form() const;  // throws when the host has already deleted the window

  std::unique_ptr<TSearchManagerClient> client_;
  std::unique_ptr<TForm> form_;
};

}  // namespace corvinel
