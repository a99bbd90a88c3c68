// Page files are cached without a flush to disk, so a crash may leave one cut short; a page may
// also be whole but not decodable. Neither is ever shown: the viewer fetches that page again
// and shows the right one.
#include <fstream>
#include <functional>

#include "platform/image/gui/QtBitmap.h"
#include "tests/support/UndecodableTiff.h"
#include "tests/support/ViewerHarness.h"

namespace corvinel::testing {
namespace {

std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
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
    // The fetch finds a file cut short; one that is whole but undecodable (and carries no
    // checksum) is found when shown.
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
    const QImage right = Frame().ImageHandler->PageImage();
    ASSERT_FALSE(right.isNull());
    // Damage in place is caught at the fetch by the page's checksum as well; an undecodable
    // page without a checksum (one written back anew) is found only when it is shown.
    if (!c.atFetch) fs::remove(CacheFolder() / name);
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
    EXPECT_TRUE(Frame().ImageHandler->PageImage() == right);
    EXPECT_EQ(ReadBytes(CacheFolder() / name), body);
  }
}

// A page the service sends that cannot be decoded is a failed download, as one that is no TIFF
// page at all: told, the download ends, nothing lands in the cache.
TEST_F(DamagedCache, APageTheServiceSendsUndecodableIsAFailedDownload) {
  static const tools::TSamplePlant plant;
  const int32_t id = SampleImage(2);
  const std::string bad = Undecodable(plant.PageImage(id, 1));
  service_->SetHandler("GETIMAGEPAGE", [&](const tools::TServiceRequest& r) {
    const int page = std::atoi(r.Param("PageNo").c_str());
    return tools::TServiceAnswer{200, "",
                                 page == -1  ? "2"
                                 : page == 1 ? bad
                                             : plant.PageImage(id, page)};
  });
  Display(id, "ALL");
  EXPECT_EQ(PagesAsked(), (std::vector<std::string>{"1"}));
  ASSERT_EQ(ui_.MessageCount(), 1u);
  EXPECT_EQ(ui_.Texts()[0].rfind("Error: ", 0), 0u) << ui_.Texts()[0];
  EXPECT_EQ(Text(Frame().panDownloading), "Not Downloaded.");
  EXPECT_FALSE(Frame().HasImage());
  EXPECT_FALSE(fs::exists(CacheFolder() / (Stem(id) + "001")));
}

// A later page is checked whole at its download and read when it is shown. One the service
// sends whole but undecodable passes that check: shown, it is a damaged page, fetched again; a
// right one then shows, and one that stays undecodable is told in the system's message and
// shows as missing, nothing else lost.
TEST_F(DamagedCache, ALaterPageTheServiceSendsUndecodableIsFetchedAgainWhenShown) {
  static const tools::TSamplePlant plant;
  const int32_t id = SampleImage(3);
  ASSERT_NE(id, 0);
  for (const bool staysBad : {false, true}) {
    SCOPED_TRACE(staysBad ? "stays undecodable" : "right the second time");
    TearDown();
    SetUp();
    const std::string bad = Undecodable(plant.PageImage(id, 3));
    int sent3 = 0;
    service_->SetHandler("GETIMAGEPAGE", [&](const tools::TServiceRequest& r) {
      const int page = std::atoi(r.Param("PageNo").c_str());
      if (page == 3 && (sent3++ == 0 || staysBad)) return tools::TServiceAnswer{200, "", bad};
      return tools::TServiceAnswer{200, "", page == -1 ? "3" : plant.PageImage(id, page)};
    });
    ASSERT_EQ(Display(id, "ALL"), com::S_OK);
    EXPECT_EQ(PagesAsked(), (std::vector<std::string>{"1", "3", "2"}));
    EXPECT_EQ(ui_.MessageCount(), 0u);
    ASSERT_TRUE(Frame().HasImage());
    EXPECT_EQ(PageLabel(), "1/3");

    service_->ClearRequests();
    Run("actPageNext");
    Run("actPageNext");
    const std::string name = Stem(id) + "003";
    EXPECT_EQ(PagesAsked(), (std::vector<std::string>{"3"}));
    EXPECT_EQ(ViewEvents(), 1);
    if (staysBad) {
      ASSERT_EQ(ui_.MessageCount(), 1u);
      EXPECT_EQ(ui_.Texts()[0].rfind("TIFF file ", 0), 0u) << ui_.Texts()[0];
      EXPECT_FALSE(Frame().HasImage());
      EXPECT_EQ(Text(Frame().lblMessage), "Missing " + (CacheFolder() / name).string());
      EXPECT_FALSE(fs::exists(CacheFolder() / name));
    } else {
      EXPECT_EQ(ui_.MessageCount(), 0u) << ui_.Texts()[0];
      ASSERT_TRUE(Frame().HasImage());
      EXPECT_EQ(ShownFile(), name);
      EXPECT_EQ(PageLabel(), "3/3");
      EXPECT_EQ(ReadBytes(CacheFolder() / name), plant.PageImage(id, 3));
      EXPECT_TRUE(Frame().ImageHandler->PageImage() == image::ReadQImage(CacheFolder() / name, 0));
    }
    // The pages before it are still there and show.
    Run("actFirst");
    EXPECT_TRUE(Frame().HasImage());
    EXPECT_EQ(PageLabel(), "1/3");
  }
}

// The first page is read once, when its download is checked, and shown from that read; a first
// page whose file changed after the fetch is shown from the file.
TEST_F(DamagedCache, TheFirstPageShowsAsReadAtTheFetchWhileItsFileStays) {
  static const tools::TSamplePlant plant;
  const int32_t id = SampleImage(2);
  ASSERT_NE(id, 0);
  ASSERT_EQ(Display(id, "ALL"), com::S_OK);
  const fs::path first = CacheFolder() / (Stem(id) + "001");
  EXPECT_TRUE(Frame().ImageHandler->PageImage() == image::ReadQImage(first, 0));
  EXPECT_EQ(Frame().ImageHandler->PageCount(), 1);

  // Fetched anew, and between the fetch and the display the first page's file becomes the
  // second page.
  for (const char* page : {"001", "002"}) fs::remove(CacheFolder() / (Stem(id) + page));
  service_->ClearRequests();
  Frame().LoadImage();
  EXPECT_EQ(PagesAsked(), (std::vector<std::string>{"1", "2"}));
  fs::remove(first);
  std::ofstream(first, std::ios::binary) << plant.PageImage(id, 2);
  Frame().DisplayPage();
  EXPECT_TRUE(Frame().HasImage());
  EXPECT_TRUE(Frame().ImageHandler->PageImage() ==
              image::ReadQImage(CacheFolder() / (Stem(id) + "002"), 0));
}

}  // namespace
}  // namespace corvinel::testing
