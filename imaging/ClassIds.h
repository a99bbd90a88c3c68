#pragma once
// The fixed ids of the image viewer control: its class, its dispatch interface and its events.
#include "platform/com/Guid.h"

namespace corvinel {

// VelmorTiffViewer {4E8A1C26-93D5-4B7F-A2E0-5C16F8B94D31}
inline const com::ClassId CLSID_VelmorTiffViewer{
    0x4E8A1C26, 0x93D5, 0x4B7F, {0xA2, 0xE0, 0x5C, 0x16, 0xF8, 0xB9, 0x4D, 0x31}};
// IVelmorTiffViewer {B3D71F04-5A2E-4C98-8E61-0F7A29C4B5E8}
inline const com::InterfaceId IID_IVelmorTiffViewer{
    0xB3D71F04, 0x5A2E, 0x4C98, {0x8E, 0x61, 0x0F, 0x7A, 0x29, 0xC4, 0xB5, 0xE8}};
// IVelmorTiffViewerEvents {72C5E9A3-1B84-4D06-B93F-E4A8D0261C57}
inline const com::InterfaceId DIID_IVelmorTiffViewerEvents{
    0x72C5E9A3, 0x1B84, 0x4D06, {0xB9, 0x3F, 0xE4, 0xA8, 0xD0, 0x26, 0x1C, 0x57}};

}  // namespace corvinel
