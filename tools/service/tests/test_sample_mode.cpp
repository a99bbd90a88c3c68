// Sample mode driven through the service client, as the controls drive it.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "client/SearchManagerClient.h"
#include "core/Criteria.h"
#include "core/Index.h"
#include "core/Order.h"
#include "platform/rtl/Exception.h"
#include "tools/service/SamplePlant.h"
#include "tools/service/SampleService.h"
#include "tools/service/SampleStore.h"
#include "tools/service/Service.h"
#include "tools/service/tests/SampleModeTest.h"

namespace corvinel::tools {
namespace {

namespace fs = std::filesystem;

// Drives the sample service through its client and compares the answers with the fixture's own
// plant, whose records supply both the search terms and the expected results. Tests of lasting
// state change something, call StartService again on the same root and take a new client, so that
// what they read must come from the store. Logged events are checked by opening the store's
// database file directly. The last test needs no service and compares two freshly built plants.
TEST_F(SampleModeTest, DemoOrderLoadsWithItsStoredSearches) {
  auto client = Client();
  client->LoadOrder();
  const TOrder& order = *client->Order;
  EXPECT_EQ(order.OrderInfo().OrderID(), kDemoOrder);
  EXPECT_EQ(order.OrderInfo().Company(), kDemoCompany);
  EXPECT_FALSE(order.OrderInfo().RecordID().empty());
  ASSERT_GE(order.SearchSets().Count(), 3);
  std::string types;
  for (int i = 0; i < order.SearchSets().Count(); ++i) {
    const TSearchSet& set = *order.SearchSets().Items(i);
    // Collected into one string so that the checks after the loop do not depend on the order of
    // the stored sets.
    types += set.Criteria()->SearchType() + " ";
    EXPECT_GT(set.Indexes().Count(), 0) << set.Criteria()->SearchType();
    EXPECT_FALSE(set.DateRun().empty());
    EXPECT_EQ(set.MDYEffectiveDateFrom(), "01/01/2004");
    EXPECT_EQ(set.MDYEffectiveDateTo(), LatestFiling());
  }
  EXPECT_NE(types.find("NAME"), std::string::npos);
  EXPECT_NE(types.find("LEGAL"), std::string::npos);
  // One LOGEVENTS per stored set, as the client does at load time.
  EXPECT_EQ(Count("LOGEVENTS"), order.SearchSets().Count());
}

TEST_F(SampleModeTest, EachSearchTypeFindsThePlantRecord) {
  // A release: it has parties, a legal, an address and related documents.
  const TIndex* target = nullptr;
  for (int i = 0; i < plant_.Records().Count() && !target; ++i)
    if (plant_.Records().Items(i)->DocType() == "RELEASE") target = plant_.Records().Items(i);
  // Stops here when the plant has no release, since everything below reads through this pointer.
  ASSERT_NE(target, nullptr);
  const TParty& owner = *target->Grantees().Items(0);
  auto client = Client();
  // Fills in only the fields that the search type needs, copied from the target record, so the
  // target has to be among the answers. The variant matters for NAME alone: 0 asks by a name
  // variation with a wildcard, 1 by a grantee party.
  auto run = [&](const std::string& type, int variant) {
    TCriteria c;
    c.SearchType() = type;
    c.ID() = "7";
    TIndex& w = *c.Indexes().NewItem();
    if (type == "NAME" && variant == 0) {
      TParty* v = c.SearchOptions()->NameVariations().NewItem();
      // A last name of ABCDEF is asked for as ABC%. A name shorter than three letters is taken
      // whole.
      v->Last() = owner.Last().substr(0, 3) + "%";
      v->First() = owner.First();
    } else if (type == "NAME") {
      TParty* p = w.Grantees().NewItem();
      p->Last() = owner.Last();
      p->First() = owner.First();
    } else if (type == "DOC") {
      w.DocNo() = target->DocNo();
    } else if (type == "BOOK") {
      w.BookNo() = target->BookNo();
      w.PageNo() = target->PageNo();
    } else if (type == "RELATED") {
      TRelated* r = w.Relateds().NewItem();
      r->RDocNo() = target->Relateds().Items(0)->RDocNo();
    } else if (type == "LEGAL") {
      const TLand& land = *target->Lands().Items(0);
      // LandList hands out items by a more general type, so the cast is needed to reach the lot,
      // block and subdivision. It holds only as long as the new item really is a TLand.
      TLand* l = static_cast<TLand*>(w.LandList().NewItem());
      l->Lots() = land.Lots();
      l->Blocks() = land.Blocks();
      // Only the first four characters are given, so the search has to match on part of the
      // subdivision name.
      l->Subdivision() = land.Subdivision().substr(0, 4);
    } else if (type == "ADDRESS") {
      const TAddress& a = *target->Addresses().Items(0);
      TAddress* x = w.Addresses().NewItem();
      x->StreetNo() = a.StreetNo();
      x->StreetName() = a.StreetName();
    }
    return client->Search(c);
  };
  const std::pair<const char*, int> table[] = {{"NAME", 0},   {"NAME", 1},    {"DOC", 0},
                                               {"BOOK", 0},   {"RELATED", 0}, {"LEGAL", 0},
                                               {"ADDRESS", 0}};
  for (const auto& [type, variant] : table) {
    SCOPED_TRACE(std::string(type) + " " + std::to_string(variant));
    std::unique_ptr<TSearchSet> set = run(type, variant);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->Criteria()->SearchType(), type);  // the criteria come back
    EXPECT_EQ(set->Criteria()->ID(), "7");
    EXPECT_FALSE(set->DateRun().empty());
    // Gathered over the whole answer, because the target may stand anywhere among the records.
    bool found = false;
    for (int i = 0; i < set->Indexes().Count(); ++i) {
      const TIndex& r = *set->Indexes().Items(i);
      found |= r.DocNo() == target->DocNo();
      if (std::string(type) == "LEGAL") {
        // Checked on each record, not just the target: a legal search may not bring in other lots.
        EXPECT_EQ(r.Lands().Items(0)->Lots(), target->Lands().Items(0)->Lots());
      }
      if (std::string(type) == "NAME") {
        // Each answer must carry the owner's first name on either side, as grantor or grantee. The
        // last name is left out because variant 0 asks for it with a wildcard and may rightly find
        // others.
        bool named = false;
        for (int g = 0; g < r.Grantors().Count(); ++g)
          named |= r.Grantors().Items(g)->First() == owner.First();
        for (int g = 0; g < r.Grantees().Count(); ++g)
          named |= r.Grantees().Items(g)->First() == owner.First();
        EXPECT_TRUE(named) << r.DocNo();
      }
    }
    EXPECT_TRUE(found) << set->Indexes().Count() << " records";
    // A document number or a book and page names one record, so a second answer would mean the
    // match is too loose.
    if (std::string(type) == "DOC" || std::string(type) == "BOOK") {
      EXPECT_EQ(set->Indexes().Count(), 1);
    }
    if (std::string(type) == "RELATED") {
      EXPECT_GE(set->Indexes().Count(), 2);  // the mortgage and the documents citing it
    }
  }
}

// One criteria object serves all the searches and is changed between them, so each step inherits
// what the earlier ones set. The wildcard name stays throughout, and the 2010 dates are still in
// place for the unknown type.
TEST_F(SampleModeTest, SearchHonoursMaxRowsDatesAndUnknownTypes) {
  auto client = Client();
  TCriteria c;
  c.SearchType() = "NAME";
  c.SearchOptions()->NameVariations().NewItem()->Last() = "%";
  c.SearchOptions()->MaxRows() = "5";
  auto set = client->Search(c);
  EXPECT_EQ(set->Indexes().Count(), 5);
  // Cutting the answer short is not silent: the single warning says that these are the first 5 of
  // a larger number.
  ASSERT_EQ(set->Warnings().Count(), 1);
  EXPECT_NE(set->Warnings().Items(0)->Value().find("first 5 of"), std::string::npos);

  // The limit has to be cleared first, or the dated search would still stop at five records.
  c.SearchOptions()->MaxRows() = "";
  c.SearchOptions()->DateFrom() = "01/01/2010";
  c.SearchOptions()->DateTo() = "12/31/2010";
  set = client->Search(c);
  EXPECT_GT(set->Indexes().Count(), 0);
  // Dates are written MM/DD/YYYY, so the text from position 6 is the year: 03/14/2010 gives 2010.
  for (int i = 0; i < set->Indexes().Count(); ++i)
    EXPECT_EQ(set->Indexes().Items(i)->FiledDate().substr(6), "2010");

  // A search type the service does not know is no error. It gives an empty set with one warning.
  c.SearchType() = "DATA TREE APN";
  set = client->Search(c);
  EXPECT_EQ(set->Indexes().Count(), 0);
  EXPECT_EQ(set->Warnings().Count(), 1);

  // A body that is no criteria fails that request only.
  std::string answer;
  EXPECT_THROW(client->SendRequest(acSearch, "<SearchCriteria", answer, true), Exception);
  // The criteria still hold the unknown type, so this shows only that the service goes on
  // answering after the broken body.
  EXPECT_NO_THROW(client->Search(c));
}

// The effective dates are the overlap of the range asked for and the range of the plant: the later
// of the two starts and the earlier of the two ends. Asking for 1990 to 2099 gives 01/01/2004 up
// to the latest filing, and an empty end counts as open.
TEST_F(SampleModeTest, SearchesCarryThePartOfTheirDateRangeThePlantCovers) {
  const std::string latest = LatestFiling();
  // Ten characters is the length of MM/DD/YYYY. Without this check an empty date could match an
  // equally empty answer.
  ASSERT_EQ(latest.size(), 10u);
  struct Case {
    std::string from, to;        // the search's range
    std::string mdyFrom, mdyTo;  // the answer's effective dates
  } cases[] = {
      {"", "", "01/01/2004", latest},
      {"01/01/2010", "12/31/2010", "01/01/2010", "12/31/2010"},
      {"01/01/1990", "12/31/2099", "01/01/2004", latest},
      {"", "06/30/2005", "01/01/2004", "06/30/2005"},
  };
  auto client = Client();
  for (const Case& c : cases) {
    TCriteria criteria;
    criteria.SearchType() = "NAME";
    criteria.SearchOptions()->NameVariations().NewItem()->Last() = "%";
    criteria.SearchOptions()->DateFrom() = c.from;
    criteria.SearchOptions()->DateTo() = c.to;
    auto set = client->Search(criteria);
    EXPECT_EQ(set->MDYEffectiveDateFrom(), c.mdyFrom) << c.from << " - " << c.to;
    EXPECT_EQ(set->MDYEffectiveDateTo(), c.mdyTo) << c.from << " - " << c.to;
  }
}

TEST_F(SampleModeTest, SavedOrderSurvivesARestart) {
  // Kept outside the inner block, which ends the first client's life before the service is
  // restarted.
  std::string recordID;
  {
    auto client = Client();
    client->LoadOrder();
    recordID = client->Order->OrderInfo().RecordID();
    TCriteria c;
    c.SearchType() = "DOC";
    c.Indexes().NewItem()->DocNo() = plant_.Records().Items(3)->DocNo();
    std::unique_ptr<TSearchSet> set = client->Search(c);
    // The set is given its new owner, then release() gives up the pointer, so that the unique_ptr
    // does not delete a set that the order's list now holds. `set` is null from there on.
    set->SetOwner(&client->Order->SearchSets());
    // The qualified name calls the base list's own Add, whatever the derived list declares under
    // that name.
    client->Order->SearchSets().TDataObjectList::Add(set.release());
    client->Order->OrderInfo().Legal() = "Changed legal";
    client->SaveOrder();
    // Saving an existing order must update it in place; a new record ID would mean that a second
    // one was made.
    EXPECT_EQ(client->Order->OrderInfo().RecordID(), recordID);
  }
  StartService();  // a new service on the same root
  auto client = Client();
  client->LoadOrder();
  const TOrder& order = *client->Order;
  EXPECT_EQ(order.OrderInfo().RecordID(), recordID);
  EXPECT_EQ(order.OrderInfo().Legal(), "Changed legal");
  // The added set was last when the order was saved, so this also checks that the order of the
  // sets survives.
  const TSearchSet& last = *order.SearchSets().Items(order.SearchSets().Count() - 1);
  EXPECT_EQ(last.Criteria()->SearchType(), "DOC");
  ASSERT_EQ(last.Indexes().Count(), 1);
  EXPECT_EQ(last.Indexes().Items(0)->DocNo(), plant_.Records().Items(3)->DocNo());

  // The search's own event was kept in the event table, not in the order.
  TSampleStore store(root_ / "service" / "store.db");
  bool logged = false;
  // The demo order may hold other events too, so one SEARCH event anywhere in the table is enough.
  for (const TStoredEvent& e : store.Events(kDemoOrder)) logged |= e.Action == "SEARCH";
  EXPECT_TRUE(logged);
}

// Follows the company's order list through one store: 1001 at first, 1001|2002 after the second
// order is created, and 1001 again after it is deleted. The later two lists are read after a
// restart, so they cannot come from the running service's memory.
TEST_F(SampleModeTest, OrderListActionsStaySoAcrossRestarts) {
  std::string orders;
  Client()->GetOrders(kDemoCompany, orders);
  EXPECT_EQ(orders, kDemoOrder);
  // A company without orders gets an empty list, not an error.
  Client()->GetOrders("Nobody Title", orders);
  EXPECT_EQ(orders, "");

  auto created = Client("2002");
  created->SaveOrderInfo();  // creates the order
  EXPECT_FALSE(created->Order->OrderInfo().RecordID().empty());
  EXPECT_FALSE(created->Order->OrderInfo().StartDate().empty());
  // A header save of the demo order keeps its stored searches.
  Client()->SaveOrderInfo();

  StartService();
  Client()->GetOrders(kDemoCompany, orders);
  EXPECT_EQ(orders, "1001|2002");
  auto demo = Client();
  demo->LoadOrder();
  // This client had not loaded the order before its header was saved above, so its sets would be
  // lost if that save replaced the whole order.
  EXPECT_GE(demo->Order->SearchSets().Count(), 3);

  Client("2002")->DeleteOrder();
  StartService();
  Client()->GetOrders(kDemoCompany, orders);
  EXPECT_EQ(orders, kDemoOrder);
}

// A page is found by book and page or by document number, and the answer is the image ID. Finding
// nothing is an ordinary answer with the text NOT FOUND, also when no field is filled in; an
// exception would fail the test.
TEST_F(SampleModeTest, QuickImageSearchByBookPageAndDocument) {
  const TIndex* multi = nullptr;
  for (int i = 0; i < plant_.Records().Count() && !multi; ++i)
    if (plant_.Records().Items(i)->Pages() == "3") multi = plant_.Records().Items(i);
  ASSERT_NE(multi, nullptr);
  // The document has three pages, so one that starts at page 120 ends at 122, which is its first
  // page plus 2.
  const std::string lastPage = std::to_string(std::stoi(multi->PageNo()) + 2);
  struct {
    std::string book, page, doc, expected;
  } cases[] = {
      {multi->BookNo(), multi->PageNo(), "", multi->ImageID()},
      {multi->BookNo(), lastPage, "", multi->ImageID()},  // a later page of the same document
      {"", "", multi->DocNo(), multi->ImageID()},
      {"", "", "1999K999999", "NOT FOUND"},
      {"1", "1", "", "NOT FOUND"},
      {"", "", "", "NOT FOUND"},
  };
  auto client = Client();
  for (const auto& c : cases) {
    std::string answer;
    // The document number follows the answer in the argument list, while the table keeps it next
    // to the page.
    client->QuickImageSearch(c.book, c.page, answer, c.doc);
    EXPECT_EQ(answer, c.expected) << c.book << "/" << c.page << " " << c.doc;
  }
}

TEST_F(SampleModeTest, PagesAreG4TiffImagesOfTheDocument) {
  const TIndex& record = *plant_.Records().Items(10);
  const int32_t image = std::stoi(record.ImageID());
  const int pages = std::stoi(record.Pages());
  auto client = Client();
  client->Compression = 0;  // as the image viewer
  // Page -1 asks for the number of pages instead of an image, so no file name is needed. An
  // unknown image has 0 pages.
  EXPECT_EQ(client->GetImagePage(image, -1, "", nullptr), pages);
  EXPECT_EQ(client->GetImagePage(999, -1, "", nullptr), 0);

  std::string info;
  client->GetDocInfoFromImgID(record.ImageID(), info);
  TIndex read;
  read.FromXMLString(info);
  EXPECT_EQ(read.DocNo(), record.DocNo());

  const fs::path file = root_ / "page.tif";
  // The first and the last page. Both are fetched even if the document has a single page, which
  // keeps the number of downloads at two for the event count at the end.
  for (int page : {1, pages}) {
    // Both downloads use the same file name, so a failed second one must stop the test here, or
    // the first page's file would be examined again.
    ASSERT_EQ(client->GetImagePage(image, page, file.string(), nullptr), 1)
        << client->LastPageError;
    TIFF* tif = TIFFOpen(file.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    uint32_t width = 0, height = 0;
    uint16_t compression = 0, bits = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    EXPECT_EQ(compression, COMPRESSION_CCITTFAX4);
    EXPECT_EQ(bits, 1);
    EXPECT_GT(width, 1000u);
    // Ink on the page, but far from all of it: drawn text and lines.
    std::vector<uint8_t> row(static_cast<size_t>(TIFFScanlineSize(tif)));
    long black = 0;
    for (uint32_t y = 0; y < height; ++y) {
      ASSERT_EQ(TIFFReadScanline(tif, row.data(), y, 0), 1);
      // Each set bit counts as one black pixel, so a byte adds between 0 and 8.
      for (uint8_t b : row) black += __builtin_popcount(b);
    }
    TIFFClose(tif);
    // A page of 1700 by 2200 pixels has 3,740,000, so more than 37,400 of them must be black and
    // fewer than 1,246,666. The width is cast first so that the product is worked out as a long.
    EXPECT_GT(black, static_cast<long>(width) * height / 100);
    EXPECT_LT(black, static_cast<long>(width) * height / 3);
  }
  // The page after the last has no image; the client gives up after its retries.
  EXPECT_EQ(client->GetImagePage(image, pages + 1, file.string(), nullptr), 0);
  // Every downloaded page was logged as a VIEW event with the image source.
  TSampleStore store(root_ / "service" / "store.db");
  int views = 0;
  for (const TStoredEvent& e : store.Events(kDemoOrder)) views += e.Action == "VIEW";
  // Two downloads succeeded, one for each round of the loop. Asking for the page count, reading
  // the document's data and the failed page after the last must leave no VIEW event.
  EXPECT_EQ(views, 2);
}

// The back file (recorded in 2004) comes a document to a file: the first page of such a document
// is a file of all its pages, as the image viewer takes a multi-page file; a later page still
// comes alone, and so does every page of a later document.
TEST_F(SampleModeTest, TheBackFileComesADocumentToAFile) {
  // Gives the first record with at least two pages from the wanted side of the plant, or null if
  // there is none.
  const auto find = [&](bool backFile) -> const TIndex* {
    for (int i = 0; i < plant_.Records().Count(); ++i) {
      const TIndex* r = plant_.Records().Items(i);
      // Comparing the two truth values serves both sides: true accepts only filings of 2004, false
      // only those of other years.
      if (std::stoi(r->Pages()) >= 2 && (r->FiledDate().substr(6) == "2004") == backFile) return r;
    }
    return nullptr;
  };
  // The pages of a downloaded file, each one's raw data (they differ: their feet are numbered).
  const auto pagesOf = [](const fs::path& file) {
    std::vector<std::string> pages;
    TIFF* tif = TIFFOpen(file.c_str(), "r");
    // An ASSERT returns without a value and so cannot stand in a lambda that returns a vector. The
    // check below it does the leaving.
    EXPECT_NE(tif, nullptr);
    if (!tif) return pages;
    // TIFFOpen has already read the first page's directory, so the body runs before
    // TIFFReadDirectory moves on. That call returns 0 after the last page, which ends the loop.
    do {
      uint16_t compression = 0;
      TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
      EXPECT_EQ(compression, COMPRESSION_CCITTFAX4);
      // Strip 0 is taken as stored, without decoding, so the same page matches in two files only
      // when its compressed bytes are identical.
      std::string data(size_t(TIFFRawStripSize(tif, 0)), '\0');
      TIFFReadRawStrip(tif, 0, data.data(), tmsize_t(data.size()));
      pages.push_back(data);
    } while (TIFFReadDirectory(tif));
    TIFFClose(tif);
    return pages;
  };
  const TIndex* old = find(true);
  const TIndex* later = find(false);
  ASSERT_TRUE(old && later);
  auto client = Client();
  client->Compression = 0;
  const fs::path file = root_ / "page.tif";
  const auto download = [&](const TIndex& r, int page) {
    EXPECT_EQ(client->GetImagePage(std::stoi(r.ImageID()), page, file.string(), nullptr), 1)
        << client->LastPageError;
    return pagesOf(file);
  };
  const auto whole = download(*old, 1);
  // Must come before the indexing below. The record was chosen with two or more pages, so once the
  // count is right whole[1] exists.
  ASSERT_EQ(whole.size(), size_t(std::stoi(old->Pages())));
  // Gives the later comparison its meaning: were both pages alike, the second download could be
  // the first page and still pass.
  EXPECT_NE(whole[0], whole[1]);
  const auto second = download(*old, 2);
  ASSERT_EQ(second.size(), 1u);
  // Page 2 fetched alone must be the same image as the second page of the whole file.
  EXPECT_EQ(second[0], whole[1]);
  EXPECT_EQ(download(*later, 1).size(), 1u);
}

// A layout starts out empty, is kept word for word over a restart, and is reset by saving an empty
// text. The analysis text goes the same way. The settings at the end mix what the service sends
// with defaults that the client holds itself.
TEST_F(SampleModeTest, LayoutsAnalysesAndSettingsAreKept) {
  auto client = Client();
  std::string layout;
  client->GetDefaultLayout(layout);
  EXPECT_EQ(layout, "");
  client->SaveLayout("<Layout Name=\"mine\"/>");
  client->SADataSave("analysis text");
  StartService();
  // The client is taken anew, so the texts read below cannot have stayed behind in the one that
  // saved them.
  client = Client();
  client->GetDefaultLayout(layout);
  EXPECT_EQ(layout, "<Layout Name=\"mine\"/>");
  std::string analysis;
  client->SADataLoad(analysis);
  EXPECT_EQ(analysis, "analysis text");
  client->SaveLayout("");  // reset
  client->GetDefaultLayout(layout);
  EXPECT_EQ(layout, "");

  rtl::TStringList& settings = client->GetSettings();
  EXPECT_EQ(settings.Values("AllowQuickImages"), "True");
  EXPECT_EQ(settings.Values("MaxRows"), "1000");
  EXPECT_EQ(settings.Values("ShowLayoutButton"), "TRUE");  // the layout designer is reachable
  EXPECT_EQ(settings.Values("PlantStartDate"), "01/01/2004");
  EXPECT_EQ(settings.Values("EffectiveDate"), LatestFiling());
  EXPECT_EQ(settings.Values("CanPrintImage"), "TRUE");  // the client's own defaults stay
  EXPECT_EQ(client->Order->OrderInfo().Company(), kDemoCompany);
}

TEST_F(SampleModeTest, AFixtureFileStillAnswersItsAction) {
  const fs::path fixtures = root_ / "fixtures";
  fs::create_directories(fixtures);
  // The file is named after the action it answers. The temporary stream closes at the end of this
  // statement, so the text is on disk before the service starts.
  std::ofstream(fixtures / "GETORDERS") << "7|8";
  StartService(fixtures);
  std::string orders;
  Client()->GetOrders(kDemoCompany, orders);
  EXPECT_EQ(orders, "7|8");
  std::string answer;
  Client()->QuickImageSearch("", "", answer, "none");
  EXPECT_EQ(answer, "NOT FOUND");  // no fixture: the sample answers
}

// The other tests build their expectations from a plant of their own, which works only if each
// plant comes out alike. The whole record list is compared as XML, and the counts make sure that
// there is enough of each kind to search for.
TEST(SamplePlantTest, TheSamePlantEveryTime) {
  TSamplePlant a, b;
  EXPECT_GE(a.Records().Count(), 200);
  EXPECT_EQ(a.Records().ToXMLString(), b.Records().ToXMLString());
  int releases = 0, withRelated = 0;
  for (int i = 0; i < a.Records().Count(); ++i) {
    const TIndex& r = *a.Records().Items(i);
    // A comparison adds 1 when true and 0 when false.
    releases += r.DocType() == "RELEASE";
    withRelated += r.Relateds().Count() > 0;
    const int pages = std::stoi(r.Pages());
    EXPECT_TRUE(pages >= 1 && pages <= 4) << r.DocNo();
  }
  EXPECT_GT(releases, 10);
  // Whole-number division: of 201 records, at least 101 must cite another document.
  EXPECT_GT(withRelated, a.Records().Count() / 2);
  // Pages are numbered from 1, so page 0 gives an empty image.
  EXPECT_EQ(a.PageImage(std::stoi(a.Records().Items(0)->ImageID()), 0), "");
}

}  // namespace
}  // namespace corvinel::tools
