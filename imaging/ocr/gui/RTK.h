#pragma once
// Finding, loading, binding, starting and unloading the OCR toolkit. The toolkit's folder comes
// from the registry; the library is loaded for one page and unloaded after it.
#include <string>

#include "platform/ocr/Rtk.h"

namespace corvinel {

// The file name the toolkit has on this platform.
inline constexpr const char* kOCRToolkitFile = "librtk.so";

// The entry points the system calls, valid while the toolkit is loaded.
struct TRTKEntries {
  ocr::TRTKInit RTKInit = nullptr;
  ocr::TRTKClientCreate RTKClientCreate = nullptr;
  ocr::TRTKClientDestroy RTKClientDestroy = nullptr;
  ocr::TRTKClientDictUserSet RTKClientDictUserSet = nullptr;
  ocr::TRTKClientPageTotalGet RTKClientPageTotalGet = nullptr;
  ocr::TRTKClientPageInsert RTKClientPageInsert = nullptr;
  ocr::TRTKClientPageNLock RTKClientPageNLock = nullptr;
  ocr::TRTKClientPageNUnlock RTKClientPageNUnlock = nullptr;
  ocr::TRTKClientPageDelete RTKClientPageDelete = nullptr;
  ocr::TRTKPageImageGet RTKPageImageGet = nullptr;
  ocr::TRTKImageFileRead RTKImageFileRead = nullptr;
  ocr::TRTKPageStage RTKPageBWImageConvert = nullptr;
  ocr::TRTKPageStage RTKPageBWImageConvertCancel = nullptr;
  ocr::TRTKPageInfoExportInit RTKPageInfoExportInit = nullptr;
  ocr::TRTKPageStage RTKPageLocate = nullptr;
  ocr::TRTKPageStage RTKPageLocateCancel = nullptr;
  ocr::TRTKPageProgressGet RTKPageProgressGet = nullptr;
  ocr::TRTKClientValueSet RTKClientRecognizeMethodSet = nullptr;
  ocr::TRTKClientValueSet RTKClientIllegibleSet = nullptr;
  ocr::TRTKPageStage RTKPageRecognize = nullptr;
  ocr::TRTKPageStage RTKPageRecognizeCancel = nullptr;
  ocr::TRTKPageREPageGet RTKPageREPageGet = nullptr;
};

// True when the library is loaded, or when the registry names a folder that holds it.
bool FindOCREngine();
// The entry point `Name` of `Library`; Exception("Could not load function " + Name) when missing.
void* GetOCRFunction(void* Library, const char* Name);
// Loads, binds and starts the toolkit; false when it cannot be found or loaded. A start-up that
// fails throws, and the toolkit is unloaded at once, never used half started.
bool LoadOCREngine();
void UnloadOCREngine();

const TRTKEntries& RTK();
ocr::TRtkHandle RTKClient();
// The toolkit's folder as the registry gives it (Windows text), "" when not found.
const std::string& OCREngineFolder();

}  // namespace corvinel
