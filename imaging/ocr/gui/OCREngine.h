#pragma once
// Recognises one image file through the OCR toolkit and turns the toolkit's result into an OCR
// page. The toolkit is loaded, started, used for the one page and unloaded again on every run.
#include <cstdint>
#include <functional>
#include <string>

#include "imaging/ocr/FormRecognition.h"
#include "platform/ocr/Rtk.h"

namespace corvinel {

class TOCREngine;
using TOCRProgressEvent = std::function<void(TOCREngine* Sender, int32_t Percent, bool& Cancel)>;

class TOCREngine {
 public:
  // Exception("RTK.dll missing") when the toolkit cannot be found.
  TOCREngine();

  TOCRProgressEvent OnProgress;
  // Show the progress window during a run, and report errors in a message box instead of
  // raising them.
  bool ShowProgressWindow = false;

  static bool EngineAvailable();
  // Recognises page PageNumber (from 1) of the file.
  bool OCRFile(const std::string& FileName, TOCRFormPage& Page, int32_t PageNumber = 1);
  // The toolkit's result structure of page H as regions, lines, words and characters.
  void ConvertPage(ocr::TRtkHandle H, TOCRPage& Page);

 private:
  bool Progress(int Percent);
  class TfrmProgCancel* window_ = nullptr;
};

// The page of the toolkit's result structure at `Result` read into Page (no toolkit needed).
void ConvertRTKPage(const uint8_t* Result, TOCRPage& Page);

}  // namespace corvinel
