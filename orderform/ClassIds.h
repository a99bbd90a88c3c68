#pragma once
// The fixed ids of the order-list control: its class, its dispatch interface and its events.
#include "platform/com/Guid.h"

namespace corvinel {

// {6B1F3C52-8A0D-4E27-9C41-2D5E7A90B314}
inline const com::ClassId CLSID_OrderForm{
    0x6B1F3C52, 0x8A0D, 0x4E27, {0x9C, 0x41, 0x2D, 0x5E, 0x7A, 0x90, 0xB3, 0x14}};
// IOrderForm {A83E5D17-64C9-4B0A-8F25-71C4E0D9A6B2}
inline const com::InterfaceId IID_IOrderForm{
    0xA83E5D17, 0x64C9, 0x4B0A, {0x8F, 0x25, 0x71, 0xC4, 0xE0, 0xD9, 0xA6, 0xB2}};
// IOrderFormEvents {3D9240E8-B1F6-47C3-A05E-98B2C61F4D7A}
inline const com::InterfaceId DIID_IOrderFormEvents{
    0x3D9240E8, 0xB1F6, 0x47C3, {0xA0, 0x5E, 0x98, 0xB2, 0xC6, 0x1F, 0x4D, 0x7A}};

}  // namespace corvinel
