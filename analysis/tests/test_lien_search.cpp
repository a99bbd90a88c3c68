// The lien search: against the in-process service (the criteria as the service reads them, a
// failed request) and against a fake client (what each search asks, the cutoff, the records and
// owners it reports, every failure leaving the analysis as it was).
#include <gtest/gtest.h>

#include <functional>

#include <memory>
#include <string>
#include <vector>

#include "analysis/Analysis.h"
#include "analysis/AnalysisClient.h"
#include "analysis/LienSearch.h"
#include "analysis/Owners.h"
#include "core/Criteria.h"
#include "core/Index.h"
#include "tests/support/ClientTestSupport.h"

namespace corvinel {
namespace {

using testing::ClientTest;

std::unique_ptr<TAnalysisIndex> Conveyance(int32_t id, rtl::TDateTime date, const char* grantor,
                                           const char* grantee) {
  auto record = std::make_unique<TAnalysisIndex>();
  record->iRecordID = id;
  record->DocType = "DEED";
  record->Date = date;
  record->Grantors.Add(grantor);
  record->Grantees.Add(grantee);
  record->InChain = true;
  return record;
}

std::string AnswerWith(const char* id, const char* docType) {
  TSearchSet set;
  TIndex* record = set.Indexes().NewItem();
  record->ID() = id;
  record->DocType() = docType;
  record->BookType() = "OR";
  record->BookNo() = "7";
  record->PageNo() = "8";
  return set.ToXMLString();
}

// Judgements (searched by name, released by satisfaction or release) and mortgages; a chain of
// two conveyances, no cutoff, and a record an earlier lien search added.
void PrepareChain(TAnalysis& analysis) {
  analysis.LoadSettings(
      "Assignment0_DocType=JUDGMENT\r\nAssignment0_AssType=2\r\n"
      "Assignment0_Releases=SATISFACTION|RELEASE\r\n"
      "Assignment1_DocType=MORTGAGE\r\nAssignment1_AssType=1\r\n");
  analysis.Indexes.push_back(Conveyance(1, rtl::EncodeDate(2000, 1, 1), "SELLER, SAM", "SMITH, J"));
  analysis.Indexes.push_back(Conveyance(2, rtl::EncodeDate(2005, 3, 4), "SMITH, J", "DOE, JOHN M"));
  auto old = std::make_unique<TAnalysisIndex>();
  old->iRecordID = 77;
  old->IsAddedByLienSearch = true;
  analysis.Indexes.push_back(std::move(old));
  analysis.Chain = {analysis.Indexes[0].get(), analysis.Indexes[1].get()};
  analysis.CutoffDate = -149000.0;
}

class LienSearchTest : public ClientTest {
 protected:
  void Prepare(TAnalysis& analysis) {
    PrepareChain(analysis);
    analysis.SearchManagerClient = &Start();
  }

  std::vector<std::unique_ptr<TCriteria>> SentCriteria() {
    std::vector<std::unique_ptr<TCriteria>> sent;
    for (const auto& request : RequestsOf("SEARCH")) {
      auto criteria = std::make_unique<TCriteria>();
      criteria->FromXMLString(request.Body);
      sent.push_back(std::move(criteria));
    }
    return sent;
  }
};

std::string Names(const TCriteria& criteria) {
  std::string names;
  const TParties& parties = criteria.Indexes().Items(0)->Grantors();
  for (int i = 0; i < parties.Count(); ++i) names += parties.Items(i)->Full() + ";";
  return names;
}

// One search the lien search sent: its type; the names searched (NAME) or the record whose
// releases it asks for (RELATED: "book type book/page", or the document number); the end of
// its period and its document types.
struct SentSearch {
  const char* type;
  const char* subject;
  const char* dateTo;
  const char* docTypeList;
};

std::string Subject(const TCriteria& c) {
  if (c.Indexes().Count() != 1) return "<no subject record>";
  if (c.SearchType() == "NAME") return Names(c);
  const TRelateds& relateds = c.Indexes().Items(0)->Relateds();
  if (relateds.Count() != 1) return "<no related record>";
  const TRelated& r = *relateds.Items(0);
  if (!r.RDocNo().empty()) return r.RBookNo().empty() ? r.RDocNo() : "<both book and number>";
  return r.RBookType() + " " + r.RBookNo() + "/" + r.RPageNo();
}

// What every lien search sets over the settings.
void ExpectSent(const TCriteria& c, const SentSearch& expected) {
  const TSearchOptions& o = *c.SearchOptions();
  EXPECT_EQ(c.SearchType(), expected.type);
  EXPECT_EQ(Subject(c), expected.subject);
  EXPECT_EQ(o.DateTo(), expected.dateTo);
  EXPECT_EQ(o.DocTypeList(), expected.docTypeList);
  if (std::string(expected.type) == "NAME") {
    EXPECT_EQ(o.DocTypes(), "ENCUMBRANCES");
  } else {
    EXPECT_EQ(o.UseAR(), "1");
    EXPECT_EQ(o.bIncludeOrders(), "FALSE");
  }
}

TEST_F(LienSearchTest, SendsTheExactCriteriaAndAddsEachHitOnce) {
  TAnalysis analysis;
  Prepare(analysis);
  Service().SetHandler("SEARCH", [](const tools::TServiceRequest& request) {
    tools::TServiceAnswer answer;
    const bool related = request.Body.find("RELATED") != std::string::npos;
    answer.Body = related ? AnswerWith("501", "RELEASE") : AnswerWith("500", "JUDGMENT");
    return answer;
  });
  std::vector<std::string> progress;
  TLienSearch search(analysis);
  search.OnProgress = [&](const std::string& text, const std::string& caption) {
    EXPECT_EQ(caption, "Lien Searching");
    progress.push_back(text);
  };
  search.Run();

  const auto sent = SentCriteria();
  const SentSearch expected[] = {
      {"NAME", "DOE, JOHN;DOE, M%;", "", "JUDGMENT,"},
      {"RELATED", "OR 7/8", "", "RELEASE,SATISFACTION,"},
      {"NAME", "SMITH, J%;", "03/04/2005", "JUDGMENT,"},
      {"NAME", "SELLER, SAM;", "01/01/2000", "JUDGMENT,"},
  };
  ASSERT_EQ(sent.size(), std::size(expected));
  for (size_t i = 0; i < sent.size(); ++i) {
    SCOPED_TRACE(i);
    ExpectSent(*sent[i], expected[i]);
    if (sent[i]->SearchType() == "NAME") {
      EXPECT_EQ(sent[i]->SearchOptions()->UseNickName(), "FALSE");
    }
  }
  ASSERT_EQ(progress.size(), 3u);
  EXPECT_TRUE(progress[0].ends_with("\r\n(through Effective Date).")) << progress[0];
  EXPECT_TRUE(progress[1].starts_with("Searching ")) << progress[1];
  EXPECT_TRUE(progress[1].ends_with("\r\n(through 03/04/2005).")) << progress[1];

  // The earlier lien-search record is replaced; the judgement and its release join once.
  std::vector<int32_t> ids;
  for (const auto& record : analysis.Indexes) {
    ids.push_back(record->iRecordID);
    if (record->iRecordID >= 500) {
      EXPECT_TRUE(record->IsAddedByLienSearch);
    }
  }
  EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 500, 501}));
  EXPECT_EQ(analysis.Owners->Count(), 3);
}

TEST_F(LienSearchTest, AFailedSearchLeavesTheAnalysisAsItWas) {
  TAnalysis analysis;
  Prepare(analysis);
  int calls = 0;
  Service().SetHandler("SEARCH", [&calls](const tools::TServiceRequest&) {
    tools::TServiceAnswer answer;
    if (++calls >= 3) {
      answer.Status = 500;
      return answer;
    }
    answer.Body = AnswerWith("500", "JUDGMENT");
    return answer;
  });
  const std::string before = analysis.SaveToText();
  EXPECT_THROW(analysis.LienSearch(), Exception);
  EXPECT_EQ(analysis.SaveToText(), before);
  EXPECT_EQ(analysis.Owners->Count(), 0);
}

TEST_F(LienSearchTest, NoClientSearchesNothing) {
  TAnalysis analysis;
  Prepare(analysis);
  analysis.SearchManagerClient = nullptr;
  analysis.LienSearch();
  EXPECT_TRUE(RequestsOf("SEARCH").empty());
  EXPECT_EQ(analysis.Indexes.size(), 3u);
}

// ---------------------------------------------------------------------------------------------
// Against a fake client

// Keeps what each search was sent (as the service would read it) and answers from a function.
// Its settings are ones the lien search must keep (MaxRows) or override (the rest).
class FakeClient : public IAnalysisClient {
 public:
  void ApplySettingsToCriteria(TCriteria& Criteria) override {
    ++applied;
    TSearchOptions& o = *Criteria.SearchOptions();
    o.MaxRows() = "250";
    o.DocTypes() = "ALL";
    o.DocTypeList() = "EVERYTHING,";
    o.DateTo() = "12/31/2099";
    o.UseNickName() = "FALSE";
    o.UseInitial() = "FALSE";
    o.UseSoundex() = "TRUE";
    o.SoundexMatchingPercent() = "10";
    o.UseAR() = "0";
    o.bIncludeOrders() = "TRUE";
    Criteria.SearchType() = "BOOK";
  }

  std::unique_ptr<TSearchSet> Search(const TCriteria& Criteria) override {
    auto copy = std::make_unique<TCriteria>();
    copy->FromXMLString(Criteria.ToXMLString());
    sent.push_back(std::move(copy));
    if (sent.size() == failAt) throw Exception("This County is not available at this time.");
    return answer ? answer(*sent.back()) : nullptr;
  }

  int applied = 0;
  std::vector<std::unique_ptr<TCriteria>> sent;
  std::size_t failAt = 0;  // the search (counted from 1) that fails; 0: none
  std::function<std::unique_ptr<TSearchSet>(const TCriteria&)> answer;
};

struct Hit {
  const char* id;
  const char* docType;
  const char* bookNo;  // "" for a record known by its document number
};

std::unique_ptr<TSearchSet> SetOf(std::initializer_list<Hit> hits) {
  auto set = std::make_unique<TSearchSet>();
  for (const Hit& hit : hits) {
    TIndex* record = set->Indexes().NewItem();
    record->ID() = hit.id;
    record->DocType() = hit.docType;
    record->DocNo() = std::string("D-") + hit.id;
    if (*hit.bookNo) {
      record->BookType() = "OR";
      record->BookNo() = hit.bookNo;
      record->PageNo() = "8";
    }
  }
  return set;
}

// Searched names ("NAME" criteria), one text per search.
std::vector<std::string> NameSearches(const FakeClient& client) {
  std::vector<std::string> names;
  for (const auto& c : client.sent)
    if (c->SearchType() == "NAME") names.push_back(Names(*c));
  return names;
}

class FakeLienSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    PrepareChain(analysis_);
    analysis_.SearchManagerClient = &client_;
  }
  std::vector<int32_t> Ids() const {
    std::vector<int32_t> ids;
    for (const auto& record : analysis_.Indexes) ids.push_back(record->iRecordID);
    return ids;
  }

  TAnalysis analysis_;
  FakeClient client_;
};

TEST_F(FakeLienSearch, EachSearchTakesTheSettingsThenItsOwnOptions) {
  analysis_.NameMatching.NickNames = true;
  analysis_.NameMatching.FirstInitial = true;
  analysis_.NameMatching.Soundex = false;
  analysis_.NameMatching.SoundexPercent = 85;
  client_.answer = [](const TCriteria& c) {
    return c.SearchType() == "NAME" && Names(c).starts_with("DOE, JOHN")
               ? SetOf({{"500", "JUDGMENT", "7"}, {"600", "JUDGMENT", ""}})
               : nullptr;
  };
  TLienSearch(analysis_).Run();

  const SentSearch expected[] = {
      {"NAME", "DOE, JOHN;DOE, M%;", "", "JUDGMENT,"},
      {"RELATED", "OR 7/8", "", "RELEASE,SATISFACTION,"},
      {"RELATED", "D-600", "", "RELEASE,SATISFACTION,"},
      {"NAME", "SMITH, J%;", "03/04/2005", "JUDGMENT,"},
      {"NAME", "SELLER, SAM;", "01/01/2000", "JUDGMENT,"},
  };
  ASSERT_EQ(client_.sent.size(), std::size(expected));
  EXPECT_EQ(client_.applied, static_cast<int>(std::size(expected)));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    const TCriteria& c = *client_.sent[i];
    const TSearchOptions& o = *c.SearchOptions();
    ExpectSent(c, expected[i]);
    EXPECT_EQ(o.MaxRows(), "250");  // the settings came first
    if (c.SearchType() == "NAME") {
      EXPECT_EQ(o.UseNickName(), "TRUE");
      EXPECT_EQ(o.UseInitial(), "TRUE");
      EXPECT_EQ(o.UseSoundex(), "FALSE");
      EXPECT_EQ(o.SoundexMatchingPercent(), "85");
      EXPECT_EQ(o.UseAR(), "0");
    } else {
      EXPECT_EQ(o.DocTypes(), "ALL");  // a release search keeps the setting
    }
  }
}

// Owners are searched from the newest conveyance back; the first conveyance before the cutoff
// still has its grantees searched, not its grantors, and older ones nothing.
TEST_F(FakeLienSearch, TheCutoffEndsTheWalkBackAlongTheChain) {
  struct Case {
    rtl::TDateTime cutoff;
    std::vector<std::string> names;
  } cases[] = {
      {-1.0, {"DOE, DAN;", "CRUZ, CAL;", "BELL, BEA;", "ADAMS, AL;"}},
      {rtl::EncodeDate(1995, 1, 1), {"DOE, DAN;", "CRUZ, CAL;", "BELL, BEA;"}},
      {rtl::EncodeDate(2005, 1, 1), {"DOE, DAN;", "CRUZ, CAL;"}},
      {rtl::EncodeDate(2020, 1, 1), {"DOE, DAN;"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cutoff);
    TAnalysis analysis;
    analysis.Indexes.push_back(
        Conveyance(1, rtl::EncodeDate(1990, 1, 1), "ADAMS, AL", "BELL, BEA"));
    analysis.Indexes.push_back(
        Conveyance(2, rtl::EncodeDate(2000, 1, 1), "BELL, BEA", "CRUZ, CAL"));
    analysis.Indexes.push_back(Conveyance(3, rtl::EncodeDate(2010, 1, 1), "CRUZ, CAL", "DOE, DAN"));
    for (const auto& record : analysis.Indexes) analysis.Chain.push_back(record.get());
    analysis.CutoffDate = c.cutoff;
    FakeClient client;
    analysis.SearchManagerClient = &client;
    TLienSearch(analysis).Run();
    EXPECT_EQ(NameSearches(client), c.names);
  }
}

// Buyers and other parties are searched undated after the chain, each name once whatever its
// case; the progress names the period.
TEST_F(FakeLienSearch, BuyersAndOthersAreSearchedOnceUndated) {
  analysis_.Buyers = "JONES, AMY; doe, john m";
  analysis_.Others = "ROE, RICK; Jones, Amy";
  std::vector<std::string> progress;
  TLienSearch search(analysis_);
  search.OnProgress = [&](const std::string& text, const std::string&) {
    progress.push_back(text);
  };
  search.Run();

  EXPECT_EQ(NameSearches(client_),
            (std::vector<std::string>{"DOE, JOHN;DOE, M%;", "SMITH, J%;", "SELLER, SAM;",
                                      "JONES, AMY;", "ROE, RICK;"}));
  ASSERT_EQ(progress.size(), 5u);
  for (size_t i : {0u, 3u, 4u})
    EXPECT_TRUE(progress[i].ends_with("\r\n(through Effective Date).")) << progress[i];
  EXPECT_EQ(client_.sent[3]->SearchOptions()->DateTo(), "");
  // One owner per name searched, the chain's with the period they held the title.
  ASSERT_EQ(analysis_.Owners->Count(), 5);
  struct Period {
    const char* from;
    const char* to;
  } periods[] = {
      {"03/04/2005", ""}, {"03/04/2005", ""}, {"01/01/2000", "03/04/2005"}, {"", ""}, {"", ""}};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(analysis_.Owners->Items(i)->FromDate, periods[i].from);
    EXPECT_EQ(analysis_.Owners->Items(i)->ToDate, periods[i].to);
  }
}

// New records join once, marked as the lien search's, replacing the earlier lien search's;
// records the analysis holds already are not added again and not searched for releases.
TEST_F(FakeLienSearch, RecordsFoundJoinOnceAndOnlyEncumbrancesAreReleased) {
  client_.answer = [](const TCriteria& c) {
    if (c.SearchType() == "RELATED") return SetOf({{"900", "RELEASE", "9"}});
    return SetOf({{"1", "JUDGMENT", "7"}, {"500", "JUDGMENT", "7"}, {"501", "LIS PENDENS", "7"}});
  };
  TLienSearch(analysis_).Run();

  int releaseSearches = 0;
  for (const auto& c : client_.sent) releaseSearches += c->SearchType() == "RELATED";
  EXPECT_EQ(releaseSearches, 1);  // the judgement, the first time it is found
  EXPECT_EQ(Ids(), (std::vector<int32_t>{1, 2, 500, 900, 501}));
  for (const auto& record : analysis_.Indexes) {
    EXPECT_EQ(record->IsAddedByLienSearch, record->iRecordID >= 500) << record->iRecordID;
  }
  const TAnalysisIndex& judgement = *analysis_.Indexes[2];
  EXPECT_EQ(judgement.DocType, "JUDGMENT");
}

TEST_F(FakeLienSearch, NoAnswerFindsNothingButTheSearchGoesOn) {
  TLienSearch(analysis_).Run();
  EXPECT_EQ(NameSearches(client_).size(), 3u);
  EXPECT_EQ(Ids(), (std::vector<int32_t>{1, 2}));  // the earlier lien search's record goes
}

// Whichever search fails, name or release, the error reaches the caller and the analysis keeps
// its records and owners as they were.
TEST_F(FakeLienSearch, AnyFailedSearchLeavesTheAnalysisAsItWas) {
  client_.answer = [](const TCriteria& c) {
    return c.SearchType() == "NAME" ? SetOf({{"500", "JUDGMENT", "7"}}) : nullptr;
  };
  TLienSearch(analysis_).Run();
  const std::size_t searches = client_.sent.size();
  ASSERT_EQ(searches, 4u);

  for (std::size_t failAt = 1; failAt <= searches; ++failAt) {
    SCOPED_TRACE(failAt);
    TAnalysis analysis;
    PrepareChain(analysis);
    FakeClient client;
    client.answer = client_.answer;
    client.failAt = failAt;
    analysis.SearchManagerClient = &client;
    analysis.Owners->NewItem();  // an owner from before stays
    const std::string before = analysis.SaveToText();
    try {
      TLienSearch(analysis).Run();
      ADD_FAILURE() << "the failure was swallowed";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "This County is not available at this time.");
    }
    EXPECT_EQ(client.sent.size(), failAt);  // nothing more was asked
    EXPECT_EQ(analysis.SaveToText(), before);
    EXPECT_EQ(analysis.Indexes.size(), 3u);
    EXPECT_EQ(analysis.Owners->Count(), 1);
  }
}

TEST_F(FakeLienSearch, NothingIsSearchedWithoutOwnersList) {
  analysis_.Owners.reset();
  TLienSearch(analysis_).Run();
  EXPECT_TRUE(client_.sent.empty());
  EXPECT_EQ(Ids(), (std::vector<int32_t>{1, 2, 77}));
}

TEST(LienSearchNames, ShortNamePartsBecomePatterns) {
  const std::pair<const char*, const char*> cases[] = {
      {"J", "J%"}, {"J.", "J%"}, {"JO", "JO"}, {"JOHN", "JOHN"}, {"", ""}};
  for (const auto& [part, searched] : cases) EXPECT_EQ(LienSearchNamePart(part), searched) << part;
}

}  // namespace
}  // namespace corvinel
