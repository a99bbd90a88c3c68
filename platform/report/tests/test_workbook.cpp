// The workbook writer's file: written through a temporary file of its own, whatever stands at
// the names it might use beside it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/report/TableExport.h"
#include "platform/rtl/FileIO.h"
#include "tests/support/TempFolder.h"

namespace corvinel::report {
namespace {

namespace fs = std::filesystem;

std::string Contents(const fs::path& file) {
  std::string bytes;
  EXPECT_TRUE(rtl::ReadWholeFile(file.string(), bytes)) << file;
  return bytes;
}

// Links to a file of someone else's at the names a temporary workbook took or may take: none is
// written through, and the workbook is a file of its own, whole.
TEST(Workbook, LinksBesideTheWorkbookAreNeverWrittenThrough) {
  testing::TTempFolder folder;
  const fs::path victim = folder / "victim";
  rtl::WriteFileAtomic(victim.string(), "someone else's file");
  std::vector<fs::path> links = {folder / ".results.xlsx.part"};
  for (int i = 0; i < 8; ++i)
    links.push_back(folder /
                    (".results.xlsx.tmp" + std::to_string(::getpid()) + "-" + std::to_string(i)));
  for (const fs::path& link : links) fs::create_symlink(victim, link);

  const fs::path book = folder / "results.xlsx";
  WriteWorkbook(book.string(), {{"Grantor", "Grantee"}, {"SMITH JOHN", "DOE JANE"}}, true);

  EXPECT_EQ(Contents(victim), "someone else's file");
  ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(book)));
  const std::string bytes = Contents(book);
  EXPECT_EQ(bytes.rfind("PK\x03\x04", 0), 0u);
  EXPECT_NE(bytes.find("xl/worksheets/sheet1.xml"), std::string::npos);
  EXPECT_NE(bytes.find("xl/sharedStrings.xml"), std::string::npos);
  size_t entries = 0;
  for (const auto& e : fs::directory_iterator(folder.Path())) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, links.size() + 2);  // the links, the victim and the workbook
  for (const fs::path& link : links) EXPECT_TRUE(fs::is_symlink(link)) << link;
}

}  // namespace
}  // namespace corvinel::report
