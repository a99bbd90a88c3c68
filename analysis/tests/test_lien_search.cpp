// The lien search against the in-process service: the exact criteria sent, hits joining once,
// and a failed search leaving the analysis as it was.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "analysis/Analysis.h"
#include "analysis/LienSearch.h"
#include "analysis/Owners.h"
#include "client/tests/ClientTestSupport.h"
#include "core/Criteria.h"
#include "core/Index.h"

namespace corvinel {
namespace {

using testing::ClientTest;

std::unique_ptr<TAnalysisIndex> Conveyance(int32_t id, TDateTime date, const char* grantor,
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

class LienSearchTest : public ClientTest {
 protected:
  void Prepare(TAnalysis& analysis) {
    analysis.LoadSettings(
        "Assignment0_DocType=JUDGMENT\r\nAssignment0_AssType=2\r\n"
        "Assignment0_Releases=SATISFACTION|RELEASE\r\n"
        "Assignment1_DocType=MORTGAGE\r\nAssignment1_AssType=1\r\n");
    analysis.Indexes.push_back(Conveyance(1, rtl::EncodeDate(2000, 1, 1), "SELLER, SAM",
                                          "SMITH, J"));
    analysis.Indexes.push_back(Conveyance(2, rtl::EncodeDate(2005, 3, 4), "SMITH, J",
                                          "DOE, JOHN M"));
    auto old = std::make_unique<TAnalysisIndex>();
    old->iRecordID = 77;
    old->IsAddedByLienSearch = true;
    analysis.Indexes.push_back(std::move(old));
    analysis.Chain = {analysis.Indexes[0].get(), analysis.Indexes[1].get()};
    analysis.CutoffDate = -149000.0;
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

TEST_F(LienSearchTest, SendsTheExactCriteriaAndAddsEachHitOnce) {
  TAnalysis analysis;
  Prepare(analysis);
  Service().SetHandler("SEARCH", [](const service::ServiceRequest& request) {
    service::ServiceAnswer answer;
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
  struct Expected {
    const char* type;
    const char* names;
    const char* dateTo;
    const char* docTypeList;
  } expected[] = {
      {"NAME", "DOE, JOHN;DOE, M%;", "", "JUDGMENT,"},
      {"RELATED", "", "", "RELEASE,SATISFACTION,"},
      {"NAME", "SMITH, J%;", "03/04/2005", "JUDGMENT,"},
      {"NAME", "SELLER, SAM;", "01/01/2000", "JUDGMENT,"},
  };
  ASSERT_EQ(sent.size(), std::size(expected));
  for (size_t i = 0; i < sent.size(); ++i) {
    SCOPED_TRACE(i);
    const TCriteria& c = *sent[i];
    const TSearchOptions& o = *c.SearchOptions();
    EXPECT_EQ(c.SearchType(), expected[i].type);
    EXPECT_EQ(o.DateTo(), expected[i].dateTo);
    EXPECT_EQ(o.DocTypeList(), expected[i].docTypeList);
    if (std::string(expected[i].type) == "NAME") {
      EXPECT_EQ(Names(c), expected[i].names);
      EXPECT_EQ(o.DocTypes(), "ENCUMBRANCES");
      EXPECT_EQ(o.UseNickName(), "FALSE");
    } else {
      const TRelated& related = *c.Indexes().Items(0)->Relateds().Items(0);
      EXPECT_EQ(related.RBookType(), "OR");
      EXPECT_EQ(related.RBookNo(), "7");
      EXPECT_EQ(related.RPageNo(), "8");
      EXPECT_EQ(o.UseAR(), "1");
      EXPECT_EQ(o.bIncludeOrders(), "FALSE");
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
  Service().SetHandler("SEARCH", [&calls](const service::ServiceRequest&) {
    service::ServiceAnswer answer;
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

TEST(LienSearchNames, ShortNamePartsBecomePatterns) {
  const std::pair<const char*, const char*> cases[] = {
      {"J", "J%"}, {"J.", "J%"}, {"JO", "JO"}, {"JOHN", "JOHN"}, {"", ""}};
  for (const auto& [part, searched] : cases) EXPECT_EQ(LienSearchNamePart(part), searched) << part;
}

}  // namespace
}  // namespace corvinel
