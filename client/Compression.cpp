#include "client/Compression.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace corvinel {

namespace {

// zlib counts in 32 bits: feed longer inputs in slices.
constexpr size_t kSlice = UINT_MAX / 2;

[[noreturn]] void Fail() { throw Exception("Error"); }

constexpr size_t kNoLimit = static_cast<size_t>(-1);

// Thrown inside RunStream when the output would pass its limit.
struct TOverLimit {};

// Runs one zlib stream to its end over `in`, slice by slice, into a buffer of `size` bytes that
// doubles whenever it is full, never past maxSize (TOverLimit when more would come).
// step(lastInput) makes one deflate/inflate call and returns its code, throwing on a fault;
// lastInput tells that the whole input has been handed over.
template <class Step>
std::string RunStream(z_stream& z, std::string_view in, size_t size, Step step,
                      size_t maxSize = kNoLimit) {
  // One byte of room past the limit tells a stream of exactly maxSize from a longer one.
  const size_t cap = maxSize == kNoLimit ? kNoLimit : maxSize + 1;
  std::string out(std::min(size, cap), '\0');
  size_t produced = 0;
  size_t consumed = 0;
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    if (z.avail_in == 0 && consumed < in.size()) {
      size_t n = std::min(in.size() - consumed, kSlice);
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data() + consumed));
      z.avail_in = static_cast<uInt>(n);
      consumed += n;
    }
    if (produced == out.size()) out.resize(std::min(out.size() * 2, cap));
    size_t room = std::min(out.size() - produced, kSlice);
    z.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
    z.avail_out = static_cast<uInt>(room);
    rc = step(consumed == in.size());
    produced += room - z.avail_out;
    if (produced > maxSize) throw TOverLimit();
  }
  out.resize(produced);
  return out;
}

}  // namespace

std::string CompressString(std::string_view text) {
  z_stream z{};
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) Fail();
  try {
    const size_t size = deflateBound(&z, static_cast<uLong>(std::min(text.size(), kSlice))) + 64;
    std::string out = RunStream(z, text, size, [&z](bool lastInput) {
      int rc = deflate(&z, lastInput ? Z_FINISH : Z_NO_FLUSH);
      if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) Fail();
      return rc;
    });
    deflateEnd(&z);
    return out;
  } catch (...) {
    deflateEnd(&z);
    throw;
  }
}

namespace {

[[noreturn]] void FailInflate() { throw EDecompressError(); }

// Inflates into a buffer of `size` bytes to begin with (it grows as needed).
std::string Inflate(std::string_view data, size_t maxSize, size_t size) {
  z_stream z{};
  if (inflateInit2(&z, 15) != Z_OK) Fail();
  try {
    std::string out = RunStream(
        z, data, size,
        [&z](bool lastInput) {
          int rc = inflate(&z, Z_NO_FLUSH);
          // No progress with all input used: the stream was cut short.
          if (rc == Z_BUF_ERROR && z.avail_in == 0 && lastInput) FailInflate();
          if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) FailInflate();
          return rc;
        },
        maxSize);
    // Bytes after the end of the stream: not one complete stream either.
    if (z.total_in != data.size()) FailInflate();
    inflateEnd(&z);
    return out;
  } catch (...) {
    inflateEnd(&z);
    throw;
  }
}

// The inflated size of one complete zlib stream, counted in a small buffer without keeping
// anything; TOverLimit as soon as it passes maxSize.
size_t InflatedSize(std::string_view data, size_t maxSize) {
  z_stream z{};
  if (inflateInit2(&z, 15) != Z_OK) Fail();
  char buffer[64 * 1024];
  size_t total = 0;
  size_t consumed = 0;
  int rc = Z_OK;
  try {
    while (rc != Z_STREAM_END) {
      if (z.avail_in == 0 && consumed < data.size()) {
        const size_t n = std::min(data.size() - consumed, kSlice);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + consumed));
        z.avail_in = static_cast<uInt>(n);
        consumed += n;
      }
      z.next_out = reinterpret_cast<Bytef*>(buffer);
      z.avail_out = sizeof buffer;
      rc = inflate(&z, Z_NO_FLUSH);
      if (rc == Z_BUF_ERROR && z.avail_in == 0 && consumed == data.size()) FailInflate();
      if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) FailInflate();
      total += sizeof buffer - z.avail_out;
      if (total > maxSize) throw TOverLimit();
    }
    if (z.total_in != data.size()) FailInflate();
    inflateEnd(&z);
    return total;
  } catch (...) {
    inflateEnd(&z);
    throw;
  }
}

}  // namespace

std::string DecompressString(std::string_view data) {
  return Inflate(data, kNoLimit, std::max<size_t>(std::min(data.size(), kSlice / 8) * 4, 4096));
}

bool DecompressString(std::string_view data, size_t maxSize, std::string& out) {
  out.clear();
  try {
    // Counted first, so that a stream past the limit is refused without holding any of it and
    // one within it is inflated into a buffer of its own size.
    const size_t size = InflatedSize(data, maxSize);
    out = Inflate(data, maxSize, size + 1);
    return true;
  } catch (const TOverLimit&) {
    return false;
  }
}

}  // namespace corvinel
