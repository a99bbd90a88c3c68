#pragma once
// A company's scripted check (TRule): its script reads the analysis records through nine host
// functions, may attach its finding to single records (FLAG_INDEX), and is violated when it
// ends with the Boolean True. TAnalysis makes its rules (CreateRule) while reading the settings.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "analysis/AnalysisSettings.h"

namespace corvinel {

class TAnalysis;
class TScript;
class TExternalFunction;
class Variant;

class TRule : public TRuleSettings {
 public:
  explicit TRule(TAnalysis* analysis);
  ~TRule() override;

  std::unique_ptr<TScript> Script;  // compiled anew for every execution
  TAnalysisIndexRefs Indexes;       // the analysis records during one execution, hidden ones too
  std::vector<bool> Flagged;        // records FLAG_INDEX attached the finding to
  int32_t ErrorLine = -1;           // line of the last compile error, or -1
  TAnalysis* Analysis;              // not owned

  // Compiles Code and registers the host functions. A compile error sets ErrorLine and is
  // raised again.
  void Compile();
  // True when the rule is violated. Errors are reported ("Error executing rule <name>: ...")
  // through the analysis and count as not violated; an inactive rule is not even compiled.
  bool Execute();

 private:
  using TParams = std::span<Variant* const>;
  void DoField(TParams params, Variant& result);
  void DoLandField(TParams params, Variant& result);
  void DoGrantor(TParams params, Variant& result);
  void DoGrantee(TParams params, Variant& result);
  void DoIndexCount(TParams params, Variant& result);
  void DoLandCount(TParams params, Variant& result);
  void DoGrantorCount(TParams params, Variant& result);
  void DoGranteeCount(TParams params, Variant& result);
  void DoFlagIndex(TParams params, Variant& result);
  // The record numbered (from 1) by a script argument.
  TAnalysisIndex& IndexArg(const Variant& value);
  int lastIndex_ = -1;  // the record IndexArg gave last

  // What one execution's script has read of a record, so that the same parts of the records
  // ahead are asked for while it works (Rules.cpp).
  struct TReadParts {
    static constexpr size_t kMostParts = 8;
    uint16_t recordAt[kMostParts] = {};  // byte offsets in a record
    uint8_t recordParts = 0;
    uint16_t landAt[kMostParts] = {};  // byte offsets in its first land
    uint8_t landParts = 0;
    bool grantors = false;
    bool grantees = false;
  };
  TReadParts read_;
  void ReadPart(const TAnalysisIndex& index, const void* part, size_t size);
  void ReadLandPart(const TAnalysisLand& land, const Variant& value);
  void AskAhead(size_t i) const;
};

}  // namespace corvinel
