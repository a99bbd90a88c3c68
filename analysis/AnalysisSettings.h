#pragma once
// The analysis settings of a county and company, read from the settings text the server keeps:
// the document types the analysis classifies by, the finding templates, the rules, the
// name-matching options and the pass score. TAnalysis derives from TAnalysisSettings, so the
// run reads them as its own fields.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/AnalysisRecords.h"
#include "analysis/NameMatching.h"
#include "analysis/NamedList.h"
#include "platform/rtl/StringList.h"

namespace corvinel {

// A rule as the settings describe it. The rule engine's TRule derives from it and adds the
// script; TAnalysisSettings::CreateRule makes the objects that Rules holds.
class TRuleSettings {
 public:
  TRuleSettings();
  virtual ~TRuleSettings();
  TRuleSettings(const TRuleSettings&) = delete;
  TRuleSettings& operator=(const TRuleSettings&) = delete;

  std::string Name;
  rtl::TStringList Code;               // the script's lines
  std::unique_ptr<TExcept> Exception;  // the rule's finding (a template)
  bool InActive = false;
};

class TAnalysisSettings {
 public:
  TAnalysisSettings();
  virtual ~TAnalysisSettings();
  TAnalysisSettings(const TAnalysisSettings&) = delete;
  TAnalysisSettings& operator=(const TAnalysisSettings&) = delete;

  // Reads the settings text into this new object (run once, before any other use). Lines of
  // key=value (keys ignoring case, the first line of a key counts); "|" separates the items of
  // a list and the lines of a script; numbered groups (Rule0_..., Assignment0_..., Special0_...,
  // Manual0_...) run until the first number whose leading key is empty. Malformed numbers leave
  // defaults; nothing is reported.
  void LoadSettings(std::string_view text);

  std::vector<std::unique_ptr<TRuleSettings>> Rules;  // in settings order
  TNamedList<TAssignment> Assignments{true};          // sorted by document type; the first kept
  rtl::TStringList ReleaseTypes;                      // sorted: every release document type
  TNamedList<TSpecialType> SpecialTypes{true};        // sorted by document type
  rtl::TStringList PriorTypes;                        // sorted
  rtl::TStringList Conveyances;                       // sorted
  TNamedList<TExcept> ManualExceptions{false};        // by Description, in settings order
  std::unique_ptr<TExcept> ConveyanceMissing;         // templates of the chain-of-title findings
  std::unique_ptr<TExcept> ConveyanceOOO;
  std::unique_ptr<TExcept> ConveyanceInexact;
  TNameMatching NameMatching;
  int32_t PassScore = 0;           // approved below this score
  int32_t LegalMatchPercent = 90;  // legal filter threshold; 0 in the settings means 90
  int32_t Case = 0;                // name case of the placeholders: 0 upper, 1 capitalised
  bool EnableLegals = false;

 protected:
  // A new rule for the settings reader; the rule engine overrides it to make its TRule.
  virtual std::unique_ptr<TRuleSettings> CreateRule();
};

}  // namespace corvinel
