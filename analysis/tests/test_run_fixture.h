#pragma once
// Shared by the run and rule tests: an analysis read from a small settings text, records made
// field by field, and a user interface that records what it was asked to show.
#include <memory>
#include <string>
#include <vector>

#include "analysis/Analysis.h"
#include "platform/rtl/DateTime.h"

namespace corvinel::testing_run {

class RecordingUI : public TAnalysisUI {
 public:
  void ShowMessage(const std::string& text) override { Messages.push_back(text); }
  bool AskYesNo(const std::string& text, const std::string& caption) override {
    Questions.push_back(caption + ": " + text);
    return AnswerYes;
  }
  bool ShowAnalysis(TAnalysis&, const TViewImageEvent&, const TNamesEditedEvent&) override {
    ++WindowsShown;
    return SaveInWindow;
  }

  std::vector<std::string> Messages;
  std::vector<std::string> Questions;
  int WindowsShown = 0;
  bool AnswerYes = false;
  bool SaveInWindow = true;
};

struct RecordRow {
  int32_t id;
  const char* docType;
  TDateTime date;
  std::vector<std::string> grantors;
  std::vector<std::string> grantees;
  const char* doc = "";
  const char* rdoc = "";
};

inline TAnalysisIndex* AddRecord(TAnalysis& analysis, const RecordRow& row) {
  auto index = std::make_unique<TAnalysisIndex>();
  index->iRecordID = row.id;
  index->DocType = row.docType;
  index->Date = row.date;
  index->Doc = row.doc;
  index->RDoc = row.rdoc;
  for (const auto& name : row.grantors) index->Grantors.Add(name);
  for (const auto& name : row.grantees) index->Grantees.Add(name);
  TAnalysisIndex* raw = index.get();
  analysis.Indexes.push_back(std::move(index));
  return raw;
}

inline std::vector<int32_t> Ids(const TAnalysisIndexRefs& list) {
  std::vector<int32_t> ids;
  for (const TAnalysisIndex* index : list) ids.push_back(index->iRecordID);
  return ids;
}

inline std::vector<std::string> Descriptions(const TExceptList& items) {
  std::vector<std::string> out;
  for (const auto& e : items) out.push_back(e->Description);
  return out;
}

}  // namespace corvinel::testing_run
