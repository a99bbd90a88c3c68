// Page files are cached without a flush to disk, so a crash may leave one cut short; a page may
// also be whole but not decodable. Neither is ever shown: the viewer fetches that page again
// and shows the right one.
#include <fstream>
#include <functional>

#include "imaging/tests/gui/ViewerHarness.h"

namespace corvinel::testing {
namespace {

std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

uint16_t Get16(const std::string& b, size_t at) {
  return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}

// The page with the compression of its first directory set to a scheme no reader knows: the
// file is whole, its pixels cannot be decoded.
std::string Undecodable(std::string b) {
  EXPECT_EQ(b.substr(0, 2), "II");
  const size_t ifd = Get16(b, 4) | size_t(Get16(b, 6)) << 16;
  for (size_t i = 0, n = Get16(b, ifd); i < n; ++i) {
    const size_t entry = ifd + 2 + 12 * i;
    if (Get16(b, entry) == 259) {
      b[entry + 8] = char(0xB7);  // 34999
      b[entry + 9] = char(0x88);
      return b;
    }
  }
  ADD_FAILURE() << "no compression tag";
  return b;
}

class DamagedCache : public ViewerTest {
 protected:
  std::string Stem(int32_t id) { return "D" + TImageIds::IdToText(id) + "."; }
  int ViewEvents() {
    int n = 0;
    for (const auto& r : service_->Requests())
      if (r.Action == "LOGEVENTS" && r.Body.find("VIEW") != std::string::npos) ++n;
    return n;
  }
};

TEST_F(DamagedCache, APageCutShortOrUndecodableIsFetchedAgainAndShown) {
  using TDamage = std::function<std::string(const std::string&)>;
  const TDamage cutInHalf = [](const std::string& b) { return b.substr(0, b.size() / 2); };
  const TDamage empty = [](const std::string&) { return std::string(); };
  const TDamage undecodable = Undecodable;
  const struct {
    const char* name;
    int page;
    TDamage damage;
    // The fetch finds a file cut short; one that is whole but undecodable is found when shown.
    bool atFetch;
  } cases[] = {
      {"first page cut in half", 1, cutInHalf, true},
      {"third page empty", 3, empty, true},
      {"first page undecodable", 1, undecodable, false},
      {"third page undecodable", 3, undecodable, false},
  };
  static const tools::TSamplePlant plant;
  const int32_t id = SampleImage(4);
  ASSERT_NE(id, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    ASSERT_EQ(Display(id, "ALL"), com::S_OK);
    const std::string page = std::to_string(c.page);
    const std::string name = Stem(id) + "00" + page;
    const std::string body = plant.PageImage(id, c.page);
    ASSERT_EQ(ReadBytes(CacheFolder() / name), body);
    for (int p = 1; p < c.page; ++p) Run("actPageNext");
    const QImage right = Frame().ImageHandler->Page();
    ASSERT_FALSE(right.isNull());
    std::ofstream(CacheFolder() / name, std::ios::binary | std::ios::trunc) << c.damage(body);

    service_->ClearRequests();
    ASSERT_EQ(Display(id, "ALL"), com::S_OK);
    EXPECT_EQ(PagesAsked(), c.atFetch || c.page == 1 ? std::vector<std::string>{page}
                                                     : std::vector<std::string>{});
    for (int p = 1; p < c.page; ++p) Run("actPageNext");
    EXPECT_EQ(PagesAsked(), (std::vector<std::string>{page}));
    EXPECT_EQ(ViewEvents(), 1);
    EXPECT_EQ(ui_.MessageCount(), 0u) << ui_.Texts()[0];
    EXPECT_TRUE(Frame().HasImage());
    EXPECT_EQ(ShownFile(), name);
    EXPECT_EQ(PageLabel(), page + "/4");
    EXPECT_TRUE(Frame().ImageHandler->Page() == right);
    EXPECT_EQ(ReadBytes(CacheFolder() / name), body);
  }
}

// When the service sends the page undecodable again, it is asked for once and the reader's
// message is shown, as for any page that cannot be read.
TEST_F(DamagedCache, APageUndecodableAgainIsToldOnce) {
  static const tools::TSamplePlant plant;
  const int32_t id = SampleImage(2);
  const std::string bad = Undecodable(plant.PageImage(id, 1));
  service_->SetHandler("GETIMAGEPAGE", [&](const tools::TServiceRequest& r) {
    const int page = std::atoi(r.Param("PageNo").c_str());
    return tools::TServiceAnswer{200, "", page == -1  ? "2"
                                          : page == 1 ? bad
                                                      : plant.PageImage(id, page)};
  });
  ASSERT_EQ(Display(id, "ALL"), com::S_OK);
  EXPECT_EQ(PagesAsked(), (std::vector<std::string>{"1", "2", "1"}));
  ASSERT_EQ(ui_.MessageCount(), 1u);
  EXPECT_NE(ui_.Texts()[0].find(Stem(id) + "001"), std::string::npos) << ui_.Texts()[0];
  EXPECT_FALSE(Frame().HasImage());
  EXPECT_EQ(Text(Frame().lblMessage), "Missing " + (CacheFolder() / (Stem(id) + "001")).string());
  // The next page shows; coming back tells again without asking: once per fetch of a document.
  Run("actPageNext");
  EXPECT_TRUE(Frame().HasImage());
  EXPECT_EQ(PageLabel(), "2/2");
  Run("actPageBack");
  EXPECT_FALSE(Frame().HasImage());
  EXPECT_EQ(PagesAsked().size(), 3u);
  EXPECT_EQ(ui_.MessageCount(), 2u);
}

}  // namespace
}  // namespace corvinel::testing
