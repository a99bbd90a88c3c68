#include "analysis/Owners.h"

namespace corvinel {

// No field table of its own: everything lies in Parties and the two dates.
TOwner::TOwner(TObject* owner) : TDataObject(owner, TFieldTable{}) {}

}  // namespace corvinel
