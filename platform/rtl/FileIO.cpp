#include "platform/rtl/FileIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include "platform/rtl/Exception.h"

namespace corvinel::rtl {

namespace {

std::string ErrorText(int err) {
  char buffer[256];
  // GNU strerror_r returns the message (not always in buffer).
  return strerror_r(err, buffer, sizeof buffer);
}

[[noreturn]] void Fail(const std::string& path, int err) {
  throw Exception("Cannot create file \"" + path + "\". " + ErrorText(err));
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

// Some file systems refuse fsync on a folder; the files in it are in place then, so that is no
// failure.
void SyncFolder(const std::string& folder) {
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::string& bytes) {
  bytes.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string data;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return false;  // a folder, or a read error
    }
    if (got == 0) break;
    data.append(buffer, static_cast<size_t>(got));
  }
  ::close(fd);
  bytes = std::move(data);
  return true;
}

int CreateTempFile(const std::string& path, TTempName style, std::string& temp) {
  static std::atomic<unsigned> counter{0};
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty()) Fail(path, EISDIR);
  const std::string pid = std::to_string(::getpid());
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    if (style == TTempName::Hidden)
      temp = folder + "." + name + ".tmp" + pid + "-" + std::to_string(counter.fetch_add(1));
    else temp = path + ".~" + pid + (attempt ? "-" + std::to_string(attempt) : std::string());
    // O_EXCL fails on any name that is there, a link included: nothing is written through one.
    const int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST) Fail(path, errno);
  }
  Fail(path, EEXIST);
}

TAtomicFile::TAtomicFile(std::string path, TSync sync) : path_(std::move(path)), sync_(sync) {
  fd_ = CreateTempFile(path_, TTempName::Hidden, temp_);
}

TAtomicFile::~TAtomicFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_) ::unlink(temp_.c_str());
}

void TAtomicFile::Write(std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      Fail(path_, errno);
    }
    done += static_cast<size_t>(put);
    size_ += static_cast<std::int64_t>(put);  // also when a later piece fails
  }
}

void TAtomicFile::Clear() {
  // Nothing written: nothing to cut. (On ext4 a file cut to nothing is flushed when closed.)
  if (size_ == 0) return;
  if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0) Fail(path_, errno);
  size_ = 0;
}

void TAtomicFile::Commit() {
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) Fail(path_, errno);
  if (!CommitTempFile(temp_, path_, sync_)) Fail(path_, errno);
  committed_ = true;
}

void WriteFileAtomic(const std::string& path, std::string_view bytes) {
  TAtomicFile file(path);
  file.Write(bytes);
  file.Commit();
}

bool CommitTempFile(const std::string& temp, const std::string& path, TSync sync) {
  bool ok = true;
  int err = 0;
  if (sync == TSync::Durable) {
    const int fd = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
    ok = fd >= 0 && ::fsync(fd) == 0;
    err = errno;
    if (fd >= 0) ::close(fd);
  }
  if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    errno = err;
    return false;
  }
  // The rename lives in the folder: flush it too.
  if (sync == TSync::Durable) SyncFolder(FolderOf(path));
  return true;
}

bool SyncFiles(const std::vector<std::string>& files) {
  // Open files per round stay well below the descriptor limit. Every file's writing is started
  // first; then a few threads wait on the flushes together, so that the device serves their
  // cache flushes as one where one after the other would wait for each.
  constexpr size_t kRound = 256;
  constexpr size_t kWaiters = 4;
  std::atomic<int> err{0};
  const auto failed = [&err](int e) {
    int none = 0;
    err.compare_exchange_strong(none, e);
  };
  std::vector<int> open;
  for (size_t first = 0; first < files.size(); first += kRound) {
    open.clear();
    for (size_t i = first; i < files.size() && i < first + kRound; ++i) {
      const int fd = ::open(files[i].c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) {
        failed(errno);
        continue;
      }
      ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
      open.push_back(fd);
    }
    std::atomic<size_t> next{0};
    const auto flush = [&open, &next, &failed] {
      for (size_t k = next++; k < open.size(); k = next++)
        if (::fsync(open[k]) != 0) failed(errno);
    };
    std::vector<std::thread> waiters;
    for (size_t t = 1; t < kWaiters && t < open.size(); ++t) waiters.emplace_back(flush);
    flush();
    for (auto& waiter : waiters) waiter.join();
    for (const int fd : open) ::close(fd);
  }
  errno = err;
  return err == 0;
}

void SyncFolders(const std::vector<std::string>& files) {
  std::vector<std::string> folders;
  for (const auto& file : files) {
    std::string folder = FolderOf(file);
    if (std::find(folders.begin(), folders.end(), folder) == folders.end())
      folders.push_back(std::move(folder));
  }
  for (const auto& folder : folders) SyncFolder(folder);
}

namespace {

// The decimal number at the start of text, with its length; 0 when there is none or it is
// out of range.
long LeadingNumber(std::string_view text, size_t& length) {
  length = 0;
  long value = 0;
  while (length < text.size() && text[length] >= '0' && text[length] <= '9') {
    if (value > 99999999) return 0;
    value = value * 10 + (text[length] - '0');
    ++length;
  }
  return value;
}

// "PID-N" as a whole: the process id; 0 for anything else.
long PidAndCounter(std::string_view text) {
  size_t length = 0;
  const long pid = LeadingNumber(text, length);
  if (length == 0 || length + 1 >= text.size() || text[length] != '-') return 0;
  size_t counter = 0;
  LeadingNumber(text.substr(length + 1), counter);
  return counter > 0 && length + 1 + counter == text.size() ? pid : 0;
}

}  // namespace

long TempFileOwner(std::string_view name) {
  // "DT0PID-N.part": a page download
  if (name.size() > 8 && name.compare(0, 3, "DT0") == 0 &&
      name.compare(name.size() - 5, 5, ".part") == 0)
    return PidAndCounter(name.substr(3, name.size() - 8));
  // "NAME.~PID" or "NAME.~PID-N"
  const size_t tilde = name.rfind(".~");
  if (tilde != std::string_view::npos && tilde > 0) {
    size_t length = 0;
    const std::string_view digits = name.substr(tilde + 2);
    const long pid = LeadingNumber(digits, length);
    if (length > 0 && length == digits.size()) return pid;
    if (const long counted = PidAndCounter(digits)) return counted;
  }
  // ".NAME.tmpPID-N"
  const size_t tmp = name.rfind(".tmp");
  if (name.size() > 1 && name[0] == '.' && tmp != std::string_view::npos && tmp > 1)
    return PidAndCounter(name.substr(tmp + 4));
  return 0;
}

bool ProcessGone(long pid) {
  return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == -1 && errno == ESRCH;
}

bool PlainFileWrittenBefore(const std::filesystem::path& file,
                            std::filesystem::file_time_type time) {
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(file, ec);
  if (ec || !std::filesystem::is_regular_file(status)) return false;
  const auto written = std::filesystem::last_write_time(file, ec);
  return !ec && written < time;
}

namespace {

// A plain file (no link, no folder) whose first bytes are a TIFF header of either byte order.
bool StartsAsTiff(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  char head[4] = {};
  const bool tiff = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                    ::read(fd, head, sizeof head) == ssize_t(sizeof head) &&
                    (std::memcmp(head, "II*\0", 4) == 0 || std::memcmp(head, "MM\0*", 4) == 0);
  ::close(fd);
  return tiff;
}

}  // namespace

std::filesystem::file_time_type ADayAgo() {
  return std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
}

size_t SweepFolderLeftovers(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  size_t removed = 0;
  try {
    const auto dayAgo = ADayAgo();
    std::vector<fs::path> gone;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      const size_t tilde = name.rfind(".~");
      if (tilde == std::string::npos || tilde == 0) continue;
      const long pid = TempFileOwner(name);
      if (pid <= 0 || !ProcessGone(pid) || !PlainFileWrittenBefore(it->path(), dayAgo)) continue;
      // The leftover of a write over a file that is there, or of a new page file: never a file
      // of the user's.
      std::error_code statusError;
      const auto own = fs::symlink_status(folder / name.substr(0, tilde), statusError);
      if (fs::is_regular_file(own) ||
          (own.type() == fs::file_type::not_found && StartsAsTiff(it->path())))
        gone.push_back(it->path());
    }
    for (const fs::path& file : gone) {
      std::error_code removeError;
      if (fs::remove(file, removeError) && !removeError) ++removed;
    }
  } catch (const std::exception&) {
    // What is left goes at a later sweep.
  }
  return removed;
}

void SweepFolderOnce(const std::filesystem::path& folder) {
  static std::mutex lock;
  static std::set<std::string> swept;
  std::error_code ec;
  std::filesystem::path key = std::filesystem::absolute(folder, ec);
  if (ec) return;
  {
    const std::lock_guard<std::mutex> guard(lock);
    if (!swept.insert(key.lexically_normal().string()).second) return;
  }
  SweepFolderLeftovers(folder);
}

}  // namespace corvinel::rtl
