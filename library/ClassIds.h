#pragma once
// The fixed ids of the type library "CorvinelLib" and of its eight controls: class,
// dispatch-interface and event-interface ids. Registered hosts find the controls by these ids,
// so they never change. The library's own id and the ids of the three controls with a factory
// stand in the controls' ClassIds.h, the phone-book window's beside the criteria editor that
// uses them; all are included here, and this file adds the four without a home of their own.
#include "imaging/ClassIds.h"
#include "orderform/ClassIds.h"
#include "platform/com/Guid.h"
#include "searchmanager/ClassIds.h"
#include "searchmanager/criteria/ClassIds.h"

namespace corvinel {

// "{59E6213B-7320-4FD2-B280-D529D9736C98}": VelmorGrid
inline constexpr com::Guid CLSID_VelmorGrid{
    0x59E6213B, 0x7320, 0x4FD2, {0xB2, 0x80, 0xD5, 0x29, 0xD9, 0x73, 0x6C, 0x98}};
// "{1AA9DF97-1480-4225-9A03-0BDBBFE8EBC5}": IVelmorGrid
inline constexpr com::Guid IID_IVelmorGrid{
    0x1AA9DF97, 0x1480, 0x4225, {0x9A, 0x03, 0x0B, 0xDB, 0xBF, 0xE8, 0xEB, 0xC5}};
// "{6E0DDA69-599F-42E9-9390-769BE4D242E6}": OrderStatus
inline constexpr com::Guid CLSID_OrderStatus{
    0x6E0DDA69, 0x599F, 0x42E9, {0x93, 0x90, 0x76, 0x9B, 0xE4, 0xD2, 0x42, 0xE6}};
// "{28345A86-36A7-4373-BE11-5F436F0DC87E}": IOrderStatus
inline constexpr com::Guid IID_IOrderStatus{
    0x28345A86, 0x36A7, 0x4373, {0xBE, 0x11, 0x5F, 0x43, 0x6F, 0x0D, 0xC8, 0x7E}};
// "{58D7F186-5441-499F-8777-4D805B5E7CFA}": AssesorDataForm
inline constexpr com::Guid CLSID_AssesorDataForm{
    0x58D7F186, 0x5441, 0x499F, {0x87, 0x77, 0x4D, 0x80, 0x5B, 0x5E, 0x7C, 0xFA}};
// "{E3503F9A-6060-4DDE-8E19-EAD4A7C1E8E1}": IAssesorDataForm
inline constexpr com::Guid IID_IAssesorDataForm{
    0xE3503F9A, 0x6060, 0x4DDE, {0x8E, 0x19, 0xEA, 0xD4, 0xA7, 0xC1, 0xE8, 0xE1}};
// "{A95D0E58-7AC9-4388-9F97-D24A5118108A}": OrderLauncher
inline constexpr com::Guid CLSID_OrderLauncher{
    0xA95D0E58, 0x7AC9, 0x4388, {0x9F, 0x97, 0xD2, 0x4A, 0x51, 0x18, 0x10, 0x8A}};
// "{127E7D47-89AB-4C4A-AFF7-8ADA288CFC47}": IOrderLauncher
inline constexpr com::Guid IID_IOrderLauncher{
    0x127E7D47, 0x89AB, 0x4C4A, {0xAF, 0xF7, 0x8A, 0xDA, 0x28, 0x8C, 0xFC, 0x47}};

}  // namespace corvinel
