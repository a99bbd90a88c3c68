#pragma once
// Whole-file reading and the atomic write (temporary name in the same folder, then a rename),
// shared by the string list and the system layer (sys::WriteFileAtomic, sys::ReadFile).
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace corvinel::rtl {

// False when the file cannot be opened or read (bytes is left empty then).
bool ReadWholeFile(const std::string& path, std::string& bytes);
// Throws Exception("Cannot create file \"<path>\". <reason>") on failure; no temporary file is
// left behind either way.
void WriteFileAtomic(const std::string& path, std::string_view bytes);

// Whether an atomic write is flushed to disk. Durable: a crash leaves the old file or the new
// one, whole. Cache: only the rename keeps readers from a half-written file; after a crash the
// file may be short or empty, so only a file its reader checks (a cached page) is written so, or
// one its writer flushes later with SyncFiles (the pages of a scan, flushed once at its end).
enum class TSync : uint8_t { Durable, Cache };

// How the temporary file of a write is named beside its file NAME.
enum class TTempName : uint8_t {
  Hidden,  // ".NAME.tmpPID-N"
  Tilde,   // "NAME.~PID", or "NAME.~PID-N" when that is taken (SweepFolderLeftovers knows them)
};

// Creates the temporary file of a write beside path: a new file, exclusively and never through
// a link, so that whatever stands at its name (a link planted there, a leftover) is passed over
// for the next name, never written through. Answers the open descriptor (read-write, as libtiff
// needs it; close-on-exec) and the name in temp. Throws as WriteFileAtomic does.
int CreateTempFile(const std::string& path, TTempName style, std::string& temp);

// An atomic write in pieces: the temporary file beside path is made at once, written as the
// bytes come and renamed over path by Commit; until then path is untouched, and a file never
// committed is removed by the destructor. Failures throw as WriteFileAtomic's do.
class TAtomicFile {
 public:
  explicit TAtomicFile(std::string path, TSync sync = TSync::Durable);
  ~TAtomicFile();
  TAtomicFile(const TAtomicFile&) = delete;
  TAtomicFile& operator=(const TAtomicFile&) = delete;

  void Write(std::string_view bytes);
  void Clear();  // back to an empty file
  std::int64_t Size() const { return size_; }
  const std::string& Path() const { return path_; }
  void Commit();  // once
  // The temporary file's descriptor, for a writer that needs one of its own (until Commit).
  int Descriptor() const { return fd_; }

 private:
  std::string path_;
  std::string temp_;
  int fd_ = -1;
  std::int64_t size_ = 0;
  bool committed_ = false;
  TSync sync_;
};

// The last step of every atomic write: flushes the finished temporary file to disk, renames it
// over path and flushes the folder, so that a crash leaves the old file or the new one, whole
// (with TSync::Cache only the rename). False (errno set) when a step fails; temp is removed then.
bool CommitTempFile(const std::string& temp, const std::string& path, TSync sync = TSync::Durable);

// Flushes files written with TSync::Cache to disk at once: every file's writing is started
// before the first is waited for, so the file system commits them together instead of once a
// file. False (errno set) when a file cannot be opened or flushed; the others are still flushed.
bool SyncFiles(const std::vector<std::string>& files);
// Flushes the folders of these files, each once, so that the names renames gave them survive a
// crash. A folder that refuses (some file systems do) is no failure: the files are in place.
void SyncFolders(const std::vector<std::string>& files);

// The process id in the name of a temporary file an atomic write makes (".NAME.tmpPID-N",
// "NAME.~PID", "NAME.~PID-N") or of a page download ("DT0PID-N.part"); 0 for every other name.
long TempFileOwner(std::string_view name);

// The rules the sweeps of such leftovers share: the process a name carries has ended; the file
// is a plain file (no folder, no link) last written before `time`.
bool ProcessGone(long pid);
bool PlainFileWrittenBefore(const std::filesystem::path& file,
                            std::filesystem::file_time_type time);
std::filesystem::file_time_type ADayAgo();

// Removes what writes cut short by a kill left in one folder: "X.~PID" (or "X.~PID-N") of a
// process PID that is gone, last written over a day ago, where X is a file of that folder; or,
// where there is no X (a new page file killed in its first write), a plain file that begins with
// a TIFF header. Nothing else is touched. Never throws; returns how many files went.
size_t SweepFolderLeftovers(const std::filesystem::path& folder);
// The same once a process for each folder: what a writer calls before it writes there.
void SweepFolderOnce(const std::filesystem::path& folder);

}  // namespace corvinel::rtl
