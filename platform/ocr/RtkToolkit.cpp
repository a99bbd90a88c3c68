// The OCR toolkit over Tesseract: the entry points the system calls do real work; the others
// answer as a toolkit without that feature. Tesseract recognises a page in one call, so each
// stage runs on a worker thread and every slice call reports "call again" until it is done.
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include "platform/image/TiffFile.h"
#include "platform/ocr/Rtk.h"
#include "platform/text/Text.h"

#define RTK_EXPORT extern "C" __attribute__((visibility("default")))

namespace corvinel::ocr {
namespace {

// Tesseract reads its parameters with the C library's number functions, which follow
// LC_NUMERIC: the calling thread uses the "C" numeric locale while inside it.
class TCNumericLocale {
 public:
  TCNumericLocale()
      : Locale_(newlocale(LC_NUMERIC_MASK, "C", duplocale(uselocale(nullptr)))),
        Previous_(Locale_ ? uselocale(Locale_) : nullptr) {}
  ~TCNumericLocale() {
    if (!Locale_) return;
    uselocale(Previous_);
    freelocale(Locale_);
  }
  TCNumericLocale(const TCNumericLocale&) = delete;
  TCNumericLocale& operator=(const TCNumericLocale&) = delete;

 private:
  locale_t Locale_;
  locale_t Previous_;
};

// Tesseract's OpenMP runtime (loaded with it) runs no parallel team on the calling thread.
void OneThreadForTesseract() {
  using TSetLevels = void (*)(int);
  static const TSetLevels setLevels = [] {
    void* runtime = dlopen("libgomp.so.1", RTLD_NOW | RTLD_NOLOAD);
    return runtime ? reinterpret_cast<TSetLevels>(dlsym(runtime, "omp_set_max_active_levels"))
                   : nullptr;
  }();
  if (setLevels) setLevels(0);
}

enum class TPageState { Empty, Read, Converted, Located, Recognized };

struct TPixDeleter {
  void operator()(Pix* pix) const { pixDestroy(&pix); }
};
using TPixPtr = std::unique_ptr<Pix, TPixDeleter>;
// Pages are shared with the stages that read them; Leptonica's own reference count is not
// thread-safe, so a page is never cloned, only shared.
using TPixShared = std::shared_ptr<Pix>;
TPixShared Share(Pix* pix) { return pix ? TPixShared(pix, TPixDeleter{}) : TPixShared(); }

// A Tesseract engine and the turn its stages take: one stage at a time runs on it, and a stage
// left running after a cancel holds it until it ends.
struct TEngine {
  std::mutex Turn;
  tesseract::TessBaseAPI Api;
};
using TEnginePtr = std::shared_ptr<TEngine>;

// What a stage shares with its worker thread. The worker writes its outputs before it marks the
// stage finished; they are read only after that, under Mutex.
struct TStageState {
  std::mutex Mutex;
  std::condition_variable Done;
  bool Finished = false;
  TRtkStatus Result = kRtkOk;
  std::atomic<int> Progress{0};
  std::atomic<bool> Cancel{false};
  TPixShared BlackWhite;
  TPixShared Straight;
  double Skew = 0;
  std::vector<uint8_t> Recognised;
  bool Left = false;  // the worker is done with everything but its thread's end; under TWorkers
};

// Releases, when its thread has ended, the worker's own reference to the toolkit library: the
// loader keeps a library while destructors of its thread-local objects are pending, so the
// library cannot be unloaded under the code that lets it go.
struct TLibraryRef {
  void* Handle = nullptr;
  ~TLibraryRef() {
    if (Handle) dlclose(Handle);
  }
};
thread_local TLibraryRef tLibrary;

void* OwnLibrary() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&OwnLibrary), &info) || !info.dli_fname) return nullptr;
  return dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
}

// Workers still running, those of cancelled stages included. Each keeps the toolkit loaded
// while it runs, and the process's exit waits for them. A worker whose stage was given up (a
// cancel, its page gone) is kept here until it has ended: a new stage waits for it rather than
// run beside it, so that each cancel and retry does not add a page's layout and a core.
class TWorkers {
 public:
  ~TWorkers() {
    std::unique_lock lock(Mutex_);
    Ended_.wait(lock, [this] { return Live_ == 0; });
    // Each has left; one of them may be the thread that unloads the toolkit here.
    for (TAbandoned& a : Abandoned_) a.Thread.detach();
  }
  void* Enter() {
    {
      std::lock_guard lock(Mutex_);
      ++Live_;
    }
    return OwnLibrary();
  }
  void Leave(TStageState& state) {
    std::lock_guard lock(Mutex_);
    state.Left = true;
    --Live_;
    Ended_.notify_all();
  }
  void Abandon(std::thread thread, std::shared_ptr<TStageState> state) {
    std::lock_guard lock(Mutex_);
    Abandoned_.push_back({std::move(thread), std::move(state)});
  }
  // Waits up to `wait` for the workers given up to end and joins those that have; true while
  // one still works.
  bool Busy(std::chrono::milliseconds wait) {
    std::vector<std::thread> ended;
    bool busy = false;
    {
      std::unique_lock lock(Mutex_);
      Ended_.wait_for(lock, wait, [this] {
        return std::all_of(Abandoned_.begin(), Abandoned_.end(),
                           [](const TAbandoned& a) { return a.State->Left; });
      });
      for (auto it = Abandoned_.begin(); it != Abandoned_.end();) {
        if (it->State->Left) {
          ended.push_back(std::move(it->Thread));
          it = Abandoned_.erase(it);
        } else {
          ++it;
        }
      }
      busy = !Abandoned_.empty();
    }
    // Joined, not only left: by now each has let go of its hold on the toolkit too.
    for (std::thread& t : ended) t.join();
    return busy;
  }

 private:
  struct TAbandoned {
    std::thread Thread;
    std::shared_ptr<TStageState> State;
  };
  std::mutex Mutex_;
  std::condition_variable Ended_;
  int Live_ = 0;
  std::vector<TAbandoned> Abandoned_;
};

TWorkers& Workers() {
  static TWorkers workers;
  return workers;
}

using TWork = std::function<TRtkStatus(TStageState&, tesseract::TessBaseAPI&)>;

// The worker's thread: it takes its engine's turn, runs the stage, marks it finished and lets go
// of what it holds before it counts as ended (an engine whose client has gone ends here).
void RunStage(const std::shared_ptr<TStageState>& state, TEnginePtr engine, TWork work,
              void* library) {
  tLibrary.Handle = library;
  TRtkStatus result = kRtkCancelled;
  {
    std::lock_guard turn(engine->Turn);
    if (!state->Cancel) {
      try {
        TCNumericLocale locale;
        // Tesseract's parallel loops spin while they wait: on a busy machine a page took forty
        // times as long. One page is recognised on this one thread.
        OneThreadForTesseract();
        result = work(*state, engine->Api);
      } catch (...) {
        result = kRtkEngineError;
      }
    }
  }
  {
    std::lock_guard lock(state->Mutex);
    state->Result = result;
    state->Finished = true;
    state->Done.notify_all();
  }
  work = nullptr;
  engine.reset();
  Workers().Leave(*state);
}

// One stage run on a worker thread. A stage that is cancelled or whose page goes is left to
// end by itself: its worker owns what it reads, its engine and a hold on the toolkit, and its
// result is dropped; the next stage to start waits for it.
struct TStage {
  TPageState From = TPageState::Empty;
  std::shared_ptr<TStageState> State{new TStageState};
  std::thread Worker;

  TStage(TPageState from, TEnginePtr engine, TWork work) : From(from) {
    void* library = Workers().Enter();
    try {
      Worker = std::thread(RunStage, State, std::move(engine), std::move(work), library);
    } catch (...) {
      if (library) dlclose(library);
      Workers().Leave(*State);
      throw;
    }
  }
  ~TStage() {
    State->Cancel = true;
    if (Worker.joinable()) Workers().Abandon(std::move(Worker), State);
  }
  TStage(const TStage&) = delete;
  TStage& operator=(const TStage&) = delete;
};

struct TPage {
  TRtkHandle Handle = 0;
  TRtkHandle Image = 0;
  bool Locked = false;
  bool Reading = false;  // its file is being decoded, outside the toolkit's lock
  TPageState State = TPageState::Empty;
  TPixShared Pix;
  TPixShared BlackWhite;
  TPixShared Straight;  // BlackWhite deskewed, when it was skewed
  double Skew = 0;      // radians, clockwise, that Straight was turned by
  std::vector<uint8_t> Result;
  int Progress = 0;
  std::unique_ptr<TStage> Stage;
};

struct TClient {
  std::string Dictionary;
  TEnginePtr Engine;
  int32_t RecognizeMethod = 0;
  uint8_t Illegible = '~';
  std::vector<std::unique_ptr<TPage>> Pages;
};

struct TToolkit {
  std::mutex Mutex;
  bool Started = false;
  std::string EngineFolder;
  std::string TempFolder;
  TRtkHandle NextHandle = 1;
  std::map<TRtkHandle, std::unique_ptr<TClient>> Clients;
};

TToolkit& Kit() {
  static TToolkit kit;
  return kit;
}

TClient* FindClient(TToolkit& kit, TRtkHandle handle) {
  auto it = kit.Clients.find(handle);
  return it == kit.Clients.end() ? nullptr : it->second.get();
}

struct TPageRef {
  TClient* Client = nullptr;
  TPage* Page = nullptr;
};

// Pages by page handle or by image handle.
TPageRef FindPage(TToolkit& kit, TRtkHandle handle, bool byImage = false) {
  for (auto& [id, client] : kit.Clients) {
    for (auto& page : client->Pages) {
      if ((byImage ? page->Image : page->Handle) == handle) return {client.get(), page.get()};
    }
  }
  return {};
}

void Put16(std::vector<uint8_t>& buffer, size_t at, uint16_t value) {
  std::memcpy(buffer.data() + at, &value, sizeof value);
}
void Put32(std::vector<uint8_t>& buffer, size_t at, uint32_t value) {
  std::memcpy(buffer.data() + at, &value, sizeof value);
}

uint32_t Corner(int x, int y) {
  auto clamp = [](int v) { return static_cast<uint32_t>(std::clamp(v, 0, 0xFFFF)); };
  return clamp(x) | (clamp(y) << 16);
}

// The Windows-1252 code of one recognised symbol, or 0 when it has none.
uint8_t AnsiCode(const char* utf8) {
  if (!utf8 || !*utf8) return 0;
  std::string_view text(utf8);
  text::TUtf8Char ch = text::DecodeUtf8(text, 0);
  if (!ch.valid || ch.length != text.size()) return 0;
  char ansi = text::CodePointToAnsi(ch.cp);
  if (ansi == '?' && ch.cp != U'?') return 0;
  return static_cast<uint8_t>(ansi);
}

// Builds the result structure from Tesseract's iterator: regions, lines, words, characters.
// Boxes found on the deskewed page are turned back onto the page as it is shown, so that what is
// selected on the image is what was read there.
struct TUnskew {
  double Angle = 0;  // radians, clockwise
  double CentreX = 0, CentreY = 0;

  void Box(int& left, int& top, int& right, int& bottom) const {
    if (Angle == 0) return;
    double c = std::cos(-Angle), s = std::sin(-Angle);
    double xs[2] = {double(left), double(right)}, ys[2] = {double(top), double(bottom)};
    double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
    for (double x : xs) {
      for (double y : ys) {
        double dx = x - CentreX, dy = y - CentreY;
        double px = CentreX + dx * c - dy * s, py = CentreY + dx * s + dy * c;
        minX = std::min(minX, px), maxX = std::max(maxX, px);
        minY = std::min(minY, py), maxY = std::max(maxY, py);
      }
    }
    left = int(std::lround(minX)), top = int(std::lround(minY));
    right = int(std::lround(maxX)), bottom = int(std::lround(maxY));
  }
};

std::vector<uint8_t> BuildResult(tesseract::TessBaseAPI& engine, uint8_t illegible,
                                 const TUnskew& unskew) {
  using L = TRtkLayout;
  using tesseract::PageIteratorLevel;
  std::vector<uint8_t> out(L::PageSize, 0);
  std::vector<uint8_t> alternatives(1, 0);  // index 0: an empty run
  auto addNode = [&out](size_t size, size_t linkAt) {
    auto at = static_cast<uint32_t>(out.size());
    out.resize(out.size() + size, 0);
    Put32(out, linkAt, at);
    return at;
  };
  std::unique_ptr<tesseract::ResultIterator> it(engine.GetIterator());
  if (it) {
    size_t regionLink = L::PageFirstRegion, lineLink = 0, wordLink = 0, charLink = 0;
    auto box = [&it, &unskew](PageIteratorLevel level, uint32_t& topLeft, uint32_t& bottomRight) {
      int left = 0, top = 0, right = 0, bottom = 0;
      it->BoundingBox(level, &left, &top, &right, &bottom);
      unskew.Box(left, top, right, bottom);
      topLeft = Corner(left, top);
      bottomRight = Corner(right, bottom);
    };
    auto addElement = [&](PageIteratorLevel level, size_t& link) {
      uint32_t at = addNode(L::NodeSize, link);
      uint32_t topLeft = 0, bottomRight = 0;
      box(level, topLeft, bottomRight);
      Put32(out, at + L::NodeTopLeft, topLeft);
      Put32(out, at + L::NodeBottomRight, bottomRight);
      link = at + L::NodeNext;
      return at;
    };
    do {
      if (it->Empty(tesseract::RIL_SYMBOL)) continue;
      bool newRegion = lineLink == 0 || it->IsAtBeginningOf(tesseract::RIL_BLOCK);
      if (newRegion) lineLink = addElement(tesseract::RIL_BLOCK, regionLink) + L::NodeFirstChild;
      if (newRegion || it->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) {
        wordLink = addElement(tesseract::RIL_TEXTLINE, lineLink) + L::NodeFirstChild;
      }
      if (newRegion || it->IsAtBeginningOf(tesseract::RIL_TEXTLINE) ||
          it->IsAtBeginningOf(tesseract::RIL_WORD)) {
        charLink = addElement(tesseract::RIL_WORD, wordLink) + L::NodeFirstChild;
      }
      uint32_t at = addNode(L::CharSize, charLink);
      charLink = at + L::CharNext;
      uint32_t topLeft = 0, bottomRight = 0;
      box(tesseract::RIL_SYMBOL, topLeft, bottomRight);
      Put32(out, at + L::CharTopLeft, topLeft);
      Put32(out, at + L::CharBottomRight, bottomRight);
      std::unique_ptr<char[]> symbol(it->GetUTF8Text(tesseract::RIL_SYMBOL));
      uint8_t code = AnsiCode(symbol.get());
      out[at + L::CharCode] = code ? code : illegible;
      float confidence = std::clamp(it->Confidence(tesseract::RIL_SYMBOL), 0.0f, 100.0f);
      out[at + L::CharConfidence] = static_cast<uint8_t>(std::lround(confidence * 255 / 100));
      // Further readings: distinct codes other than the recognised one, at most five.
      std::string run;
      tesseract::ChoiceIterator choice(*it);
      do {
        uint8_t alt = AnsiCode(choice.GetUTF8Text());
        if (alt && alt != code && run.find(static_cast<char>(alt)) == std::string::npos)
          run += static_cast<char>(alt);
      } while (run.size() < 5 && choice.Next());
      if (!run.empty() && alternatives.size() + run.size() + 1 <= 0x10000) {
        Put16(out, at + L::CharAlternatives, static_cast<uint16_t>(alternatives.size()));
        alternatives.insert(alternatives.end(), run.begin(), run.end());
        alternatives.push_back(0);
      }
    } while (it->Next(tesseract::RIL_SYMBOL));
  }
  Put32(out, L::PageAlternatives, static_cast<uint32_t>(out.size()));
  out.insert(out.end(), alternatives.begin(), alternatives.end());
  return out;
}

// Runs one slice of a stage: the first call starts the worker, later ones wait a moment for it.
// When the stage ends with `done`, `collect` takes its outputs into the page.
TRtkStatus Slice(TPage& page, const TEnginePtr& engine, TPageState from, TRtkStatus done,
                 TWork work, const std::function<void(TStageState&)>& collect) {
  if (!page.Locked) return kRtkBadHandle;
  if (!page.Stage) {
    if (page.State != from || !engine) return kRtkOutOfOrder;
    // A stage given up still works: this one waits for it, slice by slice, and can be
    // cancelled meanwhile.
    if (Workers().Busy(std::chrono::milliseconds(20))) {
      page.Progress = 0;
      return kRtkOk;
    }
    page.Stage = std::make_unique<TStage>(from, engine, std::move(work));
    page.Progress = 0;
    return kRtkOk;
  }
  if (page.Stage->From != from) return kRtkOutOfOrder;
  TStageState& stage = *page.Stage->State;
  {
    std::unique_lock lock(stage.Mutex);
    if (!stage.Done.wait_for(lock, std::chrono::milliseconds(20), [&] { return stage.Finished; })) {
      page.Progress = stage.Progress;
      return kRtkOk;
    }
  }
  page.Stage->Worker.join();
  TRtkStatus result = stage.Result;
  if (result == done) {
    collect(stage);
    page.State = static_cast<TPageState>(static_cast<int>(from) + 1);
  }
  page.Stage.reset();
  page.Progress = 100;
  return result;
}

// Stops the stage without waiting for it: a stage that cannot stop at once ends by itself.
TRtkStatus CancelStage(TRtkHandle handle, TPageState from) {
  std::lock_guard lock(Kit().Mutex);
  TPage* page = FindPage(Kit(), handle).Page;
  if (!page) return kRtkBadHandle;
  if (page->Stage && page->Stage->From == from) page->Stage.reset();
  return kRtkOk;
}

template <typename F>
TRtkStatus Guarded(F&& f) {
  try {
    return f();
  } catch (...) {
    return kRtkEngineError;
  }
}

// Whether page `index` (from 0) of the file can be decoded, from its header alone: no larger
// than the system's own page files may be, in either direction or in decoded bytes.
bool PageWithinBounds(const char* fileName, l_int32 format, int index) {
  l_int32 w = 0, h = 0, bps = 0, spp = 0, res = 0, cmap = 0, headerFormat = 0;
  const l_ok failed =
      L_FORMAT_IS_TIFF(format)
          ? readHeaderTiff(fileName, index, &w, &h, &bps, &spp, &res, &cmap, &headerFormat)
          : pixReadHeader(fileName, &headerFormat, &w, &h, &bps, &spp, &cmap);
  if (failed || w <= 0 || h <= 0 || bps <= 0 || spp <= 0) return false;
  if (uint64_t(w) > image::kMaxPageSide || uint64_t(h) > image::kMaxPageSide) return false;
  return uint64_t(w) * uint64_t(h) * uint64_t(bps) * uint64_t(spp) / 8 <= image::kMaxPageBytes;
}

// Page `page` (from 1) of an image file, refused before it is decoded when it is too large.
TRtkStatus ReadPageFile(const char* fileName, int32_t page, TPixShared& pix) {
  l_int32 format = IFF_UNKNOWN;
  if (findFileFormat(fileName, &format) != 0) return kRtkFileError;
  // Pages count from 1; TIFF directories from 0.
  const int index = std::max(page, 1) - 1;
  if (!PageWithinBounds(fileName, format, index)) return kRtkFileError;
  pix = Share(L_FORMAT_IS_TIFF(format) ? pixReadTiff(fileName, index) : pixRead(fileName));
  return pix ? kRtkOk : kRtkFileError;
}

TRtkStatus StartEngine(TClient& client) {
  if (client.Engine) return kRtkOk;
  // Not make_shared: its type tag is a unique symbol, and the loader never unloads a library that
  // brought one in first.
  TEnginePtr engine(new TEngine);
  std::vector<std::string> names{"debug_file"}, values{"/dev/null"};
  if (!client.Dictionary.empty()) {
    names.emplace_back("user_words_file");
    values.push_back(client.Dictionary);
  }
  TCNumericLocale locale;
  tesseract::TessBaseAPI& api = engine->Api;
  if (api.Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY, nullptr, 0, &names, &values, false) != 0)
    return kRtkEngineError;
  // Further readings per character come from the LSTM's choices.
  api.SetVariable("lstm_choice_mode", "2");
  // Whole pages: find the columns and blocks (the library's default reads one block).
  api.SetPageSegMode(tesseract::PSM_AUTO);
  client.Engine = std::move(engine);
  return kRtkOk;
}

}  // namespace
}  // namespace corvinel::ocr

using namespace corvinel::ocr;

RTK_EXPORT TRtkStatus RTKInit(const char* engineFolder, const char* tempFolder) {
  return Guarded([&] {
    if (!engineFolder || !tempFolder) return kRtkBadArgument;
    std::lock_guard lock(Kit().Mutex);
    Kit().EngineFolder = engineFolder;
    Kit().TempFolder = tempFolder;
    Kit().Started = true;
    // Leptonica reports through our statuses, not stderr. Set once: a stage left running by an
    // earlier start may be reading it.
    static std::once_flag quiet;
    std::call_once(quiet, [] { setMsgSeverity(L_SEVERITY_NONE); });
    return kRtkOk;
  });
}

RTK_EXPORT TRtkStatus RTKClientCreate(TRtkHandle* client) {
  return Guarded([&] {
    std::lock_guard lock(Kit().Mutex);
    if (!Kit().Started) return kRtkOutOfOrder;
    if (!client) return kRtkBadArgument;
    TRtkHandle handle = Kit().NextHandle++;
    Kit().Clients.emplace(handle, std::make_unique<TClient>());
    *client = handle;
    return kRtkOk;
  });
}

RTK_EXPORT TRtkStatus RTKClientDestroy(TRtkHandle client) {
  return Guarded([&] {
    std::unique_ptr<TClient> gone;
    std::lock_guard lock(Kit().Mutex);
    auto it = Kit().Clients.find(client);
    if (it == Kit().Clients.end()) return kRtkBadHandle;
    gone = std::move(it->second);
    Kit().Clients.erase(it);
    return kRtkOk;
  });
}

RTK_EXPORT TRtkStatus RTKClientDictUserSet(TRtkHandle client, const char* path) {
  return Guarded([&] {
    std::lock_guard lock(Kit().Mutex);
    TClient* c = FindClient(Kit(), client);
    if (!c) return kRtkBadHandle;
    if (!path) return kRtkBadArgument;
    if (c->Engine) return kRtkOutOfOrder;  // the user words are read when the engine starts
    FILE* file = std::fopen(path, "rb");
    if (!file) return kRtkFileError;
    std::fclose(file);
    c->Dictionary = path;
    return kRtkOk;
  });
}

RTK_EXPORT uint16_t RTKClientPageTotalGet(TRtkHandle client) {
  std::lock_guard lock(Kit().Mutex);
  TClient* c = FindClient(Kit(), client);
  return c ? static_cast<uint16_t>(c->Pages.size()) : 0;
}

RTK_EXPORT TRtkStatus RTKClientPageInsert(TRtkHandle client, uint16_t index) {
  return Guarded([&] {
    std::lock_guard lock(Kit().Mutex);
    TClient* c = FindClient(Kit(), client);
    if (!c) return kRtkBadHandle;
    if (index > c->Pages.size() || c->Pages.size() >= 0xFFFF) return kRtkBadArgument;
    auto page = std::make_unique<TPage>();
    page->Handle = Kit().NextHandle++;
    page->Image = Kit().NextHandle++;
    c->Pages.insert(c->Pages.begin() + index, std::move(page));
    return kRtkOk;
  });
}

RTK_EXPORT TRtkStatus RTKClientPageNLock(TRtkHandle client, uint16_t index, TRtkHandle* page) {
  return Guarded([&] {
    std::lock_guard lock(Kit().Mutex);
    TClient* c = FindClient(Kit(), client);
    if (!c) return kRtkBadHandle;
    if (index >= c->Pages.size() || !page) return kRtkBadArgument;
    c->Pages[index]->Locked = true;
    *page = c->Pages[index]->Handle;
    return kRtkOk;
  });
}

RTK_EXPORT TRtkStatus RTKClientPageNUnlock(TRtkHandle client, uint16_t index) {
  return Guarded([&] {
    std::lock_guard lock(Kit().Mutex);
    TClient* c = FindClient(Kit(), client);
    if (!c) return kRtkBadHandle;
    if (index >= c->Pages.size()) return kRtkBadArgument;
    TPage& p = *c->Pages[index];
    p.Stage.reset();  // a stage left running is cancelled with its page's lock
    p.Locked = false;
    return kRtkOk;
  });
}

RTK_EXPORT TRtkStatus RTKClientPageDelete(TRtkHandle client, uint16_t index) {
  return Guarded([&] {
    std::lock_guard lock(Kit().Mutex);
    TClient* c = FindClient(Kit(), client);
    if (!c) return kRtkBadHandle;
    if (index >= c->Pages.size()) return kRtkBadArgument;
    if (c->Pages[index]->Locked) return kRtkOutOfOrder;
    c->Pages.erase(c->Pages.begin() + index);
    return kRtkOk;
  });
}

RTK_EXPORT TRtkHandle RTKPageImageGet(TRtkHandle page) {
  std::lock_guard lock(Kit().Mutex);
  TPage* p = FindPage(Kit(), page).Page;
  return p ? p->Image : 0;
}

RTK_EXPORT TRtkStatus RTKImageFileRead(TRtkHandle image, const char* fileName, int32_t page,
                                       int32_t /*flags*/) {
  return Guarded([&] {
    {
      std::lock_guard lock(Kit().Mutex);
      TPageRef ref = FindPage(Kit(), image, true);
      if (!ref.Page || !ref.Page->Locked) return kRtkBadHandle;
      if (!fileName) return kRtkBadArgument;
      if (ref.Page->State != TPageState::Empty || ref.Page->Reading) return kRtkOutOfOrder;
      ref.Page->Reading = true;
    }
    // Decoded without the toolkit's lock: a large page takes seconds, and the other pages'
    // calls go on meanwhile. The page is found again afterwards; it may have gone.
    TPixShared pix;
    TRtkStatus status = kRtkFileError;
    try {
      status = ReadPageFile(fileName, page, pix);
    } catch (...) {
      status = kRtkEngineError;
    }
    std::lock_guard lock(Kit().Mutex);
    TPageRef ref = FindPage(Kit(), image, true);
    if (!ref.Page) return kRtkBadHandle;
    ref.Page->Reading = false;
    if (status != kRtkOk) return status;
    if (!ref.Page->Locked) return kRtkBadHandle;
    ref.Page->Pix = std::move(pix);
    if (TRtkStatus started = StartEngine(*ref.Client); started != kRtkOk) return started;
    ref.Page->State = TPageState::Read;
    return kRtkOk;
  });
}

RTK_EXPORT TRtkStatus RTKPageBWImageConvert(TRtkHandle page, TRtkHandle /*client*/) {
  return Guarded([&] {
    std::lock_guard lock(Kit().Mutex);
    TPageRef ref = FindPage(Kit(), page);
    if (!ref.Page) return kRtkBadHandle;
    TPage* p = ref.Page;
    auto work = [source = p->Pix](TStageState& stage, tesseract::TessBaseAPI&) {
      // Grey and colour pages through Otsu's threshold over tiles; bilevel pages as they are.
      TPixShared bw;
      if (pixGetDepth(source.get()) == 1) {
        bw = source;
      } else {
        TPixPtr grey(pixConvertTo8(source.get(), 0));
        Pix* binary = nullptr;
        if (grey) pixOtsuAdaptiveThreshold(grey.get(), 2000, 2000, 0, 0, 0.0f, nullptr, &binary);
        bw = Share(binary);
      }
      if (stage.Cancel) return kRtkCancelled;
      if (!bw) return kRtkEngineError;
      stage.BlackWhite = std::move(bw);
      stage.Progress = 100;
      return kRtkConvertDone;
    };
    return Slice(*p, ref.Client->Engine, TPageState::Read, kRtkConvertDone, work,
                 [p](TStageState& stage) { p->BlackWhite = std::move(stage.BlackWhite); });
  });
}

RTK_EXPORT TRtkStatus RTKPageBWImageConvertCancel(TRtkHandle page, TRtkHandle /*client*/) {
  return Guarded([&] { return CancelStage(page, TPageState::Read); });
}

RTK_EXPORT TRtkStatus RTKPageInfoExportInit() { return kRtkOk; }

RTK_EXPORT TRtkStatus RTKPageLocate(TRtkHandle page, TRtkHandle client) {
  return Guarded([&] {
    std::lock_guard lock(Kit().Mutex);
    TPageRef ref = FindPage(Kit(), page);
    if (!ref.Page || FindClient(Kit(), client) != ref.Client) return kRtkBadHandle;
    TPage* p = ref.Page;
    auto work = [bw = p->BlackWhite, source = p->Pix](TStageState& stage,
                                                      tesseract::TessBaseAPI& engine) {
      // Tesseract's layout analysis loses whole blocks of a page scanned a few degrees askew:
      // lines are found on the page turned straight.
      l_float32 angle = 0, confidence = 0;
      if (pixFindSkew(bw.get(), &angle, &confidence) == 0 && confidence >= 3.0f &&
          std::fabs(angle) >= 0.3f) {
        stage.Skew = angle * M_PI / 180;
        stage.Straight = Share(pixRotate(bw.get(), static_cast<l_float32>(stage.Skew),
                                         L_ROTATE_SAMPLING, L_BRING_IN_WHITE, 0, 0));
        if (!stage.Straight) stage.Skew = 0;
      }
      if (stage.Cancel) return kRtkCancelled;
      stage.Progress = 10;  // the skew is known; the layout is under way
      engine.SetImage(stage.Straight ? stage.Straight.get() : bw.get());
      l_int32 dpi = pixGetXRes(source.get());
      engine.SetSourceResolution(dpi > 0 ? dpi : 300);
      // The layout found here is the one recognition uses. Tesseract offers no way to stop it.
      std::unique_ptr<tesseract::PageIterator> layout(engine.AnalyseLayout());
      if (stage.Cancel) return kRtkCancelled;
      stage.Progress = 100;
      return kRtkLocateDone;
    };
    return Slice(*p, ref.Client->Engine, TPageState::Converted, kRtkLocateDone, work,
                 [p](TStageState& stage) {
                   p->Straight = std::move(stage.Straight);
                   p->Skew = stage.Skew;
                 });
  });
}

RTK_EXPORT TRtkStatus RTKPageLocateCancel(TRtkHandle page, TRtkHandle /*client*/) {
  return Guarded([&] { return CancelStage(page, TPageState::Converted); });
}

RTK_EXPORT uint16_t RTKPageProgressGet(TRtkHandle page) {
  std::lock_guard lock(Kit().Mutex);
  TPage* p = FindPage(Kit(), page).Page;
  if (!p) return 0;
  return static_cast<uint16_t>(p->Stage ? p->Stage->State->Progress.load() : p->Progress);
}

RTK_EXPORT TRtkStatus RTKClientRecognizeMethodSet(TRtkHandle client, int32_t method) {
  return Guarded([&] {
    std::lock_guard lock(Kit().Mutex);
    TClient* c = FindClient(Kit(), client);
    if (!c) return kRtkBadHandle;
    c->RecognizeMethod = method;
    return kRtkOk;
  });
}

RTK_EXPORT TRtkStatus RTKClientIllegibleSet(TRtkHandle client, int32_t code) {
  return Guarded([&] {
    std::lock_guard lock(Kit().Mutex);
    TClient* c = FindClient(Kit(), client);
    if (!c) return kRtkBadHandle;
    if (code <= 0 || code > 255) return kRtkBadArgument;
    c->Illegible = static_cast<uint8_t>(code);
    return kRtkOk;
  });
}

RTK_EXPORT TRtkStatus RTKPageRecognize(TRtkHandle page, TRtkHandle client) {
  return Guarded([&] {
    std::lock_guard lock(Kit().Mutex);
    TPageRef ref = FindPage(Kit(), page);
    if (!ref.Page || FindClient(Kit(), client) != ref.Client) return kRtkBadHandle;
    TPage* p = ref.Page;
    TUnskew unskew;
    if (p->BlackWhite) {
      unskew = {p->Skew, pixGetWidth(p->BlackWhite.get()) / 2.0,
                pixGetHeight(p->BlackWhite.get()) / 2.0};
    }
    auto work = [illegible = ref.Client->Illegible, unskew](TStageState& stage,
                                                            tesseract::TessBaseAPI& engine) {
      // Tesseract asks the monitor between words whether to stop.
      tesseract::ETEXT_DESC monitor;
      monitor.cancel_this = &stage;
      monitor.cancel = [](void* self, int) {
        return static_cast<TStageState*>(self)->Cancel.load();
      };
      monitor.progress_callback2 = [](tesseract::ETEXT_DESC* m, int, int, int, int) {
        static_cast<TStageState*>(m->cancel_this)->Progress = std::min<int>(m->progress, 99);
        return true;
      };
      int failed = engine.Recognize(&monitor);
      if (stage.Cancel) return kRtkCancelled;
      if (failed) return kRtkEngineError;
      stage.Recognised = BuildResult(engine, illegible, unskew);
      stage.Progress = 100;
      return kRtkRecognizeDone;
    };
    return Slice(*p, ref.Client->Engine, TPageState::Located, kRtkRecognizeDone, work,
                 [p](TStageState& stage) { p->Result = std::move(stage.Recognised); });
  });
}

RTK_EXPORT TRtkStatus RTKPageRecognizeCancel(TRtkHandle page, TRtkHandle /*client*/) {
  return Guarded([&] { return CancelStage(page, TPageState::Located); });
}

RTK_EXPORT const uint8_t* RTKPageREPageGet(TRtkHandle page) {
  std::lock_guard lock(Kit().Mutex);
  TPage* p = FindPage(Kit(), page).Page;
  if (!p || p->State != TPageState::Recognized || p->Result.empty()) return nullptr;
  return p->Result.data();
}

// Features this toolkit does not have: every call answers "not supported".
#define RTK_NOT_SUPPORTED(name) \
  RTK_EXPORT TRtkStatus name(...) { return kRtkNotSupported; }
CORVINEL_RTK_UNCALLED(RTK_NOT_SUPPORTED)
