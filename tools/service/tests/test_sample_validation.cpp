// The sample service's land validation through the client: each answer kind reached by the
// legal description sent, with the lands, confirmed fields, problem messages and validation
// index records it carries, and requests it cannot read.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "client/SearchManagerClient.h"
#include "core/Criteria.h"
#include "core/Index.h"
#include "platform/rtl/StringList.h"
#include "platform/text/Text.h"
#include "tools/service/tests/SampleModeTest.h"

namespace corvinel::tools {
namespace {

// Checks the land validation answers that the client gets from the sample service. The expected
// values come from the plant's own records, so the tests look up a land that exists and count the
// distinct lots around it instead of naming fixed data. A test hands its legal description to a
// shared helper as a callback; the helper wraps it in a LEGAL criteria, sends it and returns the
// parsed answer set. The tests run from a single match through duplicates and failures to requests
// with nothing to validate, and one sends broken XML past the helper.
class SampleValidationTest : public SampleModeTest {
 protected:
  // The first land of the plant.
  const TLand& PlantLand() const { return *plant_.Records().Items(0)->Lands().Items(0); }

  // The callback runs after the land type is set and before the request is sent, so a test names
  // only the fields it cares about. The fixed ID is there to be found again in the answer.
  std::unique_ptr<TValidationSearchSet> Validate(const std::function<void(TLand&)>& fill) {
    TCriteria criteria;
    criteria.SearchType() = "LEGAL";
    criteria.ID() = "7";
    TLand* land = static_cast<TLand*>(criteria.Indexes().NewItem()->LandList().NewItem());
    land->LandType() = "SUBDIVISION";
    fill(*land);
    return Client()->ValidateLand(criteria);
  }

  // How many distinct lots of the plant lie in the subdivision (and block, when given).
  int PlantLots(const std::string& subdivision, const std::string& block = {}) const {
    // A set, because the same lot can turn up in several records and must count once. Block, lot
    // and PID form the key together, so lot 5 of block 1 and lot 5 of block 2 are two lots.
    std::set<std::string> lots;
    for (int i = 0; i < plant_.Records().Count(); ++i)
      for (int k = 0; k < plant_.Records().Items(i)->Lands().Count(); ++k) {
        const TLand& l = *plant_.Records().Items(i)->Lands().Items(k);
        if (l.Subdivision() == subdivision && (block.empty() || l.Blocks() == block))
          lots.insert(l.Blocks() + "/" + l.Lots() + "/" + l.PID());
      }
    return static_cast<int>(lots.size());
  }
};

TEST_F(SampleValidationTest, OneFittingLandIsASingleMatchWithItsConfirmedFields) {
  const TLand& want = PlantLand();
  // With only one lot in the block, block and subdivision alone would already give a single match,
  // and the test would not show that the lot number narrows the search.
  ASSERT_EQ(PlantLots(want.Subdivision(), want.Blocks()) > 1, true) << "the block has several lots";
  auto set = Validate([&](TLand& l) {
    l.Lots() = want.Lots();
    l.Blocks() = want.Blocks();
    l.Subdivision() = want.Subdivision();
  });
  EXPECT_EQ(set->ValidationType(), "SINGLEMATCH");
  EXPECT_EQ(set->IsLandValidated(), "TRUE");
  EXPECT_EQ(set->ErrMessage(), "");
  EXPECT_EQ(set->ID(), "7");
  ASSERT_NE(set->Criteria(), nullptr);
  const TLand& found = *set->Criteria()->Indexes().Items(0)->Lands().Items(0);
  EXPECT_EQ(found.PID(), want.PID());
  EXPECT_EQ(found.Addition(), want.Addition());
  EXPECT_EQ(found.PlatBookNo(), want.PlatBookNo());
  EXPECT_EQ(found.LandType(), "SUBDIVISION");
  rtl::TStringList fields;
  // The confirmed fields arrive as comma text of name=value pairs. Looking up a name that is not
  // in the list gives an empty string, which is what the page check below relies on.
  fields.SetCommaText(set->ValidateFields());
  for (const char* name :
       {"idxVL_Addition", "idxVL_Subdivision", "idxVL_Type", "idxVL_Book", "idxVL_PID"})
    EXPECT_EQ(fields.Values(name), "TRUE") << name;
  EXPECT_EQ(fields.Values("idxVL_Page"), "") << "the plant keeps no plat page";
  ASSERT_EQ(set->Indexes().Count(), 1);
  EXPECT_EQ(set->Indexes().Items(0)->Lands().Count(), 1);
  EXPECT_EQ(set->DuplicateLands().Count(), 0);
}

TEST_F(SampleValidationTest, SeveralFittingLandsAreDuplicatesWithAProblemMessageEach) {
  const TLand& want = PlantLand();
  const int lots = PlantLots(want.Subdivision(), want.Blocks());
  auto set = Validate([&](TLand& l) {
    l.Blocks() = want.Blocks();
    l.Subdivision() = text::LowerCase(want.Subdivision());  // the county's case does not matter
  });
  EXPECT_EQ(set->ValidationType(), "DUPLICATES");
  EXPECT_EQ(set->IsLandValidated(), "FALSE");
  EXPECT_EQ(set->ErrMessage(), "");
  // The counts are asserted, not just expected, because the loop reads both lists by index up to
  // this number.
  ASSERT_EQ(set->DuplicateLands().Count(), lots);
  ASSERT_EQ(set->ProblemMessages().Count(), lots);
  std::set<std::string> seen;
  for (int i = 0; i < lots; ++i) {
    const TLand& land = *set->DuplicateLands().Items(i);
    EXPECT_EQ(land.Blocks(), want.Blocks());
    // The request was in lower case, so this also shows that the answer carries the plant's
    // spelling, not the sender's.
    EXPECT_EQ(land.Subdivision(), want.Subdivision());
    // Lands are numbered from 1 in list order: item 0 has LandID "1" here and 1 in its problem
    // message, which ties the two lists together.
    EXPECT_EQ(land.LandID(), std::to_string(i + 1));
    EXPECT_TRUE(seen.insert(land.Lots() + "/" + land.PID()).second) << "each land once";
    EXPECT_EQ(set->ProblemMessages().Items(i)->LandID, i + 1);
    EXPECT_TRUE(set->ProblemMessages().Items(i)->IsValidated);
  }
  ASSERT_EQ(set->Indexes().Count(), 1);
  EXPECT_EQ(set->Indexes().Items(0)->Lands().Count(), lots);
}

TEST_F(SampleValidationTest, FailuresCarryTheirKindMessageAndLandsToLookAt) {
  const TLand& want = PlantLand();
  struct Case {
    const char* name;
    std::function<void(TLand&)> fill;
    const char* type;
    std::string message;
    int indexLands;  // -1: no validation index record
  } cases[] = {
      {"lot not in the plat",
       [&](TLand& l) {
         l.Lots() = "999";
         // The subdivision is known and only the lot is wrong, so the answer offers every lot of
         // the subdivision, counted without a block.
         l.Subdivision() = want.Subdivision();
       },
       "SINGLEMATCHPROBLEM",
       "LOT 999 " + want.Subdivision() + " is not a land of the plat of " + want.Subdivision() +
           ".",
       PlantLots(want.Subdivision())},
      {"unknown subdivision",
       [](TLand& l) {
         l.Lots() = "1";
         l.Subdivision() = "NO SUCH PLACE";
       },
       "NOMATCH", "No land of the county fits LOT 1 NO SUCH PLACE.", -1},
      {"unknown PID", [](TLand& l) { l.PID() = "00-00-000-000"; }, "NOMATCH",
       "No land of the county fits PID 00-00-000-000.", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto set = Validate(c.fill);
    EXPECT_EQ(set->ValidationType(), c.type);
    EXPECT_EQ(set->IsLandValidated(), "FALSE");
    EXPECT_EQ(set->ValidationMessage(), c.message);
    EXPECT_EQ(set->ErrMessage(), "");
    EXPECT_EQ(set->DuplicateLands().Count(), 0);
    // A negative count stands for an answer without any index record, so there is no first item to
    // look into.
    if (c.indexLands < 0) {
      EXPECT_EQ(set->Indexes().Count(), 0);
    } else {
      ASSERT_EQ(set->Indexes().Count(), 1);
      EXPECT_EQ(set->Indexes().Items(0)->Lands().Count(), c.indexLands);
    }
  }
}

TEST_F(SampleValidationTest, AnUnreadableOrEmptyRequestIsAnsweredWithItsErrMessage) {
  // Two ways to hold nothing usable: criteria without any index, and below a land that has a lot
  // but neither subdivision nor PID. Both get the same message.
  auto noLand = Client()->ValidateLand(TCriteria());
  EXPECT_EQ(noLand->ErrMessage(), "The criteria hold no subdivision or PID to validate.");
  EXPECT_EQ(noLand->ValidationType(), "");
  auto lotOnly = Validate([](TLand& l) { l.Lots() = "3"; });
  EXPECT_EQ(lotOnly->ErrMessage(), "The criteria hold no subdivision or PID to validate.");

  std::string answer;
  auto client = Client();
  client->SendRequest(acValidateLand, "<Criteria><unclosed", answer, true);
  TValidationSearchSet set;
  set.FromXMLString(answer);
  // Tests for a prefix only, since the rest of the message describes the parse error and is not
  // pinned here.
  EXPECT_EQ(set.ErrMessage().rfind("The land validation request could not be read: ", 0), 0u)
      << set.ErrMessage();
  EXPECT_EQ(set.IsLandValidated(), "FALSE");
}

}  // namespace
}  // namespace corvinel::tools
