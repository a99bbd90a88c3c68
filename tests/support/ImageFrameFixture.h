#pragma once
// What the tests of the image frame and of its output share: frames on page files of a known
// look, in a fresh root folder with the scripted UI, with the extensions a test gives them.
#include <gtest/gtest.h>

#include <QLabel>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "client/SearchManagerClient.h"
#include "core/Criteria.h"
#include "imaging/frame/ImageFrame.h"
#include "platform/image/TiffFile.h"
#include "platform/image/gui/QtBitmap.h"
#include "platform/system/System.h"
#include "platform/ui/QtText.h"
#include "platform/ui/UiServices.h"
#include "tests/support/ScriptedGuiResponder.h"
#include "tests/support/TempFolder.h"

namespace corvinel::testing {

namespace fs = std::filesystem;

// The usage events a frame sends, kept instead of posted.
class TRecordingClient : public TSearchManagerClient {
 public:
  struct TLogged {
    std::string Action, Description, Extra, Start, Finish;
  };
  std::vector<std::vector<TLogged>> Lists;  // one per LogEvents call
  void LogEvents(const TDataObjectList& List) override {
    std::vector<TLogged> list;
    for (int i = 0; i < List.Count(); ++i) {
      auto* e = static_cast<TEvent*>(List.Items(i));
      list.push_back(
          {e->Action(), e->Description(), e->Extra(), e->sStartTime(), e->sFinishTime()});
    }
    Lists.push_back(std::move(list));
  }
  std::vector<std::string> Descriptions() const {
    std::vector<std::string> all;
    for (const auto& list : Lists)
      for (const auto& e : list) all.push_back(e.Description);
    return all;
  }
};

// A white 850 x 1100 page (8.5 x 11 inches at 100 dpi) with a black block whose top edge
// tells the pages apart: page k has it at row 100 * k.
inline QImage MarkedPage(int k, int width = 850, int height = 1100) {
  QImage page(width, height, QImage::Format_Mono);
  page.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
  page.fill(0);
  for (int y = 100 * k; y < 100 * k + 100 && y < height; ++y)
    for (int x = 0; x < width / 2; ++x) page.setPixel(x, y, 1);
  return page;
}

inline std::string WritePages(const fs::path& file, const std::vector<int>& marks) {
  image::TTiffFile tiff(file);
  image::TTiffPageOptions options;
  options.Compression = image::TTiffCompression::Group4;
  for (int k : marks) tiff.AppendPage(image::FromQImage(MarkedPage(k)), options);
  return file.string();
}

// A frame of 700 x 900 (with the extensions Extensions gives) whose client records the usage
// events, in a fresh root folder.
class FrameTest : public ::testing::Test {
 protected:
  virtual TImageFrameExtensions Extensions() { return {}; }
  void SetUp() override {
    scoped_ = std::make_unique<ui::TScopedUi>(Ui);
    Client.Settings.SetText("EnableMissingImage=TRUE\r\n");
    Client.County = "Velmor";
    Frame = std::make_unique<TfraImage>(nullptr, Extensions());
    Frame->resize(700, 900);
    Frame->show();
    Frame->Client = &Client;
    Frame->CanSaveImage = Frame->CanPrintImage = Frame->CanEmailImage = true;
    Frame->ImageID = 1234;
  }
  void TearDown() override {
    Frame.reset();
    scoped_.reset();
  }
  // Three single-page files (marks 1, 2, 3), the frame showing page Current.
  void ShowThreePages(int Current = 0) {
    Frame->PageFiles.clear();
    for (int k = 1; k <= 3; ++k)
      Frame->PageFiles.push_back(WritePages(Root / ("D0001234.00" + std::to_string(k)), {k}));
    Frame->CurrentPage = Current;
    Frame->DisplayPage();
  }
  std::vector<std::string> Said() const {
    std::vector<std::string> said;
    for (const std::string& t : Ui.Texts())
      if (!t.empty()) said.push_back(t);
    return said;
  }

  TTempRoot Root;
  TScriptedGuiResponder Ui;
  std::unique_ptr<ui::TScopedUi> scoped_;
  TRecordingClient Client;
  std::unique_ptr<TfraImage> Frame;
};

// A bilevel page of the given size with a black bar whose height tells the pages apart.
inline QImage BarPage(int width, int height, int mark) {
  QImage page(width, height, QImage::Format_Mono);
  page.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
  page.fill(0);
  for (int y = 0; y < mark; ++y)
    for (int x = 0; x < width / 2; ++x) page.setPixel(x, y, 1);
  return page;
}

// A frame of 700 x 900 on its own (with the extensions Extensions gives), every switch on, in a
// fresh root folder; page files of BarPage pages.
class ImageFrameTest : public ::testing::Test {
 protected:
  virtual TImageFrameExtensions Extensions() { return {}; }
  void SetUp() override {
    scoped_ = std::make_unique<ui::TScopedUi>(ui_);
    client_.Settings.SetText("EnableMissingImage=TRUE\r\n");
    frame_ = std::make_unique<TfraImage>(nullptr, Extensions());
    frame_->resize(700, 900);
    frame_->show();
    frame_->Client = &client_;
    frame_->CanSaveImage = frame_->CanPrintImage = frame_->CanEmailImage = true;
    frame_->CanShowThumbs = true;
  }
  void TearDown() override {
    frame_.reset();
    scoped_.reset();
  }
  std::string File(const std::string& name, int mark, int pages = 1) {
    const fs::path file = root_ / name;
    image::TTiffFile tiff(file);
    for (int p = 0; p < pages; ++p)
      tiff.AppendPage(image::FromQImage(BarPage(200, 300, mark + p)), {});
    return file.string();
  }
  bool Enabled(const char* action) { return frame_->Action(action)->isEnabled(); }
  std::string Message() { return ui::FromQString(frame_->lblMessage->text()); }
  std::string PageLabel() { return ui::FromQString(frame_->lblPage->text()); }

  TTempRoot root_{"corvinel-frame"};
  TScriptedGuiResponder ui_;
  std::unique_ptr<ui::TScopedUi> scoped_;
  TSearchManagerClient client_;
  std::unique_ptr<TfraImage> frame_;
};

}  // namespace corvinel::testing
