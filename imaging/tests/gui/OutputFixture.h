#pragma once
// What the output tests share: a frame on page files of a known look, a client that records the
// usage events it is asked to send, the PDF spool, and the answer of the print options dialog.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "client/SearchManagerClient.h"
#include "core/Criteria.h"
#include "imaging/ImageFrame.h"
#include "imaging/PrintOptionsWindow.h"
#include "platform/image/TiffFile.h"
#include "platform/image/gui/DocumentImage.h"
#include "platform/image/gui/QtBitmap.h"
#include "platform/system/System.h"
#include "platform/ui/QtText.h"
#include "platform/ui/UiServices.h"
#include "tests/support/PrintSpool.h"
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
      list.push_back({e->Action(), e->Description(), e->Extra(), e->sStartTime(), e->sFinishTime()});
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

class OutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sys::SetRoot(Root.Path());
    scoped_ = std::make_unique<ui::TScopedUi>(Ui);
    Spool = std::make_unique<TPrintSpool>();
    Client.Settings.SetText("EnableMissingImage=TRUE\r\n");
    Client.County = "Velmor";
    Frame = std::make_unique<TfraImage>();
    Frame->resize(700, 900);
    Frame->show();
    Frame->Client = &Client;
    Frame->CanSaveImage = Frame->CanPrintImage = Frame->CanEmailImage = true;
    Frame->ImageID = 1234;
  }
  void TearDown() override {
    Frame.reset();
    Spool.reset();
    scoped_.reset();
    sys::SetRoot({});
  }
  // Three single-page files (marks 1, 2, 3), the frame showing page Current.
  void ShowThreePages(int Current = 0) {
    Frame->PageFiles.clear();
    for (int k = 1; k <= 3; ++k)
      Frame->PageFiles.push_back(WritePages(Root / ("D0001234.00" + std::to_string(k)), {k}));
    Frame->CurrentPage = Current;
    Frame->DisplayPage();
  }
  // Answers the print options dialog: Setup picks the choices, then OK is pressed.
  void AnswerOptions(std::function<void(TfrmPrintOptionsImaging&)> Setup) {
    Ui.AnswerModal("frmPrintOptionsImaging", [Setup](QDialog& d) {
      auto& dialog = dynamic_cast<TfrmPrintOptionsImaging&>(d);
      if (Setup) Setup(dialog);
      dialog.butOKClick();
      return dialog.result() == ui::mrOK ? int(ui::mrOK) : int(ui::mrCancel);
    });
  }
  std::vector<std::string> Said() const {
    std::vector<std::string> said;
    for (const std::string& t : Ui.Texts())
      if (!t.empty()) said.push_back(t);
    return said;
  }

  TTempFolder Root;
  TScriptedGuiResponder Ui;
  std::unique_ptr<ui::TScopedUi> scoped_;
  std::unique_ptr<TPrintSpool> Spool;
  TRecordingClient Client;
  std::unique_ptr<TfraImage> Frame;
};

}  // namespace corvinel::testing
