#pragma once
// The subjects of the lien search: one TOwner per name searched, with the period in which the
// person held the title. Kept in the analysis until the next chain of title; never written.
#include <string>

#include "core/DataObject.h"
#include "core/Index.h"

namespace corvinel {

inline constexpr char kOwnersElement[] = "OWNERS";

class TOwner : public TDataObject {
 public:
  static constexpr const char* kElementName = "OWNER";
  explicit TOwner(TObject* owner = nullptr);
  const char* ElementName() const override { return kElementName; }
  CVL_STREAMS_XML

  // The name and its variants; the items are owned by the list.
  TParties& Parties() { return parties_; }
  const TParties& Parties() const { return parties_; }

  std::string FromDate;  // "mm/dd/yyyy" or empty
  std::string ToDate;

 private:
  TParties parties_;
};

class TOwners : public TDataObjectListOf<TOwner, kOwnersElement> {};

}  // namespace corvinel
