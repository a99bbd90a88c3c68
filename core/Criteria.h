#pragma once
// Search criteria and search sets: what is sent to the service for a search (TCriteria) and what
// comes back (TSearchSet, TValidationSearchSet), with the usage-event, warning and mail-request
// records that travel inside them.
#include <cstdint>
#include <memory>
#include <string>

#include "core/DataObject.h"
#include "core/Index.h"

namespace corvinel {

inline constexpr char kSearchSetsElement[] = "SearchSets";
inline constexpr char kProblemMessagesElement[] = "ProblemMessages";
inline constexpr char kEventsElement[] = "Events";
inline constexpr char kWarningsElement[] = "Warnings";

// The options of one search. Boolean options hold "TRUE"/"FALSE" (read with TextToBool); dates
// are month/day/year texts.
class TSearchOptions : public TDataObject {
 public:
  static constexpr const char* kElementName = "SearchOptions";
  static const TDataFieldDef kFields[31];
  // NameVariations, PhoneBookNames. Assign copies the fields and the lists, not the working
  // values.
  static const TChildDef kChildren[2];
  explicit TSearchOptions(TObject* owner = nullptr);
  const char* ElementName() const override { return kElementName; }
  CVL_STREAMS_XML
  TChildTable Children() const override { return kChildren; }

  CVL_FIELD(UseNickName, 0)
  CVL_FIELD(UseSoundex, 1)
  CVL_FIELD(SoundexMatchingPercent, 2)
  CVL_FIELD(UseInitial, 3)
  CVL_FIELD(UsePhoneBook, 4)
  CVL_FIELD(NameTypes, 5)
  CVL_FIELD(DateFrom, 6)
  CVL_FIELD(DateTo, 7)
  CVL_FIELD(Source, 8)
  CVL_FIELD(DocTypes, 9)
  CVL_FIELD(DocTypeList, 10)
  CVL_FIELD(UseLegacy, 11)
  CVL_FIELD(IncludeNullDates, 12)
  CVL_FIELD(UseAR, 13)
  CVL_FIELD(MaxRows, 14)
  CVL_FIELD(RowsInTempTable, 15)
  CVL_FIELD(UseAutoChain, 16)
  CVL_FIELD(bIncludeOrders, 17)
  CVL_FIELD(bAllowIncludeOrders, 18)
  CVL_FIELD(bAllowIncludeStarters, 19)
  CVL_FIELD(SearchBlanks, 20)
  CVL_FIELD(EnableAlternatePrinter, 21)
  CVL_FIELD(AlternatePrintDriver, 22)
  CVL_FIELD(AlternatePrintLabel, 23)
  CVL_FIELD(IncludeNullArbs, 24)
  CVL_FIELD(ExactLegal, 25)
  CVL_FIELD(FilterDates, 26)
  CVL_FIELD(EnableHitLimit, 27)
  CVL_FIELD(HitLimit, 28)
  CVL_FIELD(MonitorRefresh, 29)
  CVL_FIELD(Hits, 30)

  // Working values for the criteria editor, set from the settings; never in XML.
  std::string UseDefaultFromDate;
  std::string UseDefaultToDate;
  std::string DefaultFromDate;

  TNameVariations& NameVariations() { return nameVariations_; }
  const TNameVariations& NameVariations() const { return nameVariations_; }
  TPhoneBookNames& PhoneBookNames() { return phoneBookNames_; }
  const TPhoneBookNames& PhoneBookNames() const { return phoneBookNames_; }

 private:
  TNameVariations nameVariations_;
  TPhoneBookNames phoneBookNames_;
};

// Which kinds of search the criteria editor offers.
class TDisplayOptions : public TDataObject {
 public:
  static constexpr const char* kElementName = "DisplayOptions";
  static const TDataFieldDef kFields[10];
  explicit TDisplayOptions(TObject* owner = nullptr);
  const char* ElementName() const override { return kElementName; }
  CVL_STREAMS_XML

  CVL_FIELD(SearchByName, 0)
  CVL_FIELD(SearchByLand, 1)
  CVL_FIELD(SearchByAddress, 2)
  CVL_FIELD(SearchByBook, 3)
  CVL_FIELD(SearchByDoc, 4)
  CVL_FIELD(SearchByRelated, 5)
  CVL_FIELD(SearchByDTTax, 6)
  CVL_FIELD(SearchByDTArb, 7)
  CVL_FIELD(SearchWithAutoChain, 8)
  CVL_FIELD(AllowSSN, 9)
};

// One search request: type, options and the template index records holding the values
// searched for. SearchType is one of "NAME", "ADDRESS", "DOC", "BOOK", "DATA TREE APN",
// "DATA TREE ARB", "RELATED", "LEGAL".
class TCriteria : public TDataObject {
 public:
  static constexpr const char* kElementName = "SearchCriteria";
  static const TDataFieldDef kFields[2];
  // SearchOptions, Indexes, DisplayOptions. Assign copies them (not DuplicatesRemoved).
  static const TChildDef kChildren[3];
  explicit TCriteria(TObject* owner = nullptr);
  const char* ElementName() const override { return kElementName; }
  CVL_STREAMS_XML
  TChildTable Children() const override { return kChildren; }

  // The one-line description of the search ("Bk 12 Pg 34 From 01/01/2000").
  std::string Describe() const;
  // Fills SearchOptions.NameVariations from the parties of the criteria records, widened by
  // middle initials, nicknames (UseNickName) and first initials (UseInitial).
  void BuildNameVariations();

  // The options; may be owned elsewhere (freed with the criteria only when it owns them).
  TSearchOptions* SearchOptions() const { return searchOptions_.Get(); }
  // Takes the options in place of the current ones (which are freed when owned).
  void SetSearchOptions(TSearchOptions* options);
  TIndexes& Indexes() { return indexes_; }
  const TIndexes& Indexes() const { return indexes_; }
  TDisplayOptions& DisplayOptions() { return *displayOptions_; }
  const TDisplayOptions& DisplayOptions() const { return *displayOptions_; }

  CVL_FIELD(ID, 0)
  CVL_FIELD(SearchType, 1)

  // Only changes the description; set by the search-manager frame.
  bool DuplicatesRemoved = false;

 private:
  TSubRecord<TSearchOptions> searchOptions_{this};
  TIndexes indexes_;
  std::unique_ptr<TDisplayOptions> displayOptions_;
};

// One usage event.
class TEvent : public TDataObject {
 public:
  static constexpr const char* kElementName = "Event";
  static const TDataFieldDef kFields[14];
  explicit TEvent(TObject* owner = nullptr);
  const char* ElementName() const override { return kElementName; }
  CVL_STREAMS_XML

  CVL_FIELD(Action, 0)
  CVL_FIELD(Flags, 1)
  CVL_FIELD(User, 2)
  CVL_FIELD(County, 3)
  CVL_FIELD(Batch, 4)
  CVL_FIELD(UserID, 5)
  CVL_FIELD(SearchID, 6)
  CVL_FIELD(OrderID, 7)
  CVL_FIELD(UseBilling, 8)
  CVL_FIELD(Description, 9)
  CVL_FIELD(sStartTime, 10)
  CVL_FIELD(sFinishTime, 11)
  CVL_FIELD(TotSecs, 12)
  CVL_FIELD(Extra, 13)
};

class TEvents : public TDataObjectListOf<TEvent, kEventsElement> {};

// One warning text returned with a search.
class TWarning : public TDataObject {
 public:
  static constexpr const char* kElementName = "Warning";
  static const TDataFieldDef kFields[1];
  explicit TWarning(TObject* owner = nullptr);
  const char* ElementName() const override { return kElementName; }
  CVL_STREAMS_XML

  CVL_FIELD(Value, 0)
};

class TWarnings : public TDataObjectListOf<TWarning, kWarningsElement> {};

// The answer to a search: the criteria as run, the result records, events and warnings.
class TSearchSet : public TDataObject {
 public:
  static constexpr const char* kElementName = "SearchSet";
  static const TDataFieldDef kFields[3];
  // Criteria, Indexes, Events, Warnings.
  static const TChildDef kChildren[4];
  explicit TSearchSet(TObject* owner = nullptr);
  const char* ElementName() const override { return kElementName; }
  CVL_STREAMS_XML
  TChildTable Children() const override { return kChildren; }

  // The criteria; may be owned elsewhere (freed with the set only when it owns it).
  TCriteria* Criteria() const { return criteria_.Get(); }
  void SetCriteria(TCriteria* criteria);
  TIndexes& Indexes() { return indexes_; }
  const TIndexes& Indexes() const { return indexes_; }
  TEvents& Events() { return events_; }
  const TEvents& Events() const { return events_; }
  TWarnings& Warnings() { return warnings_; }
  const TWarnings& Warnings() const { return warnings_; }

  CVL_FIELD(DateRun, 0)
  CVL_FIELD(MDYEffectiveDateFrom, 1)
  CVL_FIELD(MDYEffectiveDateTo, 2)

 private:
  TSubRecord<TCriteria> criteria_{this};
  TIndexes indexes_;
  TEvents events_;
  TWarnings warnings_;
};

// The search sets of an order; carries each record's tick (Selected) from set to set.
class TSearchSets : public TDataObjectListOf<TSearchSet, kSearchSetsElement> {
 public:
  // Gives the set's records the Selected of records of equal ID in the sets already here (a
  // later set overrides an earlier one), then appends the set; gives its index.
  int Add(TSearchSet* set);
  // After a Merge of set's results: "Added" records take the tick of records of equal ID in the
  // other sets, and records still marked "Deleted" are removed.
  void AfterRefresh(TSearchSet& set);
};

// One problem a land validation found.
class TProblemMessage : public TDataObject {
 public:
  static constexpr const char* kElementName = "ProblemMessage";
  explicit TProblemMessage(TObject* owner = nullptr);
  const char* ElementName() const override { return kElementName; }
  CVL_STREAMS_XML

  void Assign(const TDataObject& source) override;

  int32_t LandID = 0;
  bool IsValidated = false;
  std::string ProblemMessage;

 protected:
  // All three travel as attributes, written empty or not.
  void ReadAttributes(const TXMLAttributeSource& attributes) override;
  void WriteAttributes(TXMLAttributeSink& attributes) const override;
};

class TProblemMessages : public TDataObjectListOf<TProblemMessage, kProblemMessagesElement> {};

// The answer to a land validation.
class TValidationSearchSet : public TDataObject {
 public:
  static constexpr const char* kElementName = "ValidationSearchSet";
  static const TDataFieldDef kFields[6];
  // Criteria, Indexes, DuplicateLands, ProblemMessages.
  static const TChildDef kChildren[4];
  explicit TValidationSearchSet(TObject* owner = nullptr);
  const char* ElementName() const override { return kElementName; }
  CVL_STREAMS_XML
  TChildTable Children() const override { return kChildren; }

  TCriteria* Criteria() const { return criteria_.Get(); }
  void SetCriteria(TCriteria* criteria);
  TVIndexes& Indexes() { return indexes_; }
  const TVIndexes& Indexes() const { return indexes_; }
  TDuplicateLands& DuplicateLands() { return duplicateLands_; }
  const TDuplicateLands& DuplicateLands() const { return duplicateLands_; }
  TProblemMessages& ProblemMessages() { return problemMessages_; }
  const TProblemMessages& ProblemMessages() const { return problemMessages_; }

  CVL_FIELD(ID, 0)
  CVL_FIELD(ValidationType, 1)
  CVL_FIELD(IsLandValidated, 2)
  CVL_FIELD(ValidationMessage, 3)
  CVL_FIELD(ErrMessage, 4)
  CVL_FIELD(ValidateFields, 5)

 private:
  TSubRecord<TCriteria> criteria_{this};
  TVIndexes indexes_;
  TDuplicateLands duplicateLands_;
  TProblemMessages problemMessages_;
};

// A request to mail search results. IncludeImages and SelectedOnly travel as "-1"/"0".
class TMailResults : public TDataObject {
 public:
  static constexpr const char* kElementName = "MailResult";
  static const TDataFieldDef kFields[10];
  // SearchSet.
  static const TChildDef kChildren[1];
  explicit TMailResults(TObject* owner = nullptr);
  ~TMailResults() override;
  const char* ElementName() const override { return kElementName; }
  CVL_STREAMS_XML
  TChildTable Children() const override { return kChildren; }

  // The set the record carries: a lent one while a loan lasts, else the record's own.
  TSearchSet& SearchSet() { return lent_ ? *lent_ : *searchSet_; }
  const TSearchSet& SearchSet() const { return lent_ ? *lent_ : *searchSet_; }
  bool SearchSetLent() const { return lent_ != nullptr; }

  CVL_FIELD(From, 0)
  CVL_FIELD(MailTo, 1)
  CVL_FIELD(Subject, 2)
  CVL_FIELD(Body, 3)
  CVL_FIELD(IncludeImages, 4)
  CVL_FIELD(Extension, 5)
  CVL_FIELD(SelectedOnly, 6)
  CVL_FIELD(FileName, 7)
  CVL_FIELD(PatriotInfo, 8)
  CVL_FIELD(TaxInfo, 9)

 private:
  friend class TSearchSetLoan;
  std::unique_ptr<TSearchSet> searchSet_;
  TSearchSet* lent_ = nullptr;  // never freed by the record
};

// Lends a search set to a mail record for the loan's lifetime: the record writes, copies and
// reads that set, and gets its own set back when the loan ends, so the lender's set is never
// freed with the record. A loan must end before the record is freed; loans do not nest.
class TSearchSetLoan {
 public:
  TSearchSetLoan(TMailResults& Record, TSearchSet& Lent);
  ~TSearchSetLoan() { record_.lent_ = nullptr; }
  TSearchSetLoan(const TSearchSetLoan&) = delete;
  TSearchSetLoan& operator=(const TSearchSetLoan&) = delete;

 private:
  TMailResults& record_;
};

}  // namespace corvinel
