#pragma once
// The lien search: searches the county plant by name for the owners along the chain of title,
// the buyers and the other parties, limited to the encumbrance types searched by name and to
// the period each person held the title, then for the releases of every encumbrance found. The
// records found join the analysis marked IsAddedByLienSearch.
#include <functional>
#include <string>
#include <string_view>

namespace corvinel {

class TAnalysis;
namespace rtl {
class TStringList;
}

// One name's first or middle part as searched: a single letter, or a letter and ".", becomes a
// prefix pattern ("J" and "J." give "J%"); other parts stay.
std::string LienSearchNamePart(std::string_view part);

class TLienSearch {
 public:
  explicit TLienSearch(TAnalysis& analysis) : analysis_(analysis) {}

  // Shown before each name search (text, caption "Lien Searching").
  std::function<void(const std::string& text, const std::string& caption)> OnProgress;

  // Does nothing without a client. All or nothing: when a search fails, the analysis keeps its
  // records and owners as they were and the error propagates.
  void Run();

 private:
  TAnalysis& analysis_;
};

}  // namespace corvinel
