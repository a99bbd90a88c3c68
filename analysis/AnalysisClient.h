#pragma once
// The service operations the analysis engine calls. The service client implements them; the
// engine sees only this, so it builds and tests without the client and without HTTP.
#include <memory>

namespace corvinel {

class TCriteria;
class TSearchSet;

class IAnalysisClient {
 public:
  virtual ~IAnalysisClient() = default;

  // Puts the user's search settings into Criteria (the lien search then sets its own options
  // over them).
  virtual void ApplySettingsToCriteria(TCriteria& Criteria) = 0;
  // Runs one search; the result belongs to the caller. Failures raise corvinel::Exception.
  virtual std::unique_ptr<TSearchSet> Search(const TCriteria& Criteria) = 0;
};

}  // namespace corvinel
