#pragma once
// Shared by the run and rule tests: an analysis read from a small settings text, records made
// field by field, and the scripted responder standing in for the user.
#include <memory>
#include <string>
#include <vector>

#include "analysis/Analysis.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/UiServices.h"
#include "tests/support/ScriptedResponder.h"

namespace corvinel::testing {

// The responder, installed as the user for its lifetime.
class RecordingUI {
 public:
  // What the analysis showed and asked, in order: a message's text, a question's
  // "caption: text".
  std::vector<std::string> Messages() const {
    std::vector<std::string> shown;
    for (const ui::TUiMessage& message : Script.Messages())
      shown.push_back(ui::OkOnly(message.Buttons) ? message.Text
                                                  : message.Caption + ": " + message.Text);
    return shown;
  }

  TScriptedResponder Script;

 private:
  ui::TScopedUi installed_{Script};
};

struct RecordRow {
  int32_t id;
  const char* docType;
  rtl::TDateTime date;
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

}  // namespace corvinel::testing
