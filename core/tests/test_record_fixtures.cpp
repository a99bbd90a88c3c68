// Every record document among the fixtures, read into its record class and written back. The
// text must be byte for byte what the writer gives: the fixture itself where it is in the
// writer's own layout, otherwise the text kept under core/written (made by the writer when the
// case was added). A deep copy (Assign) writes the same text, and the written text reads back
// into a record that writes it once more unchanged.
#include <gtest/gtest.h>

#include <string>

#include "core/Criteria.h"
#include "core/Index.h"
#include "core/Order.h"
#include "core/tests/RecordTestUtil.h"

namespace corvinel {
namespace {

using testing::ReadFixtureFile;

struct Written {
  std::string Text;  // read from the fixture, then written
  // Only for lossless classes: a copy of the record (Assign), written; Text read into a new
  // record and written.
  std::string Copy;
  std::string Rewritten;
};

// T is a record or a list class: both read and write whole documents and copy deeply.
template <class T>
Written ReadAndWrite(const std::string& fixture, bool lossless) {
  Written result;
  T record;
  record.FromXMLString(fixture);
  result.Text = record.ToXMLString();
  if (!lossless) return result;
  T copied;
  copied.Assign(record);
  result.Copy = copied.ToXMLString();
  T reread;
  reread.FromXMLString(result.Text);
  result.Rewritten = reread.ToXMLString();
  return result;
}

struct FixtureCase {
  const char* Fixture;   // under tests/fixtures
  const char* Expected;  // under tests/fixtures/core/written; null: the fixture itself
  Written (*Run)(const std::string& fixture, bool copy);
  // False for an order: Assign copies nothing of it, and its user comes from attributes of the
  // ORDER element, not from the UserInfo child it writes.
  bool Lossless;
};

TEST(RecordFixtures, EveryRecordDocumentWritesBackByteForByte) {
  const FixtureCase cases[] = {
      {"core/index_small.xml", nullptr, &ReadAndWrite<TIndex>, true},
      {"core/index_result.xml", "index_result.xml", &ReadAndWrite<TIndexes>, true},
      {"core/searchset_small.xml", nullptr, &ReadAndWrite<TSearchSet>, true},
      {"core/validation_set.xml", nullptr, &ReadAndWrite<TValidationSearchSet>, true},
      {"core/layout.xml", nullptr, &ReadAndWrite<TLayout>, true},
      {"core/order.xml", "order.xml", &ReadAndWrite<TOrder>, false},
      {"core/picklist.xml", nullptr, &ReadAndWrite<TPickList>, true},
      {"cli/LOADORDER.1001", "LOADORDER.1001", &ReadAndWrite<TOrder>, false},
      {"cli/SEARCH", "SEARCH", &ReadAndWrite<TSearchSet>, true},
      {"demo/LOADORDER.1001", "LOADORDER.1001", &ReadAndWrite<TOrder>, false},
      {"demo/SEARCH", "SEARCH", &ReadAndWrite<TSearchSet>, true},
      {"searchmanager/LOADORDER.1001", "searchmanager_LOADORDER.1001", &ReadAndWrite<TOrder>,
       false},
      {"searchmanager/LOADORDER.2002", "searchmanager_LOADORDER.2002", &ReadAndWrite<TOrder>,
       false},
      {"client/settings/default_layout.xml", "default_layout.xml", &ReadAndWrite<TLayout>, true},
      {"client/settings/layout/GETDEFAULTLAYOUT", "GETDEFAULTLAYOUT", &ReadAndWrite<TLayout>, true},
      {"client/settings/mail/MAIL", "MAIL", &ReadAndWrite<TMailResults>, true},
      {"client/settings/picklist/GETPICKLIST", "GETPICKLIST", &ReadAndWrite<TPickList>, true},
  };
  for (const FixtureCase& c : cases) {
    SCOPED_TRACE(c.Fixture);
    const std::string fixture = ReadFixtureFile(c.Fixture);
    const std::string expected =
        c.Expected ? ReadFixtureFile(std::string("core/written/") + c.Expected) : fixture;
    const Written written = c.Run(fixture, c.Lossless);
    EXPECT_EQ(written.Text, expected);
    if (c.Lossless) {
      EXPECT_EQ(written.Copy, expected);
      EXPECT_EQ(written.Rewritten, expected);
    }
  }
}

}  // namespace
}  // namespace corvinel
