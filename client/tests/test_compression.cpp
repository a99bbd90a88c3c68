// The zlib helpers: the exact stream format the service expects, and refusal of anything that is
// not one complete stream.
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>

#include "client/Compression.h"
#include "platform/rtl/Exception.h"

namespace corvinel {
namespace {

std::string AllBytes() {
  std::string s;
  for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
  return s;
}

std::string RandomBytes(size_t n) {
  std::mt19937 gen(11);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(gen());
  return s;
}

// zlib's own one-shot compressor uses window 15, memory level 8 and the default strategy too.
std::string Reference(const std::string& in, int level) {
  uLongf size = compressBound(static_cast<uLong>(in.size()));
  std::string out(size, '\0');
  EXPECT_EQ(
      compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                reinterpret_cast<const Bytef*>(in.data()), static_cast<uLong>(in.size()), level),
      Z_OK);
  out.resize(size);
  return out;
}

TEST(Compression, RoundTripMatchesZlibLevel9ByteForByte) {
  const std::string inputs[] = {"",
                                "a",
                                "<Order OrderID=\"12-345\"/>",
                                AllBytes(),
                                std::string(1 << 20, 'x'),
                                RandomBytes(2 * 1024 * 1024 + 3)};
  for (const auto& in : inputs) {
    SCOPED_TRACE(in.size());
    const std::string packed = CompressString(in);
    EXPECT_TRUE(packed == Reference(in, 9)) << "stream differs from level 9";
    // RFC 1950 header for deflate, window 32K, best compression.
    ASSERT_GE(packed.size(), 6u);
    EXPECT_EQ(static_cast<unsigned char>(packed[0]), 0x78);
    EXPECT_EQ(static_cast<unsigned char>(packed[1]), 0xDA);
    EXPECT_TRUE(DecompressString(packed) == in);
  }
}

TEST(Compression, DecompressesOtherLevelsAndHighRatios) {
  const std::string text = "PARTIALXML chunk " + AllBytes();
  for (int level : {0, 1, 6}) EXPECT_EQ(DecompressString(Reference(text, level)), text);

  // 32 MB of zeros shrink about a thousandfold; the output buffer has to keep growing.
  const std::string zeros(32u << 20, '\0');
  const std::string packed = CompressString(zeros);
  EXPECT_LT(packed.size(), 64u * 1024);
  EXPECT_TRUE(DecompressString(packed) == zeros);
}

TEST(Compression, AnythingButOneCompleteStreamIsError) {
  const std::string good = CompressString("some answer text that is long enough to cut");
  std::string badChecksum = good;
  badChecksum.back() = static_cast<char>(badChecksum.back() ^ 1);
  std::string badHeader = good;
  badHeader[1] = 0x00;  // header check bits wrong
  // gzip framing (window 15 + 16) is not a zlib stream.
  std::string gzip;
  {
    z_stream z{};
    ASSERT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string in = "x";
    gzip.resize(64);
    z.next_in = reinterpret_cast<Bytef*>(in.data());
    z.avail_in = 1;
    z.next_out = reinterpret_cast<Bytef*>(gzip.data());
    z.avail_out = 64;
    ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    gzip.resize(64 - z.avail_out);
    deflateEnd(&z);
  }
  const struct {
    const char* name;
    std::string data;
  } cases[] = {
      {"empty", ""},
      {"plain text", "<Index/>"},
      {"cut short", good.substr(0, good.size() - 3)},
      {"header only", good.substr(0, 2)},
      {"bad checksum", badChecksum},
      {"bad header", badHeader},
      {"trailing bytes", good + "x"},
      {"two streams", good + good},
      {"gzip", gzip},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      DecompressString(c.data);
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "Error");
    }
  }
}

}  // namespace
}  // namespace corvinel
