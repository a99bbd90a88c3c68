#pragma once
// The fixed ids of the phone-book selection window, which hosts also create by class id.
#include "platform/com/Guid.h"

namespace corvinel {

// "{A025F087-8751-47A2-A7C5-B7BEA1C1E1C9}": PhoneBookSelect
inline constexpr com::Guid CLSID_PhoneBookSelect{
    0xA025F087, 0x8751, 0x47A2, {0xA7, 0xC5, 0xB7, 0xBE, 0xA1, 0xC1, 0xE1, 0xC9}};
// "{0DEDCF04-AA63-47C0-8209-020EDC29918B}": IPhoneBookSelect
inline constexpr com::Guid IID_IPhoneBookSelect{
    0x0DEDCF04, 0xAA63, 0x47C0, {0x82, 0x09, 0x02, 0x0E, 0xDC, 0x29, 0x91, 0x8B}};

}  // namespace corvinel
