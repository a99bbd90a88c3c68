#pragma once
// The sample county plant: a few hundred recorded documents of one county (deeds, mortgages,
// releases and assignments in chains per parcel, with parties, legal descriptions with their survey
// township, range, section and arb, addresses, the parcel's APN in user field 5 and related
// documents) and a CCITT G4 TIFF image of every page; the documents of its back file (recorded in
// 2004) also as one multi-page file, which the image service gives as their first page.
// Everything follows from a fixed seed, so two generations give the same plant byte for byte.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace corvinel {
class TIndexes;
class TIndex;
}  // namespace corvinel

namespace corvinel::tools {

inline constexpr const char* kSampleCounty = "Kane";

class TSamplePlant {
 public:
  // The plant's records, generated in memory (pages are drawn on demand).
  TSamplePlant();
  ~TSamplePlant();
  TSamplePlant(const TSamplePlant&) = delete;
  TSamplePlant& operator=(const TSamplePlant&) = delete;

  // Reads DIR/Kane.xml when it is there (records without an APN or survey values get them as
  // generated records do), else generates the records and writes that file; page images go to
  // DIR/images as they are asked for. Throws Exception when DIR cannot be written.
  static std::unique_ptr<TSamplePlant> Open(const std::filesystem::path& folder);

  // Writes the records and every page image into folder (what plantgen does).
  void WriteAll(const std::filesystem::path& folder) const;

  const TIndexes& Records() const { return *records_; }
  // The record with that image id; null when none has it.
  const TIndex* FindByImage(int32_t imageID) const;
  int PageCount(int32_t imageID) const;
  // True for a document of the back file, which comes as one file of all its pages.
  bool ComesAsOneFile(int32_t imageID) const;
  // The page's TIFF bytes (drawn into the image folder the first time); empty when the image or
  // the page (1-based) does not exist. Page 1 of a back-file document is the whole document.
  std::string PageImage(int32_t imageID, int page) const;
  // Draws one page of a record as a one-page G4 TIFF file.
  static void DrawPage(const TIndex& record, int page, const std::filesystem::path& file);
  // Draws every page of a record into one G4 TIFF file.
  static void DrawDocument(const TIndex& record, const std::filesystem::path& file);

 private:
  void Generate();
  std::unique_ptr<TIndexes> records_;
  std::filesystem::path folder_;  // empty: pages are not kept
};

}  // namespace corvinel::tools
