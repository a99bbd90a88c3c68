#include <gtest/gtest.h>

#include <set>
#include <string>

#include "analysis/Uuids.h"

namespace corvinel {
namespace {

TEST(UuidText, KnownBitPatterns) {
  struct Case {
    const char* name;
    TUUID::TBytes bytes;
    std::string text;
  };
  const Case cases[] = {
      {"nil", {}, std::string(26, '0')},
      // bits 0-4 make 31 (V), bits 5-7 make 7.
      {"first byte 255", {255}, "V7" + std::string(24, '0')},
      // bit 127 is bit 2 of the last character.
      {"top bit only",
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80},
       std::string(25, '0') + "4"},
      {"all bits",
       TUUID::TBytes{255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                     255},
       std::string(25, 'V') + "7"},
      // byte 1 = 1 is bit 8: character 1, value bit 3.
      {"bit 8", {0, 1}, "08" + std::string(24, '0')},
  };
  for (const Case& c : cases) {
    TUUID uuid;
    uuid.SetBytes(c.bytes);
    EXPECT_EQ(uuid.ToText(), c.text) << c.name;
  }
}

TEST(UuidText, NewAndNil) {
  TUUID uuid;
  EXPECT_EQ(uuid.ToText(), std::string(26, '0'));  // a new object holds the nil UUID
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(uuid.CreateNew());
    const std::string text = uuid.ToText();
    ASSERT_EQ(text.size(), 26u);
    EXPECT_GE(text.back(), '0');
    EXPECT_LE(text.back(), '7');
    for (char c : text) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'V')) << text;
    EXPECT_TRUE(seen.insert(text).second) << "repeated " << text;
    // Version 4 in the memory layout of a GUID.
    EXPECT_EQ(uuid.Bytes()[7] >> 4, 4);
    EXPECT_EQ(uuid.Bytes()[8] >> 6, 2);
  }
  ASSERT_TRUE(uuid.CreateNil());
  EXPECT_EQ(uuid.ToText(), std::string(26, '0'));
}

}  // namespace
}  // namespace corvinel
