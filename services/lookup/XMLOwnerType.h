#pragma once
// The owner of a "datatrace" lookup response: one interface that the "owner" node classes of
// both response bindings implement, so that code reading owners works with either.
#include <string>
#include <string_view>

#include "platform/xml/DataBinding.h"

namespace corvinel {

class IXMLOwnerType {
 public:
  virtual ~IXMLOwnerType() = default;
  virtual std::u16string Get_Name() = 0;
  virtual void Set_Name(std::u16string_view Value) = 0;
  virtual xml::TXMLNode& Node() = 0;  // the "owner" element's node object
};

}  // namespace corvinel
