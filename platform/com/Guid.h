#pragma once
// Class, interface and type-library ids with their registry text form
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvinel::com {

struct Guid {
  std::uint32_t Data1 = 0;
  std::uint16_t Data2 = 0;
  std::uint16_t Data3 = 0;
  std::array<std::uint8_t, 8> Data4{};

  // Exactly the braced form, hex digits of either case; nullopt for anything else.
  static std::optional<Guid> TryParse(std::string_view text);
  // As TryParse, but EOleError(CO_E_CLASSSTRING, "Invalid class string.") for bad text.
  static Guid Parse(std::string_view text);
  // Upper-case hex in braces, as the registry writes it.
  std::string ToString() const;
  bool IsNull() const { return *this == Guid{}; }

  friend auto operator<=>(const Guid&, const Guid&) = default;
  friend bool operator==(const Guid&, const Guid&) = default;
};

using ClassId = Guid;
using InterfaceId = Guid;

// The platform's own interfaces.
extern const Guid IID_IUnknown;       // {00000000-0000-0000-C000-000000000046}
extern const Guid IID_IDispatch;      // {00020400-0000-0000-C000-000000000046}
extern const Guid IID_IClassFactory;  // {00000001-0000-0000-C000-000000000046}
// The proxy/stub class registered for dispatch interfaces.
extern const Guid CLSID_PSDispatch;  // {00020420-0000-0000-C000-000000000046}

}  // namespace corvinel::com
