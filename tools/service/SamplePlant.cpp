/*
 * Builds a made-up county's recorded documents from one fixed seed and draws their pages as fax
 * images. Generate writes a chain of drafts for each parcel, sorts them by day, numbers them as
 * records and then links the related ones. Open takes the records stored in a folder, or stores
 * the generated ones there, and both kinds pass through CompleteRecord. A page's picture follows
 * from its record and page number alone, so PageImage can draw it when it is first asked for and,
 * given a folder, keep the file; WriteAll draws all of them ahead.
 */
#include "tools/service/SamplePlant.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <vector>

#include "core/Criteria.h"
#include "core/Index.h"
#include "core/Sections.h"
#include "platform/image/TiffFile.h"
#include "platform/rtl/Exception.h"

namespace corvinel::tools {

namespace fs = std::filesystem;

namespace {

constexpr uint64_t kSeed = 0x4b616e65'20313939ull;  // changes every record when changed
// Parcels go to the six subdivisions in turn, so 72 make twelve lots in each.
constexpr int kParcels = 72;
// 8.5 by 11 inches at 150 dots gives 1275 by 1650. WriteG4 records the same 150 in the files, so
// the two have to change together.
constexpr int kPageWidth = 1275;  // letter size at 150 dots per inch
constexpr int kPageHeight = 1650;

// splitmix64: the same numbers on every platform and library.
class TRandom {
 public:
  explicit TRandom(uint64_t seed) : state_(seed) {}
  // The state moves by a fixed step and a copy of it is mixed; the unsigned overflow is intended.
  // Since a plant is one long run of draws, adding, removing or reordering a single draw in
  // Generate changes what comes after it.
  uint64_t Next() {
    uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  // Gives 0 to n - 1; n must be above zero, as it is the divisor.
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
  // Both ends can come up: Between(2, 3) is 2 + Below(2), so 2 or 3.
  int Between(int low, int high) { return low + Below(high - low + 1); }
  // Chance(35) holds for the draws 0 to 34 out of 0 to 99.
  bool Chance(int percent) { return Below(100) < percent; }
  template <class T, size_t N>
  const T& Pick(const std::array<T, N>& items) {
    return items[static_cast<size_t>(Below(N))];
  }

 private:
  uint64_t state_;
};

const std::array<const char*, 40> kLastNames = {
    "ANDERSON", "BAKER",    "BROWN",   "CARLSON",  "CLARK",    "DAVIS",    "EVANS",    "FISCHER",
    "GARCIA",   "HANSEN",   "HARRIS",  "JACKSON",  "JOHNSON",  "KOWALSKI", "LARSON",   "LEWIS",
    "MARTIN",   "MILLER",   "MOORE",   "MURPHY",   "NELSON",   "NOVAK",    "OLSON",    "PETERSON",
    "RAMIREZ",  "ROBINSON", "SCHMIDT", "SMITH",    "SULLIVAN", "TAYLOR",   "THOMPSON", "WAGNER",
    "WALSH",    "WEBER",    "WHITE",   "WILLIAMS", "WILSON",   "WOJCIK",   "YOUNG",    "ZIMMERMAN"};
const std::array<const char*, 20> kMaleNames = {
    "JAMES",  "JOHN",   "ROBERT",  "MICHAEL", "WILLIAM", "DAVID",   "RICHARD",
    "JOSEPH", "THOMAS", "CHARLES", "DANIEL",  "MATTHEW", "ANTHONY", "MARK",
    "STEVEN", "PAUL",   "ANDREW",  "KENNETH", "GEORGE",  "EDWARD"};
const std::array<const char*, 20> kFemaleNames = {
    "MARY",    "PATRICIA", "JENNIFER", "LINDA",    "ELIZABETH", "BARBARA",  "SUSAN",
    "JESSICA", "SARAH",    "KAREN",    "NANCY",    "LISA",      "MARGARET", "BETTY",
    "SANDRA",  "ASHLEY",   "DOROTHY",  "KIMBERLY", "EMILY",     "DONNA"};
const std::array<const char*, 6> kBuilders = {"FOX RIVER HOMES INC",   "PRAIRIE BUILDERS LLC",
                                              "KANE DEVELOPMENT CORP", "TRI CITIES HOMES INC",
                                              "RANDALL ROAD LLC",      "BIG ROCK BUILDERS INC"};
const std::array<const char*, 8> kBanks = {
    "FIRST NATIONAL BANK OF GENEVA", "FOX VALLEY SAVINGS BANK", "PRAIRIE STATE BANK",
    "MIDWEST MORTGAGE CORP",         "ST CHARLES TRUST CO",     "HERITAGE CREDIT UNION",
    "NORTHERN HOME LOANS INC",       "ILLINI FEDERAL SAVINGS"};
// CompleteRecord finds the entry of a land by comparing Name with the land's subdivision text. A
// renamed entry would no longer fit the records of a plant file stored before, and their missing
// survey fields would stay empty.
struct TSubdivision {
  const char* Name;
  const char* City;
  const char* Zip;
  const char* PlatBook;
  std::array<const char*, 3> Streets;
  // Where the subdivision lies in the survey: township (north), range (east) and section.
  int Township, Range, Section;
};
// The order matters: an entry's position decides which parcels it gets and the first group of
// their PIDs, 09 for the first entry and 14 for the sixth.
const std::array<TSubdivision, 6> kSubdivisions = {{
    {"FOX MILL", "ST. CHARLES", "60175", "52", {"FOX MILL", "MILL CREEK", "HUNTER"}, 40, 8, 27},
    {"EAGLE BROOK", "GENEVA", "60134", "47", {"EAGLE BROOK", "FALCON RIDGE", "HAWK"}, 39, 8, 3},
    {"PRAIRIE GREEN", "BATAVIA", "60510", "58", {"PRAIRIE", "BLUESTEM", "MEADOW"}, 39, 8, 22},
    {"WINDING CREEK", "AURORA", "60506", "39", {"WINDING CREEK", "WILLOW", "BIRCH"}, 38, 8, 5},
    {"OAK RIDGE", "ELGIN", "60124", "44", {"OAK RIDGE", "ACORN", "TIMBER"}, 41, 8, 15},
    {"STONEBRIDGE", "GENEVA", "60134", "61", {"STONEBRIDGE", "QUARRY", "GRANITE"}, 39, 8, 9},
}};
const std::array<const char*, 4> kStreetTypes = {"DR", "LN", "CT", "RD"};

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  // Years are counted from 1 March here, which puts the leap day last, and 400 of them make an era
  // of 146097 days. Day 0 becomes 719468: era 4, day 135080 of the era, year 369 of the era, day
  // 306 of that year. That is month 10 after March, so January, and the year is 369 + 1600 + 1 =
  // 1970.
  z += 719468;
  // Division rounds toward zero, so a negative day is first moved down by 146096 to land in the
  // era before.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

// The inverse of CivilFromDays, with the same years from March: 1970-01-01 is year 1969, day 306,
// and comes out as 0. The date is not checked, so the caller must pass a real one; Generate draws
// days up to 28, which every month has.
int64_t DaysFromCivil(int y, int m, int d) {
  y -= m <= 2 ? 1 : 0;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// Writes month/day/year with leading zeros, ten characters for a four-digit year.
// OneFilePerDocument reads the year at offset 6 and depends on this form.
std::string DateText(int64_t days) {
  int y, m, d;
  CivilFromDays(days, y, m, d);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", m, d, y);
  return buf;
}

int YearOf(int64_t days) {
  int y, m, d;
  CivilFromDays(days, y, m, d);
  return y;
}

struct TPerson {
  std::string Last, First, Middle;  // a company has only Last
};

// Gives "SMITH, JOHN Q" for a person, without the last part when there is no middle initial. An
// empty First marks a company, whose name is returned whole.
std::string FullName(const TPerson& p) {
  if (p.First.empty()) return p.Last;
  std::string full = p.Last + ", " + p.First;
  if (!p.Middle.empty()) full += " " + p.Middle;
  return full;
}

// One document before numbering.
struct TDraft {
  // Day and Parcel are filled in by the add function in Generate, whatever the draft was made
  // with.
  int64_t Day = 0;
  std::string DocType;
  std::vector<TPerson> Grantors, Grantees;
  int Parcel = 0;
  int Pages = 1;
  // Empty for assignments and releases, and the page then has no consideration line.
  std::string Consideration;
  // These are positions in the drafts vector, not in the order by day, so sorting does not disturb
  // them.
  std::vector<int> Related;  // drafts this one refers to
};

struct TParcel {
  int Subdivision = 0;
  int Lot = 0, Block = 0;
  std::string StreetNo, StreetName, StreetType;
  std::string PID;
};

// A surname passed in is used as it stands and costs no draw. The number of draws also depends on
// whether a middle initial comes up, so people take differing shares of the random run.
TPerson RandomPerson(TRandom& rnd, const std::string& last = {}) {
  TPerson p;
  p.Last = last.empty() ? rnd.Pick(kLastNames) : last;
  p.First = rnd.Chance(50) ? rnd.Pick(kMaleNames) : rnd.Pick(kFemaleNames);
  if (rnd.Chance(60)) p.Middle = std::string(1, static_cast<char>('A' + rnd.Below(26)));
  return p;
}

std::vector<TPerson> RandomOwners(TRandom& rnd) {
  std::vector<TPerson> owners{RandomPerson(rnd)};
  if (rnd.Chance(55)) owners.push_back(RandomPerson(rnd, owners[0].Last));  // a married couple
  return owners;
}

std::vector<TPerson> Company(const char* name) { return {TPerson{name, "", ""}}; }

// Appends to the list without clearing it. The cast relies on a TParties list making TParty items.
// A company's First and Middle stay empty, which is how the page drawing tells it from a person.
void AddParties(TParties& list, const std::vector<TPerson>& people) {
  for (const TPerson& p : people) {
    TParty* party = static_cast<TParty*>(list.NewItem());
    party->Last() = p.Last;
    party->First() = p.First;
    party->Middle() = p.Middle;
    party->Full() = FullName(p);
  }
}

// The tax parcel number of a land: its PID's letters and digits ("09-10-101-000" is 0910101000).
std::string ParcelNumber(const TLand& land) {
  std::string apn;
  for (char c : land.PID())
    if (std::isalnum(static_cast<unsigned char>(c))) apn += c;
  return apn;
}

// Gives a record what the tax and survey searches look for when it has none of it: the APN
// (user field 5) from its first land's PID, and each land of a known subdivision its addition
// (from the block), township, range, section quarter and arb number (from the subdivision and the
// lot). Everything follows
// from the record itself, so a plant read from an older file gets the same values.
void CompleteRecord(TIndex& r) {
  // One user field with an APN anywhere in the record is enough to leave the number alone.
  bool hasApn = false;
  for (int i = 0; i < r.UserFields().Count(); ++i)
    hasApn |= !r.UserFields().Items(i)->sUserField5().empty();
  // The first land alone supplies the number, even when the record has several. It goes into the
  // first user field item if there is one, so no second item is added beside it.
  if (!hasApn && r.Lands().Count() > 0) {
    const std::string apn = ParcelNumber(*r.Lands().Items(0));
    if (!apn.empty()) {
      TUserField* field =
          r.UserFields().Count() > 0 ? r.UserFields().Items(0) : r.UserFields().NewItem();
      field->sUserField5() = apn;
    }
  }
  for (int i = 0; i < r.Lands().Count(); ++i) {
    TLand& land = *r.Lands().Items(i);
    // Each subdivision was platted in two additions: blocks 1 and 2, and the rest.
    const auto platted =
        std::find_if(kSubdivisions.begin(), kSubdivisions.end(),
                     [&](const TSubdivision& s) { return land.Subdivision() == s.Name; });
    // The block text is read as a number: "2" gives the first addition, "3" the second, and a text
    // with no leading number gives 0 and no addition. Generated lots 1 to 10 thus fall in the
    // first addition and lots 11 and 12 in the second.
    if (land.Addition().empty() && platted != kSubdivisions.end() &&
        std::atoi(land.Blocks().c_str()) > 0)
      land.Addition() =
          std::string(platted->Name) +
          (std::atoi(land.Blocks().c_str()) <= 2 ? " FIRST ADDITION" : " SECOND ADDITION");
    // A land that has one of these values keeps what it has, so that derived values are not mixed
    // with recorded ones. It also makes a second pass over the same record harmless.
    if (!land.Arbs().empty() || !land.Township().empty() || !land.Range().empty() ||
        !land.Sections().empty())
      continue;
    const auto sub = platted;
    const int lot = std::atoi(land.Lots().c_str());
    // Without a known subdivision there is no section to place the land in, and without a lot
    // number no quarter or arb.
    if (sub == kSubdivisions.end() || lot < 1) continue;
    land.Township() = std::to_string(sub->Township);
    land.Range() = std::to_string(sub->Range);
    // Lot 7 of FOX MILL, in section 27, gets 2707. Two digits are left for the lot, so lots up to
    // 99 stay apart from the next section's numbers.
    land.Arbs() = std::to_string(sub->Section * 100 + lot);  // arbs are numbered by section
    // Three lots to a quarter, the quarters in turn.
    TSectionMasks masks;
    // Lots 1 to 3 give quarter 0, lots 4 to 6 quarter 1, lots 10 to 12 quarter 3, and lot 13 would
    // start again at 0.
    const int quarter = (lot - 1) / 3 % 4;
    // All 64 cells below the quarter are set, which marks the quarter as a whole. The table counts
    // sections from 1 and the mask from 0, hence the subtraction.
    for (int q2 = 0; q2 < 4; ++q2)
      for (int q3 = 0; q3 < 4; ++q3)
        for (int q4 = 0; q4 < 4; ++q4) masks.SetCell(sub->Section - 1, quarter, q2, q3, q4);
    land.FormatSections(masks);
  }
}

// ---- page drawing ----

// 5x7 glyphs, one byte per row, bit 4 the leftmost column.
const std::map<char, std::array<uint8_t, 7>>& Glyphs() {
  // Built once, at the first call, and only read afterwards. A character without an entry, such as
  // the blank, is left white by TBitmap::Text but still takes its width.
  static const std::map<char, std::array<uint8_t, 7>> glyphs = {
      {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
      {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
      {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
      {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
      {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
      {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
      {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}},
      {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
      {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
      {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
      {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}},
      {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
      {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}},
      {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
      {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
      {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
      {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}},
      {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
      {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
      {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
      {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
      {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
      {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}},
      {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
      {'Y', {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04}},
      {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
      {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
      {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
      {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
      {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
      {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
      {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
      {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
      {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
      {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
      {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
      {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
      {',', {0x00, 0x00, 0x00, 0x00, 0x0C, 0x04, 0x08}},
      {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
      {'/', {0x01, 0x01, 0x02, 0x04, 0x08, 0x10, 0x10}},
      {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
      {'#', {0x0A, 0x0A, 0x1F, 0x0A, 0x1F, 0x0A, 0x0A}},
      {'&', {0x0C, 0x12, 0x14, 0x08, 0x15, 0x12, 0x0D}},
      {'\'', {0x0C, 0x04, 0x08, 0x00, 0x00, 0x00, 0x00}},
      {'$', {0x04, 0x0F, 0x14, 0x0E, 0x05, 0x1E, 0x04}},
      {'(', {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02}},
      {')', {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08}},
  };
  return glyphs;
}

// Wraps the one-bit page image with the few drawing calls the pages need. Coordinates are pixels
// from the upper left corner, and ink is only ever added, never taken away.
class TBitmap {
 public:
  TBitmap(int width, int height)
      : bits_(static_cast<uint32_t>(width), static_cast<uint32_t>(height),
              image::TPixelFormat::Mono) {}

  // Negative coordinates are dropped before the casts, which would turn them into huge unsigned
  // ones.
  void Set(int x, int y) {
    if (x >= 0 && y >= 0) bits_.SetInk(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
  }
  // The right and lower edges are not included, and a width or height of zero or less draws
  // nothing.
  void Fill(int x, int y, int w, int h) {
    for (int j = y; j < y + h; ++j)
      for (int i = x; i < x + w; ++i) Set(i, j);
  }
  // Upper-case text at scale s; returns the x after the last character.
  int Text(int x, int y, std::string_view text, int s) {
    for (char c : text) {
      // The glyph table has capitals only, so small letters are raised first.
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
      auto it = Glyphs().find(c);
      if (it != Glyphs().end())
        for (int row = 0; row < 7; ++row)
          for (int col = 0; col < 5; ++col)
            if (it->second[row] & (0x10 >> col)) Fill(x + col * s, y + row * s, s, s);
      // Five columns of glyph and one blank column, each s pixels wide. TextWidth and the line
      // wrapping in PageBitmap count on the same step of 6.
      x += 6 * s;
    }
    return x;
  }
  // The gap after the last character is counted too: "DEED" at scale 3 is 4 * 6 * 3 = 72.
  static int TextWidth(std::string_view text, int s) {
    return static_cast<int>(text.size()) * 6 * s;
  }

  const image::TBitmap& Bits() const { return bits_; }

 private:
  image::TBitmap bits_;  // 1 = ink
};

// Fax pages at 150 dots per inch, as the county's scanners make them.
void WriteG4(const std::vector<TBitmap>& bitmaps, const fs::path& file) {
  // All bitmaps go into one file in their order, so a single one makes a page file and several
  // make a whole document.
  image::TTiffPageOptions options;
  options.Compression = image::TTiffCompression::Group4;
  options.XResolution = options.YResolution = 150;
  std::vector<image::TTiffPage> pages;
  for (const TBitmap& b : bitmaps) pages.push_back({b.Bits(), options});
  image::TTiffFile::WriteAll(file, pages);
}

// Declared ahead because the members that draw files stand before its definition at the end.
TBitmap PageBitmap(const TIndex& r, int page);

// A file that cannot be opened reads as an empty string, with no exception. Binary mode keeps the
// image bytes unchanged.
std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Page 2 of image 100001 is images/100001_2.tif, while DocumentFile names the whole document
// images/100001.tif, so the two kinds can lie side by side.
fs::path PageFile(const fs::path& folder, int32_t imageID, int page) {
  return folder / "images" / (std::to_string(imageID) + "_" + std::to_string(page) + ".tif");
}

// The county's back file, what was recorded in 2004, was scanned a document to a file: the
// image service answers the first page of such a document with the whole document, one
// multi-page file, as some counties do.
bool OneFilePerDocument(const TIndex& r) {
  // The length is tested first because compare throws when its start lies beyond the end of the
  // text.
  const std::string& filed = r.FiledDate();
  return filed.size() == 10 && filed.compare(6, 4, "2004") == 0;
}

fs::path DocumentFile(const fs::path& folder, int32_t imageID) {
  return folder / "images" / (std::to_string(imageID) + ".tif");
}

// One mutex serves all plants of the process, since two of them may be open on the same folder.
std::mutex& PageMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

TSamplePlant::TSamplePlant() : records_(std::make_unique<TIndexes>()) { Generate(); }

TSamplePlant::~TSamplePlant() = default;

// Works in three passes. The first writes each parcel's documents as drafts in the order of its
// chain, the second numbers all drafts by day as a recorder would, and the third links them.
// Linking has to wait because a link copies the target's book, page and document number.
void TSamplePlant::Generate() {
  TRandom rnd(kSeed);
  std::vector<TParcel> parcels;
  std::vector<TDraft> drafts;
  std::map<int, int> nextLot;  // by subdivision
  for (int p = 0; p < kParcels; ++p) {
    TParcel parcel;
    parcel.Subdivision = p % static_cast<int>(kSubdivisions.size());
    const TSubdivision& sub = kSubdivisions[static_cast<size_t>(parcel.Subdivision)];
    parcel.Lot = ++nextLot[parcel.Subdivision];
    // Five lots to a block: lots 1 to 5 are block 1, 6 to 10 block 2, and 11 and 12 block 3.
    parcel.Block = 1 + (parcel.Lot - 1) / 5;
    // Lot 1 gets an even number from 112 to 122 and lot 2 one from 124 to 134, so the lots of a
    // subdivision never share a number.
    parcel.StreetNo = std::to_string(100 + parcel.Lot * 12 + rnd.Below(6) * 2);
    parcel.StreetName = rnd.Pick(sub.Streets);
    parcel.StreetType = rnd.Pick(kStreetTypes);
    char pid[64];
    // Lot 7 of the first subdivision, in block 2, is "09-12-107-000". Subdivision and lot both
    // enter it, so no two parcels have the same PID.
    std::snprintf(pid, sizeof pid, "%02d-%02d-%03d-%03d", 9 + parcel.Subdivision, 10 + parcel.Block,
                  100 + parcel.Lot, 0);
    parcel.PID = pid;
    parcels.push_back(parcel);

    // The chain: builder's deed, then owners who mortgage, assign, sell and release.
    int64_t day = DaysFromCivil(2004 + rnd.Below(4), 1 + rnd.Below(12), 1 + rnd.Below(28));
    const int64_t end = DaysFromCivil(2024, 6, 30);
    // Stamps the draft with the parcel and the current day, so day has to be moved on before the
    // call. The result is the draft's position, which later drafts of the chain use to refer to
    // it.
    auto add = [&](TDraft d) {
      d.Parcel = p;
      d.Day = day;
      drafts.push_back(std::move(d));
      return static_cast<int>(drafts.size()) - 1;
    };
    std::vector<TPerson> owners = RandomOwners(rnd);
    int deed = add({0,
                    "WARRANTY DEED",
                    Company(rnd.Pick(kBuilders)),
                    owners,
                    0,
                    rnd.Between(2, 3),
                    std::to_string(rnd.Between(180, 420) * 1000),
                    {}});
    const int sales = rnd.Between(0, 2);
    // The bound is included, so a chain has one to three rounds, each opening with a mortgage
    // given by the current owners.
    for (int sale = 0; sale <= sales; ++sale) {
      day += rnd.Between(0, 2);
      std::vector<TPerson> bank = Company(rnd.Pick(kBanks));
      int mortgage = add({0,
                          "MORTGAGE",
                          owners,
                          bank,
                          0,
                          rnd.Between(3, 4),
                          std::to_string(rnd.Between(140, 360) * 1000),
                          {deed}});
      int lastLender = mortgage;
      if (rnd.Chance(35)) {
        day += rnd.Between(30, 700);
        std::vector<TPerson> next = Company(rnd.Pick(kBanks));
        lastLender = add({0, "ASSIGNMENT OF MORTGAGE", bank, next, 0, 2, "", {mortgage}});
        // The new lender takes the bank's place, so the release further down is given by whoever
        // holds the loan then.
        bank = next;
      }
      day += rnd.Between(700, 2600);
      // Ending here leaves the current mortgage without a release, so the plant also holds open
      // mortgages.
      if (day > end) break;
      // Owners and deed stay as they are, and a next round's mortgage refers to the same deed
      // again.
      if (rnd.Chance(25)) {  // a refinance: the old loan released, no sale
        add({0, "RELEASE", bank, owners, 0, 1, "", {mortgage, lastLender}});
        continue;
      }
      std::vector<TPerson> buyers = RandomOwners(rnd);
      const bool quitClaim = rnd.Chance(15);
      // The list reads the old value of deed before the assignment replaces it, so the new deed
      // refers to the one before it. From then on deed means the new one, which the next mortgage
      // refers to.
      deed = add({0,
                  quitClaim ? "QUIT CLAIM DEED" : "WARRANTY DEED",
                  owners,
                  buyers,
                  0,
                  rnd.Between(2, 3),
                  quitClaim ? "10" : std::to_string(rnd.Between(200, 520) * 1000),
                  {deed}});
      // The sellers' loan is released 10 to 60 days after the sale, and the next round counts on
      // from the release.
      day += rnd.Between(10, 60);
      add({0, "RELEASE", bank, owners, 0, 1, "", {mortgage, lastLender}});
      // Must follow the release, which still names the sellers as grantees.
      owners = buyers;
    }
  }

  std::vector<int> order(drafts.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  // The sort has to be stable: a mortgage can bear the same day as its deed, and the order of the
  // drafts then keeps the deed ahead of it in the numbering.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return drafts[static_cast<size_t>(a)].Day < drafts[static_cast<size_t>(b)].Day;
  });
  // Finds a draft's record by the draft's position, for the links at the end. The pointers are
  // held while the list grows, so the list must not move its items.
  std::vector<TIndex*> byDraft(drafts.size(), nullptr);
  std::map<int, int> docInYear;
  int book = 4100, page = 1;
  int32_t imageID = 100001;
  for (size_t n = 0; n < order.size(); ++n) {
    const TDraft& d = drafts[static_cast<size_t>(order[n])];
    const TParcel& parcel = parcels[static_cast<size_t>(d.Parcel)];
    const TSubdivision& sub = kSubdivisions[static_cast<size_t>(parcel.Subdivision)];
    TIndex* r = records_->NewItem();
    byDraft[static_cast<size_t>(order[n])] = r;
    const int year = YearOf(d.Day);
    char doc[32];
    // The count starts anew each year and is spread by sevens: the first document of 2005 is
    // 2005K000107, the second 2005K000114.
    std::snprintf(doc, sizeof doc, "%04dK%06d", year, ++docInYear[year] * 7 + 100);
    r->ID() = std::to_string(n + 1);
    r->DocNo() = doc;
    r->BookType() = "OR";
    // A document is never split between books. Two pages starting at 598 still fit, and the next
    // document opens a new book at page 1; four pages starting at 597 would make 601 and move on
    // at once.
    if (page + d.Pages > 600) {
      ++book;
      page = 1;
    }
    r->BookNo() = std::to_string(book);
    r->PageNo() = std::to_string(page);
    page += d.Pages;
    r->FiledDate() = DateText(d.Day);
    char time[16];
    std::snprintf(time, sizeof time, "%02d:%02d:00", 8 + static_cast<int>(n % 8),
                  static_cast<int>((n * 7) % 60));
    r->FiledTime() = time;
    // The document is dated two to six days before it was filed.
    r->DocDate() = DateText(d.Day - 2 - static_cast<int>(n % 5));
    r->DocType() = d.DocType;
    r->Consideration() = d.Consideration;
    // Numbers run on from 100001 in the order of filing. They name the image files and seed the
    // body text, so a record's number decides how its pages look.
    r->ImageID() = std::to_string(imageID++);
    r->Pages() = std::to_string(d.Pages);
    r->Status() = "V";
    AddParties(r->Grantors(), d.Grantors);
    AddParties(r->Grantees(), d.Grantees);
    TLand* land = static_cast<TLand*>(r->LandList().NewItem());
    land->Lots() = std::to_string(parcel.Lot);
    land->Blocks() = std::to_string(parcel.Block);
    land->Subdivision() = sub.Name;
    land->PlatBookType() = "PLAT";
    land->PlatBookNo() = sub.PlatBook;
    land->PID() = parcel.PID;
    land->LandType() = "SUBDIVISION";
    r->FullLegal() = "LOT " + land->Lots() + " BLOCK " + land->Blocks() + " " + sub.Name +
                     " SUBDIVISION, KANE COUNTY, ILLINOIS";
    TAddress* address = r->Addresses().NewItem();
    address->StreetNo() = parcel.StreetNo;
    address->StreetName() = parcel.StreetName;
    address->StreetType() = parcel.StreetType;
    address->City() = sub.City;
    address->State() = "IL";
    address->Zip() = sub.Zip;
    address->PropAddress() = "TRUE";
  }
  // The same step Open applies to stored records, so generated and stored plants end up with the
  // same kinds of fields.
  for (int i = 0; i < records_->Count(); ++i) CompleteRecord(*records_->Items(i));
  // Related documents point back along the chain.
  for (size_t i = 0; i < drafts.size(); ++i) {
    // Each target is an earlier draft of the same parcel's chain, and by now each draft has its
    // record, so the pointer is set.
    for (int target : drafts[i].Related) {
      const TIndex* t = byDraft[static_cast<size_t>(target)];
      TRelated* rel = byDraft[i]->Relateds().NewItem();
      rel->RBookType() = t->BookType();
      rel->RBookNo() = t->BookNo();
      rel->RPageNo() = t->PageNo();
      rel->RDocType() = t->DocType();
      rel->RDocNo() = t->DocNo();
    }
  }
}

// The constructor has already generated a full plant, which stays in place unless the folder holds
// a records file with at least one record. Stored records win over generated ones, so edits to
// that file survive. What CompleteRecord adds to them stays in memory; the file is not written
// again.
std::unique_ptr<TSamplePlant> TSamplePlant::Open(const fs::path& folder) {
  auto plant = std::make_unique<TSamplePlant>();
  plant->folder_ = folder;
  std::error_code ec;
  fs::create_directories(folder / "images", ec);
  if (ec)
    throw Exception("Cannot create the plant folder " + folder.string() + ": " + ec.message());
  const fs::path records = folder / (std::string(kSampleCounty) + ".xml");
  if (fs::is_regular_file(records, ec)) {
    auto stored = std::make_unique<TIndexes>();
    stored->FromXMLString(ReadFile(records));
    for (int i = 0; i < stored->Count(); ++i) CompleteRecord(*stored->Items(i));
    if (stored->Count() > 0) plant->records_ = std::move(stored);
  } else {
    std::ofstream out(records, std::ios::binary | std::ios::trunc);
    out << plant->records_->ToXMLString();
    if (!out) throw Exception("Cannot write the plant records " + records.string());
  }
  return plant;
}

// Writes the records and draws all pages ahead, so that a plant later opened on the folder finds
// them there.
void TSamplePlant::WriteAll(const fs::path& folder) const {
  std::error_code ec;
  fs::create_directories(folder / "images", ec);
  if (ec)
    throw Exception("Cannot create the plant folder " + folder.string() + ": " + ec.message());
  std::ofstream out(folder / (std::string(kSampleCounty) + ".xml"),
                    std::ios::binary | std::ios::trunc);
  out << records_->ToXMLString();
  if (!out) throw Exception("Cannot write the plant records in " + folder.string());
  for (int i = 0; i < records_->Count(); ++i) {
    const TIndex& r = *records_->Items(i);
    const int pages = std::atoi(r.Pages().c_str());
    const int32_t id = std::atoi(r.ImageID().c_str());
    for (int p = 1; p <= pages; ++p) DrawPage(r, p, PageFile(folder, id, p));
    // Such a document gets both forms: PageImage answers page 1 with the whole file and the later
    // pages from their own files.
    if (OneFilePerDocument(r)) DrawDocument(r, DocumentFile(folder, id));
  }
}

// Compares the numbers as text, so a stored id with leading zeros is not found. The first match
// wins, and an unknown id gives null.
const TIndex* TSamplePlant::FindByImage(int32_t imageID) const {
  const std::string id = std::to_string(imageID);
  for (int i = 0; i < records_->Count(); ++i)
    if (records_->Items(i)->ImageID() == id) return records_->Items(i);
  return nullptr;
}

// An unknown image, an unreadable count and a negative one all give 0, and PageImage then refuses
// every page.
int TSamplePlant::PageCount(int32_t imageID) const {
  const TIndex* r = FindByImage(imageID);
  return r ? std::max(0, std::atoi(r->Pages().c_str())) : 0;
}

bool TSamplePlant::ComesAsOneFile(int32_t imageID) const {
  const TIndex* r = FindByImage(imageID);
  return r && OneFilePerDocument(*r);
}

// Returns the file's bytes, or an empty string when the image is unknown or the page lies outside
// 1 to PageCount. For a document kept as one file, page 1 brings all pages while page 2 still
// brings just itself.
std::string TSamplePlant::PageImage(int32_t imageID, int page) const {
  const TIndex* r = FindByImage(imageID);
  if (!r || page < 1 || page > PageCount(imageID)) return {};
  const bool whole = page == 1 && OneFilePerDocument(*r);
  const auto draw = [&](const fs::path& file) {
    if (whole) {
      DrawDocument(*r, file);
    } else {
      DrawPage(*r, page, file);
    }
  };
  // This is the case of a plant made by its constructor rather than by Open. The object's address
  // in the file name keeps two plants apart, and the lock keeps threads from sharing the scratch
  // file.
  if (folder_.empty()) {
    // No folder of its own: draw into a scratch file and forget it.
    const fs::path scratch =
        fs::temp_directory_path() /
        ("corvinel-page-" + std::to_string(imageID) + "-" + std::to_string(page) + "-" +
         std::to_string(reinterpret_cast<uintptr_t>(this)) + ".tif");
    std::lock_guard lock(PageMutex());
    draw(scratch);
    std::string bytes = ReadFile(scratch);
    std::error_code ec;
    fs::remove(scratch, ec);
    return bytes;
  }
  const fs::path file = whole ? DocumentFile(folder_, imageID) : PageFile(folder_, imageID, page);
  // Held from the test to the rename, so two threads asking for the same new page do not draw into
  // the same part file.
  std::lock_guard lock(PageMutex());
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) {
    const fs::path part = file.string() + ".part";
    // Drawing under another name and renaming afterwards means a drawing that breaks off leaves no
    // half-written file, which later calls would take for the finished page.
    draw(part);
    fs::rename(part, file, ec);
    if (ec) throw Exception("Cannot keep the page image " + file.string());
  }
  return ReadFile(file);
}

void TSamplePlant::DrawPage(const TIndex& r, int page, const fs::path& file) {
  WriteG4({PageBitmap(r, page)}, file);
}

void TSamplePlant::DrawDocument(const TIndex& r, const fs::path& file) {
  std::vector<TBitmap> pages;
  // Draws at least one page, even for a record whose page count is zero or unreadable.
  for (int page = 1; page <= std::max(1, std::atoi(r.Pages().c_str())); ++page)
    pages.push_back(PageBitmap(r, page));
  WriteG4(pages, file);
}

namespace {

TBitmap PageBitmap(const TIndex& r, int page) {
  // Draws from the top down, with y as the running position: stamp, heading on the first page,
  // body, then signatures on the last. The random run for the body is seeded from the image id and
  // the page, so a page drawn again comes out the same.
  TBitmap b(kPageWidth, kPageHeight);
  const int margin = 90;
  const int pages = std::max(1, std::atoi(r.Pages().c_str()));
  // The recorder's stamp in the upper right corner.
  const int sx = kPageWidth - margin - 430, sy = 60;
  // Four bars 4 pixels thick make a frame of 430 by 154; the lower bar starts at 150 and ends
  // level with the sides.
  b.Fill(sx, sy, 430, 4);
  b.Fill(sx, sy + 150, 430, 4);
  b.Fill(sx, sy, 4, 154);
  b.Fill(sx + 426, sy, 4, 154);
  b.Text(sx + 16, sy + 16, "KANE COUNTY RECORDER", 3);
  b.Text(sx + 16, sy + 52, "DOC " + r.DocNo(), 3);
  b.Text(sx + 16, sy + 88, "BK " + r.BookNo() + " PG " + r.PageNo(), 3);
  b.Text(sx + 16, sy + 118, r.FiledDate() + " " + r.FiledTime().substr(0, 5), 3);

  int y = 300;
  if (page == 1) {
    // Long titles get smaller letters: "ASSIGNMENT OF MORTGAGE" has 22 characters and is 22 * 6 *
    // 5 = 660 pixels wide, "QUIT CLAIM DEED" has 15 and is 630 at scale 7.
    const int s = r.DocType().size() > 16 ? 5 : 7;
    const int w = TBitmap::TextWidth(r.DocType(), s);
    b.Text((kPageWidth - w) / 2, y, r.DocType(), s);
    y += 7 * s + 60;
    // A deed names its parties as they signed, first name first; a company by its name.
    auto names = [](const TParties& list) {
      std::string out;
      for (int i = 0; i < list.Count(); ++i) {
        const TParty& p = *list.Items(i);
        if (i) out += " AND ";
        if (p.First().empty()) {
          out += p.Full();
          continue;
        }
        out += p.First() + " ";
        if (!p.Middle().empty()) out += p.Middle() + " ";
        out += p.Last();
      }
      return out;
    };
    b.Text(margin, y, "GRANTOR: " + names(r.Grantors()), 3);
    y += 40;
    b.Text(margin, y, "GRANTEE: " + names(r.Grantees()), 3);
    y += 60;
    std::string legal = r.FullLegal();
    // Wrap the legal description at the right margin.
    const size_t perLine = static_cast<size_t>((kPageWidth - 2 * margin) / 18);
    // At scale 3 a character takes 18 pixels, so 1095 pixels between the margins hold 60. The
    // search for a blank starts at position 60 itself, so a line of exactly 60 characters before a
    // blank is not broken early.
    while (!legal.empty()) {
      size_t cut = legal.size() <= perLine ? legal.size() : legal.rfind(' ', perLine);
      // With no blank to break at, the line is cut at 60 characters. The cut is never 0, or the
      // loop would not end.
      if (cut == std::string::npos || cut == 0) cut = std::min(perLine, legal.size());
      b.Text(margin, y, legal.substr(0, cut), 3);
      legal.erase(0, cut);
      if (!legal.empty() && legal[0] == ' ') legal.erase(0, 1);
      y += 36;
    }
    if (r.Addresses().Count() > 0) {
      const TAddress& a = *r.Addresses().Items(0);
      b.Text(margin, y + 10,
             "COMMONLY KNOWN AS " + a.StreetNo() + " " + a.StreetName() + " " + a.StreetType() +
                 ", " + a.City() + ", " + a.State() + " " + a.Zip(),
             3);
      y += 56;
    }
    if (!r.Consideration().empty()) {
      b.Text(margin, y, "CONSIDERATION $" + r.Consideration(), 3);
      y += 50;
    }
  } else {
    // Later pages have no heading and start below the stamp, which ends at 214.
    y = 260;
  }
  // Body text: grey bars of words, different on every page.
  TRandom rnd(static_cast<uint64_t>(std::atoll(r.ImageID().c_str())) * 131 +
              static_cast<uint64_t>(page));
  // The last page stops at 1230 to leave room for the signatures, the others at 1490, above the
  // page number.
  const int bottom = page == pages ? kPageHeight - 420 : kPageHeight - 160;
  for (; y < bottom; y += 34) {
    if (rnd.Chance(12)) {
      // The loop adds its own 34, so the gap is 54.
      y += 20;  // paragraph break
      continue;
    }
    int x = margin + (rnd.Chance(15) ? 60 : 0);
    const int right = kPageWidth - margin - (rnd.Chance(20) ? rnd.Between(100, 600) : 0);
    while (x < right) {
      const int word = rnd.Between(24, 110);
      // The last word of a line is cut at the right edge, so bars never run into the margin.
      b.Fill(x, y, std::min(word, right - x), 14);
      x += word + 14;
    }
  }
  if (page == pages) {
    // Signature lines and the notary's block.
    const int ly = kPageHeight - 330;
    b.Fill(margin, ly, 460, 3);
    b.Fill(kPageWidth - margin - 460, ly, 460, 3);
    b.Text(margin, ly + 12, "SIGNATURE", 2);
    b.Text(kPageWidth - margin - 460, ly + 12, "NOTARY PUBLIC, STATE OF ILLINOIS", 2);
    // Each bar is 12 wide and the next starts 10 further on, so they overlap in width. The
    // remainder scatters their heights over 0 to 22, which keeps the scrawl clear of the line
    // below.
    for (int i = 0; i < 40; ++i)  // a scrawl above the line
      b.Fill(margin + 20 + i * 10, ly - 30 + static_cast<int>((i * 37) % 23), 12, 4);
  }
  b.Text(margin, kPageHeight - 90, "PAGE " + std::to_string(page) + " OF " + std::to_string(pages),
         3);
  return b;
}

}  // namespace

}  // namespace corvinel::tools
