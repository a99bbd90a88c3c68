// The sample service's answer to a results mail: the usage event that tells what was mailed,
// and the reason when a mail cannot go.
#include <gtest/gtest.h>

#include <string>

#include "client/SearchManagerClient.h"
#include "core/Criteria.h"
#include "core/Index.h"
#include "platform/rtl/Exception.h"
#include "tools/service/tests/SampleModeTest.h"

namespace corvinel::tools {
namespace {

// Sends one results mail per table row through the service client and checks how it is answered. A
// row with an error text must be refused with an Exception carrying exactly that message. Any
// other row must come back as a TMailResults with the address as sent, no records, and a single
// EMAIL event whose description counts the mailed documents.
TEST_F(SampleModeTest, MailIsAnsweredWithTheEventOfWhatWasMailed) {
  const struct {
    const char* name;
    std::string to, includeImages, selectedOnly;
    int selected;             // of the three records
    std::string description;  // empty: refused
    std::string error;
  } cases[] = {
      {"selected ones with images", "closer@example.com", "-1", "-1", 2,
       "2 documents mailed to closer@example.com with images", ""},
      {"all of them", " closer@example.com ", "0", "0", 1,
       "3 documents mailed to closer@example.com", ""},
      {"one selected", "a@b.example", "0", "-1", 1, "1 document mailed to a@b.example", ""},
      {"no address", "  ", "0", "0", 3, "", "The mail names no address. (MAIL)"},
  };
  auto client = Client();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMailResults mail;
    mail.MailTo() = c.to;
    mail.IncludeImages() = c.includeImages;
    mail.SelectedOnly() = c.selectedOnly;
    for (int i = 0; i < 3; ++i) {
      TIndex* record = mail.SearchSet().Indexes().NewItem();
      record->ID() = std::to_string(i + 1);
      // The first `selected` records are marked. With SelectedOnly at "-1" and two marked, the
      // event counts 2 documents; with "0" and one marked, it still counts all 3.
      record->Selected = i < c.selected;
    }
    std::string answer;
    if (!c.error.empty()) {
      try {
        client->SendRequest(acMail, mail.ToXMLString(), answer, true);
        // Reached only when no exception came. ADD_FAILURE notes the failure without leaving the
        // test, so the remaining rows still run.
        ADD_FAILURE() << "the mail went";
      } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), c.error);
      }
      continue;
    }
    client->SendRequest(acMail, mail.ToXMLString(), answer, true);
    TMailResults back;
    back.FromXMLString(answer);
    // The address returns with its blanks, while the description carries it trimmed.
    EXPECT_EQ(back.MailTo(), c.to);
    EXPECT_EQ(back.SearchSet().Indexes().Count(), 0);  // the records are not sent back
    ASSERT_EQ(back.SearchSet().Events().Count(), 1);
    const TEvent& event = *back.SearchSet().Events().Items(0);
    EXPECT_EQ(event.Action(), "EMAIL");
    EXPECT_EQ(event.County(), kSampleCounty);
    EXPECT_EQ(event.Description(), c.description);
  }
}

}  // namespace
}  // namespace corvinel::tools
