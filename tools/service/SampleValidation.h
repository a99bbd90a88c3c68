#pragma once
// The sample county's land validation: the legal description of a criteria record against the
// lands of the plant.
#include <string>

namespace corvinel {
class TIndexes;
}

namespace corvinel::tools {

// The ValidationSearchSet answering VALIDATELAND for the criteria XML. One plant land fits:
// SINGLEMATCH with that land; several: DUPLICATES; none, but the subdivision names one plat:
// SINGLEMATCHPROBLEM with the plat's lands to look at; else NOMATCH. A request that cannot be
// read, or names no land, is answered with its ErrMessage.
std::string ValidateLandAnswer(const TIndexes& Plant, const std::string& CriteriaXml);

}  // namespace corvinel::tools
