// The duplicate-removed view of the results frame: one row per record, each cell its first
// value, where the party, legal description or related document that matched the search has
// been moved to the front.
#include <array>
#include <initializer_list>

#include "core/Criteria.h"
#include "core/Index.h"
#include "platform/text/Text.h"
#include "platform/ui/UiServices.h"
#include "searchmanager/results/ResultsFrame.h"

namespace corvinel {

namespace {

// The fields compared, by field number of the sub-list's record class.
constexpr std::array<int, 3> kPartyFields = {0, 1, 2};  // Last, First, Middle
constexpr std::array<int, 1> kLotsFields = {2};
constexpr std::array<int, 1> kSectionsFields = {21};
// Arbs, Units, Lots, Blocks, PlatDate, Addition, Subdivision, PlatBookType, PlatBookNo,
// PlatPageNo, AbstractNo, AbstractName, PID, LandComment, Township, Range, PreviousArb, Parcel,
// PreviousParcel, Sections.
constexpr std::array<int, 20> kLegalFields = {0,  1,  2,  3,  5,  7,  8,  9,  10, 11,
                                              12, 13, 14, 15, 16, 17, 18, 19, 20, 21};
// RBookType, RBookNo, RPageNo, RDocType, RDocNo.
constexpr std::array<int, 5> kRelatedFields = {0, 1, 2, 3, 4};

// An empty criteria value matches anything; otherwise it must occur in the record's value.
bool FieldMatches(const std::string& criteriaValue, const std::string& value) {
  const std::string wanted = text::UpperCase(text::Trim(criteriaValue));
  return wanted.empty() || text::UpperCase(value).find(wanted) != std::string::npos;
}

template <size_t N>
bool ItemMatches(const TDataObject& item, const TDataObject& wanted,
                 const std::array<int, N>& fields) {
  for (int f : fields)
    if (!FieldMatches(wanted.Field(f), item.Field(f))) return false;
  return true;
}

using TSubList = const TDataObjectList& (*)(const TIndex&);

// Moves the first item of List that matches an item of the Wanted sub-list of any criteria
// record to the front; true when one was found (also when it already was in front).
template <size_t N>
bool MoveFirstMatch(TDataObjectList& List, const TIndexes& Criteria, TSubList Wanted,
                    const std::array<int, N>& Fields, bool& Moved) {
  for (int i = 0; i < List.Count(); ++i) {
    const TDataObject& item = *List.Items(i);
    for (int c = 0; c < Criteria.Count(); ++c) {
      const TDataObjectList& wanted = Wanted(*Criteria.Items(c));
      for (int w = 0; w < wanted.Count(); ++w) {
        if (!ItemMatches(item, *wanted.Items(w), Fields)) continue;
        if (i > 0) {
          List.Insert(0, List.Extract(i));
          Moved = true;
        }
        return true;
      }
    }
  }
  return false;
}

const TDataObjectList& Grantors(const TIndex& r) { return r.Grantors(); }
const TDataObjectList& Grantees(const TIndex& r) { return r.Grantees(); }
const TDataObjectList& Lands(const TIndex& r) { return r.Lands(); }
const TDataObjectList& Relateds(const TIndex& r) { return r.Relateds(); }

// A party list: against the criteria's parties of the same side first, then the other side,
// unless the first try moved a party.
void MoveMatchingParty(TDataObjectList& Parties, const TIndexes& Criteria, TSubList Same,
                       TSubList Other) {
  bool moved = false;
  MoveFirstMatch(Parties, Criteria, Same, kPartyFields, moved);
  if (!moved) MoveFirstMatch(Parties, Criteria, Other, kPartyFields, moved);
}

}  // namespace

void TfraSMResults::MoveMatchingFirst(TIndex& Index) {
  if (!SearchSet || !SearchSet->Criteria()) return;
  const TCriteria& criteria = *SearchSet->Criteria();
  const TIndexes& wanted = criteria.Indexes();
  const std::string& type = criteria.SearchType();
  bool moved = false;
  if (type == "NAME") {
    MoveMatchingParty(Index.Grantors(), wanted, Grantors, Grantees);
    MoveMatchingParty(Index.Grantees(), wanted, Grantees, Grantors);
  } else if (type == "LOT") {
    MoveFirstMatch(Index.Lands(), wanted, Lands, kLotsFields, moved);
  } else if (type == "SECTION") {
    MoveFirstMatch(Index.Lands(), wanted, Lands, kSectionsFields, moved);
  } else if (type == "LEGAL") {
    MoveFirstMatch(Index.Lands(), wanted, Lands, kLegalFields, moved);
  } else if (type == "RELATED") {
    MoveFirstMatch(Index.Relateds(), wanted, Relateds, kRelatedFields, moved);
  }
}

void TfraSMResults::RemoveDuplicates() {
  const int removed = FillGrid(true);
  if (removed > 0) ui::Ui().ShowMessage(std::to_string(removed) + " duplicates removed.");
}

}  // namespace corvinel
