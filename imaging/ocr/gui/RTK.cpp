/*
 * Keeps one toolkit for the whole process: its folder, library handle, client and table of entry
 * points. FindOCREngine takes the folder from the registry, and LoadOCREngine uses it to open the
 * library, bind the entries, initialise the toolkit and create the client, in that order.
 * UnloadOCREngine undoes this from whatever point was reached. The table and client from RTK and
 * RTKClient are usable just between a successful load and the next unload.
 */
#include "imaging/ocr/gui/RTK.h"

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>

#include "platform/rtl/Exception.h"
#include "platform/system/System.h"

namespace corvinel {
namespace {

struct TToolkitState {
  std::string Folder;
  void* Library = nullptr;
  ocr::TRtkHandle Client = 0;
  TRTKEntries Entries;

  // A toolkit still loaded when the process exits is shut down here.
  ~TToolkitState() {
    UnloadOCREngine();
    Folder.clear();
  }
};

TToolkitState& State() {
  static TToolkitState state;
  return state;
}

// A path made up of delimiters alone comes back empty, which FindOCREngine treats as no folder.
std::string WithoutTrailingDelimiter(std::string path) {
  while (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  return path;
}

std::filesystem::path MapOrEmpty(const std::string& windowsPath) {
  try {
    return sys::MapWindowsPath(windowsPath);
  } catch (const std::exception&) {
    return {};  // a folder that cannot be under the root holds no toolkit
  }
}

std::string Hex4(ocr::TRtkStatus status) {
  char text[8];
  // Cutting the status to 16 bits keeps a negative one to four digits: -1 prints as FFFF and 5 as
  // 0005.
  std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(static_cast<uint16_t>(status)));
  return text;
}

// F comes from the field, so the cast takes on that field's function type. Nothing compares it
// with the library's real signature.
template <typename F>
void Bind(F& entry, void* library, const char* name) {
  entry = reinterpret_cast<F>(GetOCRFunction(library, name));
}

}  // namespace

// While the library is loaded the folder stays as it is. Otherwise the registry is read again on
// every call, so a changed path is noticed at the next run.
bool FindOCREngine() {
  TToolkitState& s = State();
  if (s.Library) return true;
  s.Folder.clear();
  try {
    sys::TRegistry registry(sys::TRootKey::LocalMachine);
    if (registry.OpenKeyReadOnly("\\Software\\Velmor\\OCR")) {
      if (registry.ValueExists("Path"))
        s.Folder = WithoutTrailingDelimiter(registry.ReadString("Path"));
      registry.CloseKey();
    }
  } catch (const std::exception&) {
    s.Folder.clear();  // an unreadable value counts as a missing one
  }
  if (s.Folder.empty()) return false;
  std::filesystem::path folder = MapOrEmpty(s.Folder);
  std::error_code error;
  return !folder.empty() && std::filesystem::is_regular_file(folder / kOCRToolkitFile, error);
}

void* GetOCRFunction(void* Library, const char* Name) {
  void* entry = dlsym(Library, Name);
  if (!entry) throw Exception(std::string("Could not load function ") + Name);
  return entry;
}

bool LoadOCREngine() {
  TToolkitState& s = State();
  if (s.Library) return true;
  if (!FindOCREngine()) return false;
  std::filesystem::path file = MapOrEmpty(s.Folder) / kOCRToolkitFile;
  // RTLD_NOW makes unresolved functions fail here instead of in the middle of a page, and
  // RTLD_LOCAL keeps the library's symbols out of later lookups by other libraries.
  s.Library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!s.Library) return false;
  try {
    // Every listed name has to exist before the toolkit is started, whether or not it gets a field
    // below.
    for (const char* name : ocr::kRtkEntryPoints) GetOCRFunction(s.Library, name);
    TRTKEntries& e = s.Entries;
    Bind(e.RTKInit, s.Library, "RTKInit");
    Bind(e.RTKClientCreate, s.Library, "RTKClientCreate");
    Bind(e.RTKClientDestroy, s.Library, "RTKClientDestroy");
    Bind(e.RTKClientDictUserSet, s.Library, "RTKClientDictUserSet");
    Bind(e.RTKClientPageTotalGet, s.Library, "RTKClientPageTotalGet");
    Bind(e.RTKClientPageInsert, s.Library, "RTKClientPageInsert");
    Bind(e.RTKClientPageNLock, s.Library, "RTKClientPageNLock");
    Bind(e.RTKClientPageNUnlock, s.Library, "RTKClientPageNUnlock");
    Bind(e.RTKClientPageDelete, s.Library, "RTKClientPageDelete");
    Bind(e.RTKPageImageGet, s.Library, "RTKPageImageGet");
    Bind(e.RTKImageFileRead, s.Library, "RTKImageFileRead");
    Bind(e.RTKPageBWImageConvert, s.Library, "RTKPageBWImageConvert");
    Bind(e.RTKPageBWImageConvertCancel, s.Library, "RTKPageBWImageConvertCancel");
    Bind(e.RTKPageInfoExportInit, s.Library, "RTKPageInfoExportInit");
    Bind(e.RTKPageLocate, s.Library, "RTKPageLocate");
    Bind(e.RTKPageLocateCancel, s.Library, "RTKPageLocateCancel");
    Bind(e.RTKPageProgressGet, s.Library, "RTKPageProgressGet");
    Bind(e.RTKClientRecognizeMethodSet, s.Library, "RTKClientRecognizeMethodSet");
    Bind(e.RTKClientIllegibleSet, s.Library, "RTKClientIllegibleSet");
    Bind(e.RTKPageRecognize, s.Library, "RTKPageRecognize");
    Bind(e.RTKPageRecognizeCancel, s.Library, "RTKPageRecognizeCancel");
    Bind(e.RTKPageREPageGet, s.Library, "RTKPageREPageGet");

    std::string temp = WithoutTrailingDelimiter(sys::TempFolder().string());
    std::string folder = MapOrEmpty(s.Folder).string();
    if (ocr::TRtkStatus status = e.RTKInit(folder.c_str(), temp.c_str()); status != 0)
      throw Exception("Could not initialize OCR: 0x" + Hex4(status));
    ocr::TRtkHandle client = 0;
    if (ocr::TRtkStatus status = e.RTKClientCreate(&client); status != 0)
      throw Exception("Could not create OCR client: 0x" + Hex4(status));
    // Stored after success alone, so a failed creation leaves 0 and UnloadOCREngine has no client
    // to destroy.
    s.Client = client;
    std::filesystem::path dictionary = MapOrEmpty(s.Folder + "\\OCR Dictionary.txt");
    std::error_code error;
    // The dictionary is optional: a missing file is skipped, but one the toolkit refuses ends the
    // start-up.
    if (!dictionary.empty() && std::filesystem::exists(dictionary, error)) {
      if (ocr::TRtkStatus status = e.RTKClientDictUserSet(s.Client, dictionary.c_str());
          status != 0)
        throw Exception("Could not load user dictionary: 0x" + Hex4(status) + " " + s.Folder +
                        "\\User.dic");
    }
  } catch (...) {
    UnloadOCREngine();
    throw;
  }
  return true;
}

// The client goes first because its destroy function lives in the library. Clearing the fields
// makes a second call harmless and leaves no pointers into closed code. The folder is kept.
void UnloadOCREngine() {
  TToolkitState& s = State();
  if (s.Client && s.Entries.RTKClientDestroy) s.Entries.RTKClientDestroy(s.Client);
  s.Client = 0;
  if (s.Library) dlclose(s.Library);
  s.Library = nullptr;
  s.Entries = TRTKEntries{};
}

// Refers to the live table, so a reference held across an unload sees null entries.
const TRTKEntries& RTK() { return State().Entries; }
ocr::TRtkHandle RTKClient() { return State().Client; }
const std::string& OCREngineFolder() { return State().Folder; }

}  // namespace corvinel
