/*
 * Holds the field and child tables of the search request and answer records, and the work done on
 * them. A TCriteria keeps template index records plus options; Describe turns them into one line
 * of text, and BuildNameVariations turns their parties into a widened list of names inside the
 * options. Answers are TSearchSet objects, and TSearchSets carries the Selected tick between sets
 * by record ID, in Add for a new set and in AfterRefresh for one already listed. A TMailResults
 * exposes its search set through one accessor, so a TSearchSetLoan can swap in another set.
 */
#include "core/Criteria.h"

#include "core/Conversions.h"
#include "core/NickNames.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StringList.h"
#include "platform/text/Text.h"

namespace corvinel {

// ---- field tables ----

const TDataFieldDef TSearchOptions::kFields[31] = {
    {0, "UseNickName", "", "", dftUntyped},
    {1, "UseSoundex", "", "", dftUntyped},
    {2, "SoundexMatchingPercent", "", "", dftUntyped},
    {3, "UseInitial", "", "", dftUntyped},
    {4, "UsePhoneBook", "", "", dftUntyped},
    {5, "NameTypes", "", "", dftUntyped},
    {6, "DateFrom", "", "", dftUntyped},
    {7, "DateTo", "", "", dftUntyped},
    {8, "Source", "", "", dftUntyped},
    {9, "DocTypes", "", "", dftUntyped},
    {10, "DocTypeList", "", "", dftUntyped},
    {11, "UseLegacy", "", "", dftUntyped},
    {12, "IncludeNullDates", "", "", dftUntyped},
    {13, "UseAR", "", "", dftUntyped},
    {14, "MaxRows", "", "", dftUntyped},
    {15, "RowsInTempTable", "", "", dftUntyped},
    {16, "UseAutoChain", "", "", dftUntyped},
    {17, "bIncludeOrders", "", "", dftUntyped},
    {18, "bAllowIncludeOrders", "", "", dftUntyped},
    {19, "bAllowIncludeStarters", "", "", dftUntyped},
    {20, "SearchBlanks", "", "", dftUntyped},
    {21, "EnableAlternatePrinter", "", "", dftUntyped},
    {22, "AlternatePrintDriver", "", "", dftUntyped},
    {23, "AlternatePrintLabel", "", "", dftUntyped},
    {24, "IncludeNullArbs", "", "", dftUntyped},
    {25, "ExactLegal", "", "", dftUntyped},
    {26, "FilterDates", "", "", dftUntyped},
    {27, "EnableHitLimit", "", "", dftUntyped},
    {28, "HitLimit", "", "", dftUntyped},
    {29, "MonitorRefresh", "", "", dftUntyped},
    {30, "Hits", "", "", dftUntyped},
};

// Each row number equals the number given to CVL_FIELD for the same name in the class, so
// SearchByDoc is 4 in both. Inserting or moving a row means renumbering both places and adjusting
// the array size.
const TDataFieldDef TDisplayOptions::kFields[10] = {
    {0, "SearchByName", "", "", dftUntyped},        {1, "SearchByLand", "", "", dftUntyped},
    {2, "SearchByAddress", "", "", dftUntyped},     {3, "SearchByBook", "", "", dftUntyped},
    {4, "SearchByDoc", "", "", dftUntyped},         {5, "SearchByRelated", "", "", dftUntyped},
    {6, "SearchByDTTax", "", "", dftUntyped},       {7, "SearchByDTArb", "", "", dftUntyped},
    {8, "SearchWithAutoChain", "", "", dftUntyped}, {9, "AllowSSN", "", "", dftUntyped},
};

const TDataFieldDef TCriteria::kFields[2] = {
    {0, "ID", "", "", dftUntyped},
    {1, "SearchType", "", "", dftUntyped},
};

const TDataFieldDef TSearchSet::kFields[3] = {
    {0, "DateRun", "", "", dftUntyped},
    {1, "MDYEffectiveDateFrom", "", "", dftUntyped},
    {2, "MDYEffectiveDateTo", "", "", dftUntyped},
};

const TDataFieldDef TValidationSearchSet::kFields[6] = {
    {0, "ID", "", "", dftUntyped},
    {1, "ValidationType", "", "", dftUntyped},
    {2, "IsLandValidated", "", "", dftUntyped},
    {3, "ValidationMessage", "", "", dftUntyped},
    {4, "ErrMessage", "", "", dftUntyped},
    {5, "ValidateFields", "", "", dftUntyped},
};

const TDataFieldDef TMailResults::kFields[10] = {
    {0, "From", "", "", dftUntyped},          {1, "MailTo", "", "", dftUntyped},
    {2, "Subject", "", "", dftUntyped},       {3, "Body", "", "", dftUntyped},
    {4, "IncludeImages", "", "", dftUntyped}, {5, "Extension", "", "", dftUntyped},
    {6, "SelectedOnly", "", "", dftUntyped},  {7, "FileName", "", "", dftUntyped},
    {8, "PatriotInfo", "", "", dftUntyped},   {9, "TaxInfo", "", "", dftUntyped},
};

const TDataFieldDef TWarning::kFields[1] = {
    {0, "Value", "", "", dftUntyped},
};

// Unlike the other tables here, this one also fills the second name and gives each field a type.
// The row numbers still have to agree with the CVL_FIELD numbers, for example 10 for sStartTime.
const TDataFieldDef TEvent::kFields[14] = {
    {0, "Action", "tiAction", "", dftInteger},
    {1, "Flags", "iFlags", "", dftInteger},
    {2, "User", "sUser", "", dftInteger},
    {3, "County", "sCounty", "", dftInteger},
    {4, "Batch", "sBatch", "", dftInteger},
    {5, "UserID", "iUserId", "", dftInteger},
    {6, "SearchID", "sSearchId", "", dftString},
    {7, "OrderID", "sOrderId", "", dftInteger},
    {8, "UseBilling", "bUseBilling", "", dftInteger},
    {9, "Description", "Description", "", dftString},
    {10, "sStartTime", "dtStartTime", "", dftDate},
    {11, "sFinishTime", "dtFinishTime", "", dftDate},
    {12, "TotSecs", "iTotalMilSecs", "", dftInteger},
    {13, "Extra", "Extra", "", dftString},
};

// ---- TSearchOptions, TDisplayOptions ----

const TChildDef TSearchOptions::kChildren[2] = {
    Child<&TSearchOptions::nameVariations_>(),
    Child<&TSearchOptions::phoneBookNames_>(),
};

TSearchOptions::TSearchOptions(TObject* owner) : TDataObject(owner, kFields) {}

TDisplayOptions::TDisplayOptions(TObject* owner) : TDataObject(owner, kFields) {}

// ---- TCriteria ----

const TChildDef TCriteria::kChildren[3] = {
    Child<&TCriteria::searchOptions_>(),
    Child<&TCriteria::indexes_>(),
    Child<&TCriteria::displayOptions_>(),
};

// The display options exist from the start, so DisplayOptions() can dereference them. The search
// options have no such guarantee, which is why Describe and BuildNameVariations test the pointer
// first.
TCriteria::TCriteria(TObject* owner)
    : TDataObject(owner, kFields), displayOptions_(std::make_unique<TDisplayOptions>(this)) {}

void TCriteria::SetSearchOptions(TSearchOptions* options) { searchOptions_.Set(options); }

namespace {

// The order of the pairs fixes the order of the description. Addition and subdivision have an
// empty label, so their values appear without one.
std::string LandText(const TLand& land) {
  return JoinPairs("", " ",
                   {{"Pid ", land.PID()},
                    {"Lt ", land.Lots()},
                    {"Blk ", land.Blocks()},
                    {"", land.Addition()},
                    {"", land.Subdivision()},
                    {"Book Type ", land.PlatBookType()},
                    {"Plat Bk ", land.PlatBookNo()},
                    {"Plat Pg ", land.PlatPageNo()},
                    {"SC ", land.Sections()},
                    {"TN ", land.Township()},
                    {"RG ", land.Range()},
                    {"Abs Name ", land.AbstractName()},
                    {"Abs# ", land.AbstractNo()},
                    {"Parcel ", land.Parcel()},
                    {"Unit\\Sec ", land.PreviousParcel()},
                    {"Units ", land.Units()},
                    {"Arbs ", land.Arbs()},
                    {"Previous Arbs ", land.PreviousArb()},
                    {"Comment ", land.LandComment()}});
}

// Gives every land of the record in one pair of brackets, as in " (first; second)". The leading
// blank lets callers append the result directly; without lands the result is empty, so no empty
// brackets appear.
std::string LandList(const TIndex& record) {
  const TLands& lands = record.Lands();
  if (lands.Count() == 0) return {};
  std::string result = " (";
  for (int i = 0; i < lands.Count(); ++i) {
    if (i > 0) result += "; ";
    result += LandText(*lands.Items(i));
  }
  return result + ")";
}

// The APN kept in a record's first user field; empty without one.
std::string FirstApn(const TIndex& record) {
  // The count is tested first because a record may have no user fields, and then there is no item
  // 0 to read.
  return record.UserFields().Count() > 0 ? record.UserFields().Items(0)->sUserField5()
                                         : std::string();
}

}  // namespace

// Builds the part that depends on the search type, then appends the date range, document types and
// duplicate note. A type that matches no branch leaves the first part empty and still gets those
// additions.
std::string TCriteria::Describe() const {
  // Without criteria records the result is empty even when dates or document types are set in the
  // options.
  if (indexes_.Count() == 0) return {};
  const TIndex& first = *indexes_.Items(0);
  // Stands in when the criteria have no options, so the code below needs no null tests: its empty
  // fields read as false or as not set.
  static const TSearchOptions kNoOptions;
  const TSearchOptions& options = SearchOptions() ? *SearchOptions() : kNoOptions;
  const std::string& type = SearchType();

  // A record lacking the sub-record its type describes contributes nothing for that part.
  std::string text;
  if (type == "NAME") {
    // Parties of all records are gathered into one list before describing, so a name that
    // AddUniqueFrom finds already present is not listed again.
    TParties parties;  // mere references: it owns none of the parties
    parties.UseNickNames = TextToBool(options.UseNickName());
    for (int i = 0; i < indexes_.Count(); ++i) {
      parties.AddUniqueFrom(indexes_.Items(i)->Grantors());
      parties.AddUniqueFrom(indexes_.Items(i)->Grantees());
    }
    text = parties.Describe();
  } else if (type == "ADDRESS") {
    if (first.Addresses().Count() > 0) text = first.Addresses().Items(0)->StreetLine();
    const std::string apn = FirstApn(first);
    if (!apn.empty()) text += " (APN " + apn + ")";
    text += LandList(first);
  } else if (type == "DOC") {
    if (!first.DocNo().empty()) text = "Doc# " + first.DocNo();
  } else if (type == "BOOK") {
    text = JoinPairs("", " ", {{"Bk ", first.BookNo()}, {"Pg ", first.PageNo()}});
  } else if (type == "DATA TREE APN") {
    const std::string apn = FirstApn(first);
    if (!apn.empty()) text = "APN " + apn;
    text += LandList(first);
  } else if (type == "DATA TREE ARB") {
    if (first.Lands().Count() > 0) {
      const TLand& land = *first.Lands().Items(0);
      text = JoinPairs("", " ",
                       {{"SC ", land.Sections()},
                        {"TN ", land.Township()},
                        {"RG ", land.Range()},
                        {"Arb ", land.Arbs()}});
    }
  } else if (type == "RELATED") {
    if (first.Relateds().Count() > 0) {
      const TRelated& related = *first.Relateds().Items(0);
      text = JoinPairs("Related ", " ",
                       {{"Doc# ", related.RDocNo()},
                        {"Bk# ", related.RBookNo()},
                        {"Pg# ", related.RPageNo()},
                        {"Type ", related.RDocType()},
                        {"Book ", related.RBookType()}});
    }
  } else if (type == "LEGAL") {
    // Each criteria record describes its own legal description; the last one that has one wins.
    for (int i = 0; i < indexes_.Count(); ++i) {
      const TLands& lands = indexes_.Items(i)->Lands();
      // Only the record's first land is used, and a record without lands leaves the earlier text
      // alone. With lands in records 0 and 2 but not in 1, the text of record 2 remains.
      if (lands.Count() > 0) text = LandText(*lands.Items(0));
    }
  }

  if (!options.DateFrom().empty()) text += " From " + options.DateFrom();
  if (!options.DateTo().empty()) text += " To " + options.DateTo();
  // The list of types is mentioned only while DocTypes is empty; a filled DocTypes suppresses it.
  if (options.DocTypes().empty() && !options.DocTypeList().empty()) {
    text += " Instr Type = " + options.DocTypeList();
  }
  // The name before "::" is looked up only among namespaces and types, so the local string called
  // text does not hide the namespace.
  if (DuplicatesRemoved) text = text::Trim(text) + " (Duplicates Removed)";
  // Labels and option values go through the capitalising too, not just the names, so the case
  // written in the literals above is not necessarily the case shown.
  return ProperCase(text, true);
}

// Rebuilds the list in passes: copied parties, middle names, nicknames, then first initials. Each
// pass fixes its count before adding, so it does not process its own additions, yet a later pass
// widens what the earlier ones produced. Changing the order changes the resulting names.
void TCriteria::BuildNameVariations() {
  if (!SearchOptions()) return;
  TNameVariations& variations = SearchOptions()->NameVariations();
  variations.Clear();

  auto append = [&variations](std::unique_ptr<TParty> party) {
    // The list takes over the party only when AddUnique returns true; then the pointer must be
    // released to avoid a double free. A party turned down is freed here by its unique_ptr.
    if (variations.AddUnique(party.get())) (void)party.release();
  };
  auto addVariant = [&](const std::string& last, const std::string& first,
                        const std::string& middle) {
    auto party = std::make_unique<TParty>(&variations);
    party->Last() = last;
    party->First() = first;
    party->Middle() = middle;
    // Done before append, so that the uniqueness check compares the normalized form of the new
    // name.
    party->Normalize();
    append(std::move(party));
  };

  for (int i = 0; i < indexes_.Count(); ++i) {
    const TIndex& record = *indexes_.Items(i);
    // Both pointers are cast to one type because the elements of a braced list in a range loop
    // must agree in type.
    for (const TParties* list : {static_cast<const TParties*>(&record.Grantors()),
                                 static_cast<const TParties*>(&record.Grantees())}) {
      for (int p = 0; p < list->Count(); ++p) {
        auto copy = std::make_unique<TParty>(&variations);
        copy->Assign(*list->Items(p));
        append(std::move(copy));
      }
    }
  }

  // Middle initials: "PAUL" also finds P and P.; every middle name becomes a prefix ("%").
  const int named = variations.Count();
  for (int i = 0; i < named; ++i) {
    // Refers to the party object itself, not to a slot of the list, so it stays valid while
    // addVariant makes the list grow.
    TParty& party = *variations.Items(i);
    if (text::Trim(party.Middle()).empty()) continue;
    // The blank test above guarantees at least one character for back(). "P." becomes "P" here and
    // later "P%".
    if (party.Middle().back() == '.') party.Middle().pop_back();
    // A middle name that already holds a wildcard is kept as a pattern: it gets neither initials
    // nor another "%".
    if (HasWildcard(party.Middle())) continue;
    if (party.Middle().size() > 1) {
      const std::string initial = party.Middle().substr(0, 1);
      addVariant(party.Last(), party.First(), initial);
      addVariant(party.Last(), party.First(), initial + ".");
    }
    // Comes after the length test, since "P%" would otherwise count as a longer name. "PAUL" ends
    // up as "PAUL%", with "P" and "P." as added parties; a plain "P" only becomes "P%".
    party.Middle() += "%";
  }

  if (TextToBool(SearchOptions()->UseNickName())) {
    const int count = variations.Count();
    for (int i = 0; i < count; ++i) {
      // Copies: adding variants may not disturb the party read from.
      const std::string last = variations.Items(i)->Last();
      const std::string middle = variations.Items(i)->Middle();
      std::unique_ptr<rtl::TStringList> nicks =
          GlobalNickNames().Variants(variations.Items(i)->First());
      // The result of Variants may be null, so the loop tests it before asking for the count. Each
      // nickname keeps the last and middle name of the party it came from, including a "%" added
      // above.
      for (int n = 0; nicks && n < nicks->Count(); ++n) addVariant(last, nicks->Strings(n), middle);
    }
  }

  if (TextToBool(SearchOptions()->UseInitial())) {
    // This count includes the nickname variants, so their first letters are used as well.
    const int count = variations.Count();
    for (int i = 0; i < count; ++i) {
      const std::string last = variations.Items(i)->Last();
      const std::string first = variations.Items(i)->First();
      const std::string middle = variations.Items(i)->Middle();
      // Without a first name there is no initial to take, and the party stays as it is.
      if (first.empty()) continue;
      const std::string initial = first.substr(0, 1);
      const std::string middleInitial = middle.empty() ? std::string() : middle.substr(0, 1);
      const std::string middleDotted = middle.empty() ? std::string() : middleInitial + ".";
      // For first "JOHN" and middle "PAUL%" the four calls give "J" with "PAUL%", "J" with "P",
      // "J." with "PAUL%" and "J." with "P.". With an empty middle name the second and fourth
      // repeat the first and third, and AddUnique decides whether they stay.
      addVariant(last, initial, middle);
      addVariant(last, initial, middleInitial);
      addVariant(last, initial + ".", middle);
      addVariant(last, initial + ".", middleDotted);
    }
  }
}

// ---- TEvent, TWarning ----

TEvent::TEvent(TObject* owner) : TDataObject(owner, kFields) {}
TWarning::TWarning(TObject* owner) : TDataObject(owner, kFields) {}

// ---- TSearchSet ----

const TChildDef TSearchSet::kChildren[4] = {
    Child<&TSearchSet::criteria_>(),
    Child<&TSearchSet::indexes_>(),
    Child<&TSearchSet::events_>(),
    Child<&TSearchSet::warnings_>(),
};

TSearchSet::TSearchSet(TObject* owner) : TDataObject(owner, kFields) {}

void TSearchSet::SetCriteria(TCriteria* criteria) { criteria_.Set(criteria); }

// ---- TSearchSets ----

int TSearchSets::Add(TSearchSet* set) {
  TIndexes& records = set->Indexes();
  for (int n = 0; n < records.Count(); ++n) {
    TIndex* record = records.Items(n);
    for (int s = 0; s < Count(); ++s) {
      const TIndexes& other = Items(s)->Indexes();
      for (int k = 0; k < other.Count(); ++k) {
        // The break leaves only the search within one set, so later sets are still examined and
        // the last one holding the ID decides. Ticked in set 0 and unticked in set 1 gives
        // unticked; an ID found nowhere keeps its own value.
        if (other.Items(k)->ID() == record->ID()) {
          record->Selected = other.Items(k)->Selected;
          break;
        }
      }
    }
  }
  // Appended last, so the loops above compare the new records only with the sets that were there
  // before.
  return TDataObjectList::Add(set);
}

// Expects the Changed marks of the merge to be still in place: the first pass picks out new
// records by them, the second the records to remove.
void TSearchSets::AfterRefresh(TSearchSet& set) {
  TIndexes& records = set.Indexes();
  for (int n = records.Count() - 1; n >= 0; --n) {
    TIndex* record = records.Items(n);
    // Records that were there before the refresh keep their own tick; only new ones take it from
    // elsewhere.
    if (record->Changed() != "Added") continue;
    for (int s = 0; s < Count(); ++s) {
      // The refreshed set is normally in the list itself, so it is recognised by address and
      // skipped; its records would otherwise match themselves.
      if (Items(s) == &set) continue;
      const TIndexes& other = Items(s)->Indexes();
      for (int k = 0; k < other.Count(); ++k) {
        if (other.Items(k)->ID() == record->ID()) record->Selected = other.Items(k)->Selected;
      }
    }
  }
  // Runs from the end because Delete moves the following records down; going forward would skip
  // the record after each deleted one.
  for (int n = records.Count() - 1; n >= 0; --n) {
    if (records.Items(n)->Changed() == "Deleted") records.Delete(n);
  }
}

// ---- TProblemMessage ----

TProblemMessage::TProblemMessage(TObject* owner) : TDataObject(owner, TFieldTable()) {}

// The values are plain members outside any field table, so they are copied by hand, and a new
// member must be added here and in both attribute methods. A source of another type changes
// nothing.
void TProblemMessage::Assign(const TDataObject& source) {
  if (const auto* other = dynamic_cast<const TProblemMessage*>(&source)) {
    LandID = other->LandID;
    IsValidated = other->IsValidated;
    ProblemMessage = other->ProblemMessage;
  }
}

void TProblemMessage::WriteAttributes(TXMLAttributeSink& attributes) const {
  attributes.SetClean("LandID", std::to_string(LandID));
  attributes.SetClean("IsValidated", BoolToText(IsValidated));
  attributes.SetClean("ProblemMessage", ProblemMessage);
}

void TProblemMessage::ReadAttributes(const TXMLAttributeSource& attributes) {
  // The tolerant readers keep a malformed attribute from raising an error: "12abc" gives 12 and
  // "abc" gives 0. The "TRUE" written by BoolToText reads back as true.
  LandID = StrToIntLoose(attributes.Value("LandID"));
  IsValidated = TextToBool(attributes.Value("IsValidated"));
  ProblemMessage = attributes.Value("ProblemMessage");
}

// ---- TValidationSearchSet ----

const TChildDef TValidationSearchSet::kChildren[4] = {
    Child<&TValidationSearchSet::criteria_>(),
    Child<&TValidationSearchSet::indexes_>(),
    Child<&TValidationSearchSet::duplicateLands_>(),
    Child<&TValidationSearchSet::problemMessages_>(),
};

TValidationSearchSet::TValidationSearchSet(TObject* owner) : TDataObject(owner, kFields) {}

void TValidationSearchSet::SetCriteria(TCriteria* criteria) { criteria_.Set(criteria); }

// ---- TMailResults ----

namespace {
// The set the record carries now (a lent one during a loan), for copying, writing and reading.
TSearchSet& CarriedSet(const TDataObject& record) {
  // The cast to TMailResults is unchecked, so this helper may serve only that class's child table.
  // Constness is removed because the table's Record function takes a const record but returns a
  // changeable one.
  return const_cast<TMailResults&>(static_cast<const TMailResults&>(record)).SearchSet();
}

// Built by hand instead of with Child<>, so that each access goes through SearchSet() and follows
// a loan. Pointing at the searchSet_ member would bypass the lent set.
constexpr TChildDef MailSearchSetChild() {
  TChildDef def;
  def.Record = [](const TDataObject& record) -> TDataObject* { return &CarriedSet(record); };
  // Nothing needs creating here, since the record has its own set from construction on; during a
  // loan, reading therefore fills the lent set.
  def.EnsureRecord = [](TDataObject& record) -> TDataObject& { return CarriedSet(record); };
  return def;
}
}  // namespace

const TChildDef TMailResults::kChildren[1] = {
    MailSearchSetChild(),
};

// The own set is created at once, because SearchSet() dereferences it whenever no loan is active.
TMailResults::TMailResults(TObject* owner)
    : TDataObject(owner, kFields), searchSet_(std::make_unique<TSearchSet>(this)) {}

TMailResults::~TMailResults() = default;

TSearchSetLoan::TSearchSetLoan(TMailResults& Record, TSearchSet& Lent) : record_(Record) {
  // Thrown before anything is changed. The destructor does not run for an object whose constructor
  // throws, so the loan already active keeps its set.
  if (record_.lent_) throw Exception("The mail record already carries a lent search set.");
  // Only the address is kept, so the lent set has to outlive the loan.
  record_.lent_ = &Lent;
}

}  // namespace corvinel
