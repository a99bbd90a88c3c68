#include "client/Compression.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

#include "platform/rtl/Exception.h"

namespace corvinel {

namespace {

// zlib counts in 32 bits: feed longer inputs in slices.
constexpr size_t kSlice = UINT_MAX / 2;

[[noreturn]] void Fail() { throw Exception("Error"); }

}  // namespace

std::string CompressString(std::string_view text) {
  z_stream z{};
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) Fail();
  std::string out;
  out.resize(deflateBound(&z, static_cast<uLong>(std::min(text.size(), kSlice))) + 64);
  size_t produced = 0;
  size_t consumed = 0;
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    if (z.avail_in == 0 && consumed < text.size()) {
      size_t n = std::min(text.size() - consumed, kSlice);
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data() + consumed));
      z.avail_in = static_cast<uInt>(n);
      consumed += n;
    }
    if (produced == out.size()) out.resize(out.size() * 2);
    size_t room = std::min(out.size() - produced, kSlice);
    z.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
    z.avail_out = static_cast<uInt>(room);
    rc = deflate(&z, consumed == text.size() ? Z_FINISH : Z_NO_FLUSH);
    produced += room - z.avail_out;
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
      deflateEnd(&z);
      Fail();
    }
  }
  deflateEnd(&z);
  out.resize(produced);
  return out;
}

std::string DecompressString(std::string_view data) {
  z_stream z{};
  if (inflateInit2(&z, 15) != Z_OK) Fail();
  std::string out;
  out.resize(std::max<size_t>(std::min(data.size(), kSlice / 8) * 4, 4096));
  size_t produced = 0;
  size_t consumed = 0;
  int rc = Z_OK;
  try {
    while (rc != Z_STREAM_END) {
      if (z.avail_in == 0 && consumed < data.size()) {
        size_t n = std::min(data.size() - consumed, kSlice);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + consumed));
        z.avail_in = static_cast<uInt>(n);
        consumed += n;
      }
      if (produced == out.size()) out.resize(out.size() * 2);
      size_t room = std::min(out.size() - produced, kSlice);
      z.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
      z.avail_out = static_cast<uInt>(room);
      rc = inflate(&z, Z_NO_FLUSH);
      produced += room - z.avail_out;
      // No progress with all input used: the stream was cut short.
      if (rc == Z_BUF_ERROR && z.avail_in == 0 && consumed == data.size()) Fail();
      if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) Fail();
    }
    // Bytes after the end of the stream: not one complete stream either.
    if (z.avail_in != 0 || consumed != data.size()) Fail();
  } catch (...) {
    inflateEnd(&z);
    throw;
  }
  inflateEnd(&z);
  out.resize(produced);
  return out;
}

}  // namespace corvinel
