/*
 * Checks the first land of a criteria record against the lands of the plant and returns the
 * verdict as XML. The plant's lands are first reduced to distinct ones, then gathered into those
 * that fit entirely and those that share the wanted subdivision; the sizes of these groups choose
 * the verdict. The groups hold pointers into the plant, which must therefore stay unchanged during
 * the call.
 */
#include "tools/service/SampleValidation.h"

#include <set>
#include <vector>

#include "core/Criteria.h"
#include "core/Index.h"
#include "platform/rtl/Exception.h"
#include "platform/text/Text.h"

namespace corvinel::tools {
namespace {

// At most this many lands travel in one answer.
constexpr size_t kMaxLands = 100;

// The fields a land of the plant confirms, as the land page names them.
struct TConfirmed {
  const char* Name;
  int Field;
};
// This table also forms part of the key in DistinctLands, so a new entry changes both the
// confirmed fields reported and which lands count as the same.
constexpr TConfirmed kConfirmed[] = {
    {"idxVL_Addition", 7}, {"idxVL_Subdivision", 8}, {"idxVL_Type", 9},
    {"idxVL_Book", 10},    {"idxVL_Page", 11},       {"idxVL_PID", 14},
};

// An empty wanted value fits everything. Case and outer blanks are ignored; with prefix set, "oak"
// fits "Oak Grove", but "Oak Grove" does not fit "Oak".
bool Fits(const std::string& wanted, const std::string& have, bool prefix) {
  const std::string w = text::UpperCase(text::Trim(wanted));
  if (w.empty()) return true;
  const std::string h = text::UpperCase(text::Trim(have));
  return prefix ? h.compare(0, w.size(), w) == 0 : h == w;
}

bool SubdivisionFits(const TLand& wanted, const TLand& land) {
  return Fits(wanted.Subdivision(), land.Subdivision(), true);
}

// Subdivision and addition may be given by their beginning, while lots, blocks and PID must match
// whole, so that lot "1" does not find lot "12".
bool LandFits(const TLand& wanted, const TLand& land) {
  return SubdivisionFits(wanted, land) && Fits(wanted.Addition(), land.Addition(), true) &&
         Fits(wanted.Lots(), land.Lots(), false) && Fits(wanted.Blocks(), land.Blocks(), false) &&
         Fits(wanted.PID(), land.PID(), false);
}

// Each land of the plant once (the records of a parcel repeat it), in plant order.
std::vector<const TLand*> DistinctLands(const TIndexes& plant) {
  std::vector<const TLand*> lands;
  std::set<std::string> seen;
  for (int i = 0; i < plant.Count(); ++i)
    for (int k = 0; k < plant.Items(i)->Lands().Count(); ++k) {
      const TLand* land = plant.Items(i)->Lands().Items(k);
      // Lands without a subdivision are no candidates, not even for a request that gives only a
      // PID.
      if (text::Trim(land->Subdivision()).empty()) continue;
      std::string key;
      // The separator keeps neighbouring values apart: book "1" with page "23" must not give the
      // same key as book "12" with page "3".
      for (const TConfirmed& c : kConfirmed) key += text::Trim(land->Field(c.Field)) + "|";
      key += text::Trim(land->Lots()) + "|" + text::Trim(land->Blocks());
      if (seen.insert(key).second) lands.push_back(land);
    }
  return lands;
}

void CopyLand(const TLand& from, TLand& to) {
  for (int f = 0; f <= from.FieldHigh(); ++f) to.Field(f) = from.Field(f);
}

// One validation index record holding the lands, for the examiner to step through.
void AddIndexRecord(TValidationSearchSet& set, const std::vector<const TLand*>& lands) {
  TVIndex* record = set.Indexes().NewItem();
  for (size_t i = 0; i < lands.size() && i < kMaxLands; ++i)
    CopyLand(*lands[i], *record->Lands().NewItem());
}

std::string ConfirmedFields(const TLand& land) {
  std::string fields;
  for (const TConfirmed& c : kConfirmed)
    if (!text::Trim(land.Field(c.Field)).empty())
      fields += (fields.empty() ? "" : ",") + std::string(c.Name) + "=TRUE";
  return fields;
}

// Builds the wording for messages, leaving out the label of an empty field: lot 3, block b, Oak
// Grove becomes "LOT 3 BLOCK B OAK GROVE".
std::string LandText(const TLand& land) {
  std::string text;
  auto add = [&text](const char* label, const std::string& value) {
    const std::string v = text::UpperCase(text::Trim(value));
    if (!v.empty()) text += (text.empty() ? "" : " ") + std::string(label) + v;
  };
  add("LOT ", land.Lots());
  add("BLOCK ", land.Blocks());
  add("", land.Subdivision());
  add("PID ", land.PID());
  return text;
}

}  // namespace

std::string ValidateLandAnswer(const TIndexes& Plant, const std::string& CriteriaXml) {
  TValidationSearchSet set;
  set.IsLandValidated() = "FALSE";
  TCriteria* criteria = set.Criteria();
  try {
    criteria->FromXMLString(CriteriaXml);
  } catch (const std::exception& e) {
    set.ErrMessage() = std::string("The land validation request could not be read: ") + e.what();
    return set.ToXMLString();
  }
  set.ID() = criteria->ID();
  // Points into the criteria held by the answer itself, so a later write through it changes what
  // is sent back.
  TLand* wanted =
      criteria->Indexes().Count() > 0 && criteria->Indexes().Items(0)->Lands().Count() > 0
          ? criteria->Indexes().Items(0)->Lands().Items(0)
          : nullptr;
  if (!wanted || (text::Trim(wanted->Subdivision()).empty() && text::Trim(wanted->PID()).empty())) {
    set.ErrMessage() = "The criteria hold no subdivision or PID to validate.";
    return set.ToXMLString();
  }

  const std::vector<const TLand*> lands = DistinctLands(Plant);
  std::vector<const TLand*> fitting, plat;
  std::set<std::string> plats;
  for (const TLand* land : lands) {
    if (LandFits(*wanted, *land)) fitting.push_back(land);
    // SubdivisionFits accepts an empty wanted value, so a request with only a PID would otherwise
    // gather every land here.
    if (!text::Trim(wanted->Subdivision()).empty() && SubdivisionFits(*wanted, *land)) {
      plat.push_back(land);
      // Upper case makes spellings of one name count once. A wanted "OAK" that meets both "OAK
      // GROVE" and "OAK HILL" leaves two plats, which ends in NOMATCH when no land fits.
      plats.insert(text::UpperCase(text::Trim(land->Subdivision())));
    }
  }

  if (fitting.size() == 1) {
    const TLand& found = *fitting[0];
    set.ValidationType() = "SINGLEMATCH";
    set.IsLandValidated() = "TRUE";
    set.ValidateFields() = ConfirmedFields(found);
    // CopyLand overwrites all the fields of the source's range, so the requested land type is
    // saved first and put back unless blank.
    const std::string landType = wanted->LandType();
    CopyLand(found, *wanted);
    if (!text::Trim(landType).empty()) wanted->LandType() = landType;
    AddIndexRecord(set, fitting);
  } else if (fitting.size() > 1) {
    set.ValidationType() = "DUPLICATES";
    set.ValidationMessage() =
        std::to_string(fitting.size()) + " lands of the county fit " + LandText(*wanted) + ".";
    set.ValidateFields() = ConfirmedFields(*fitting[0]);
    // The message gives the full count while the list stops at the limit: 150 fitting lands are
    // reported as 150, with 100 attached.
    for (size_t i = 0; i < fitting.size() && i < kMaxLands; ++i) {
      TLand* duplicate = set.DuplicateLands().NewItem();
      CopyLand(*fitting[i], *duplicate);
      // The same number, counted from 1, goes into the land and its problem message, which ties
      // the two together.
      duplicate->LandID() = std::to_string(i + 1);
      TProblemMessage* problem = set.ProblemMessages().NewItem();
      problem->LandID = static_cast<int32_t>(i + 1);
      // A land without a PID cannot be placed on the tax map.
      problem->IsValidated = !text::Trim(fitting[i]->PID()).empty();
      if (!problem->IsValidated) problem->ProblemMessage = "The land has no PID.";
    }
    AddIndexRecord(set, fitting);
  } else if (plats.size() == 1) {
    set.ValidationType() = "SINGLEMATCHPROBLEM";
    set.ValidationMessage() =
        LandText(*wanted) + " is not a land of the plat of " + *plats.begin() + ".";
    AddIndexRecord(set, plat);
  } else {
    set.ValidationType() = "NOMATCH";
    set.ValidationMessage() = "No land of the county fits " + LandText(*wanted) + ".";
  }
  return set.ToXMLString();
}

}  // namespace corvinel::tools
