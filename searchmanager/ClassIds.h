#pragma once
// The fixed ids of the search-manager control, its interfaces and the type library.
#include "platform/com/Guid.h"

namespace corvinel {

// "{7C1E5A20-3B44-4E0D-9A61-2F0C8B51D301}"
inline constexpr com::Guid CLSID_SearchManager{
    0x7C1E5A20, 0x3B44, 0x4E0D, {0x9A, 0x61, 0x2F, 0x0C, 0x8B, 0x51, 0xD3, 0x01}};
// "{7C1E5A21-3B44-4E0D-9A61-2F0C8B51D301}"
inline constexpr com::Guid IID_ISearchManager{
    0x7C1E5A21, 0x3B44, 0x4E0D, {0x9A, 0x61, 0x2F, 0x0C, 0x8B, 0x51, 0xD3, 0x01}};
// "{7C1E5A22-3B44-4E0D-9A61-2F0C8B51D301}"
inline constexpr com::Guid DIID_ISearchManagerEvents{
    0x7C1E5A22, 0x3B44, 0x4E0D, {0x9A, 0x61, 0x2F, 0x0C, 0x8B, 0x51, 0xD3, 0x01}};
// "{7C1E5A00-3B44-4E0D-9A61-2F0C8B51D301}": the library CorvinelLib.
inline constexpr com::Guid LIBID_CorvinelLib{
    0x7C1E5A00, 0x3B44, 0x4E0D, {0x9A, 0x61, 0x2F, 0x0C, 0x8B, 0x51, 0xD3, 0x01}};

}  // namespace corvinel
