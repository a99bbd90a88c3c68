/*
 * Turns the settings text into the lists, templates and options that an analysis run reads. The
 * constructor creates the chain-of-title templates and marks the type lists as sorted, and
 * LoadSettings then fills everything in one pass. It first walks four families of numbered keys,
 * each until a leading key comes back empty, and then reads the single keys. CreateRule is the one
 * step a derived class can replace.
 */
#include "analysis/AnalysisSettings.h"

#include "analysis/KeyValues.h"
#include "core/Conversions.h"
#include "platform/rtl/Number.h"

namespace corvinel {

// The template exists from construction on, so LoadSettings can dereference Exception without a
// null check.
TRuleSettings::TRuleSettings() : Exception(TExcept::CreateType()) {}
TRuleSettings::~TRuleSettings() = default;

TAnalysisSettings::TAnalysisSettings()
    : ConveyanceMissing(TExcept::CreateType()),
      ConveyanceOOO(TExcept::CreateType()),
      ConveyanceInexact(TExcept::CreateType()) {
  // The order is set while the lists are still empty, before LoadSettings adds anything.
  ReleaseTypes.SetSorted(true);
  PriorTypes.SetSorted(true);
  Conveyances.SetSorted(true);
}

TAnalysisSettings::~TAnalysisSettings() = default;

std::unique_ptr<TRuleSettings> TAnalysisSettings::CreateRule() {
  return std::make_unique<TRuleSettings>();
}

namespace {

// A template keeps its defaults (and its new TypeUUid) when the settings give no text.
void ReadTemplate(TExcept& item, const std::string& text) {
  if (!text.empty()) item.LoadFromText(text);
}

// Callers use the value only when this returns true, so a malformed number neither overwrites a
// default nor brings in the number left from an earlier group.
bool ReadWhole(const std::string& text, int32_t& value) { return rtl::TryStrToInt(text, value); }

// Key("Rule", 0, "_Name") gives "Rule0_Name".
std::string Key(const char* group, int n, const char* field) {
  return group + std::to_string(n) + field;
}

}  // namespace

void TAnalysisSettings::LoadSettings(std::string_view text) {
  const TKeyValues settings(text);
  int32_t number = 0;
  ReleaseTypes.Clear();

  for (int n = 0;; ++n) {
    const std::string& name = settings.Value(Key("Rule", n, "_Name"));
    if (name.empty()) break;
    // Virtual call, so a derived class supplies its own rule type. LoadSettings must therefore not
    // run from this class's constructor, where the override is not yet in effect.
    std::unique_ptr<TRuleSettings> rule = CreateRule();
    rule->Name = name;
    SplitBarList(settings.Value(Key("Rule", n, "_Code")), rule->Code);
    ReadTemplate(*rule->Exception, settings.Value(Key("Rule", n, "_Exception")));
    if (ReadWhole(settings.Value(Key("Rule", n, "_InActive")), number)) {
      rule->InActive = number != 0;
    }
    Rules.push_back(std::move(rule));
  }

  for (int n = 0;; ++n) {
    const std::string& docType = settings.Value(Key("Assignment", n, "_DocType"));
    if (docType.empty()) break;
    auto assignment = std::make_unique<TAssignment>();
    assignment->DocType = docType;
    // A repeated document type keeps the first group, but its releases still count.
    SplitBarList(settings.Value(Key("Assignment", n, "_Releases")), assignment->Releases);
    // Must come before Add, which is handed the assignment and leaves this pointer null.
    ReleaseTypes.AddStrings(assignment->Releases);
    ReadTemplate(*assignment->Exception, settings.Value(Key("Assignment", n, "_Exception")));
    if (ReadWhole(settings.Value(Key("Assignment", n, "_AssType")), number)) {
      // Only the low byte is kept: 257 becomes 1 and -1 becomes 255.
      assignment->AssType = static_cast<uint8_t>(number & 0xFF);
    }
    assignment->Expires.SetValue(settings.Value(Key("Assignment", n, "_Expires")));
    Assignments.Add(docType, std::move(assignment));
  }

  for (int n = 0;; ++n) {
    const std::string& docType = settings.Value(Key("Special", n, "_DocType"));
    if (docType.empty()) break;
    auto special = std::make_unique<TSpecialType>();
    special->DocType = docType;
    ReadTemplate(*special->Exception, settings.Value(Key("Special", n, "_Exception")));
    SpecialTypes.Add(docType, std::move(special));
  }

  for (int n = 0;; ++n) {
    const std::string& record = settings.Value(Key("Manual", n, "_Exception"));
    if (record.empty()) break;
    auto manual = std::make_unique<TExcept>();
    manual->LoadFromText(record);
    // The key is copied out first because the record itself is given away in the same call.
    std::string description = manual->Description;
    ManualExceptions.Add(std::move(description), std::move(manual));
  }

  SplitBarList(settings.Value("PriorTypes"), PriorTypes);
  SplitBarList(settings.Value("Conveyances"), Conveyances);
  ReadTemplate(*ConveyanceMissing, settings.Value("ConveyanceMissing"));
  ReadTemplate(*ConveyanceOOO, settings.Value("ConveyanceOOO"));
  ReadTemplate(*ConveyanceInexact, settings.Value("ConveyanceInexact"));
  NameMatching.LoadOptions(settings.Value("NameMatching"));
  // Assigned unconditionally, unlike the numbers read through ReadWhole: the converted value
  // replaces the default whatever the text was.
  PassScore = StrToIntLoose(settings.Value("PassScore"));
  LegalMatchPercent = StrToIntLoose(settings.Value("LegalMatchPercent"));
  // A threshold of 0 can therefore not be set through the settings, while PassScore has no such
  // fallback and keeps a 0.
  if (LegalMatchPercent == 0) LegalMatchPercent = 90;
  EnableLegals = TextToBool(settings.Value("EnableLegals"));
  Case = StrToIntLoose(settings.Value("Case"));
}

}  // namespace corvinel
