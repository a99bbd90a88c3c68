/*
 * Declares the constants, record offsets and function pointer types needed to drive an OCR library
 * bound at run time; nothing here loads or calls it. A client handle leads to a locked page
 * handle, and that to an image handle. Stage calls take page and client and report progress
 * through the statuses. The bytes returned for a page are then read with the offsets in
 * TRtkLayout. The name list has a fixed length of 92: an added name needs a larger number, and a
 * removed one would leave a null pointer at the end unless the number is lowered.
 */
#pragma once
// The OCR toolkit's binary interface: the library (librtk.so) is found at run time, loaded with
// dlopen and bound by entry-point name. Handles are 32-bit ids; statuses are 16-bit.
#include <array>
#include <cstdint>

namespace corvinel::ocr {

using TRtkStatus = int16_t;
using TRtkHandle = uint32_t;

// Stage statuses: 0 asks for another slice; these end a stage.
inline constexpr TRtkStatus kRtkOk = 0;
// The status type is signed, so 0xF042 (61506) is stored as 61506 - 65536 = -4030. Compare a
// status with this constant, not with the bare literal: in a comparison the status is widened to
// the int -4030, which never equals 61506.
inline constexpr TRtkStatus kRtkConvertDone = static_cast<TRtkStatus>(0xF042);
// Stored as -4073. Each stage has its own end value, so a loop must test for the one that belongs
// to its stage. Testing only for a non-zero status would take a failure for the end.
inline constexpr TRtkStatus kRtkLocateDone = static_cast<TRtkStatus>(0xF017);
// Stored as -4068. The sign can't separate success from failure either, because the end values are
// negative just like the failures.
inline constexpr TRtkStatus kRtkRecognizeDone = static_cast<TRtkStatus>(0xF01C);
// Failures.
inline constexpr TRtkStatus kRtkNotSupported = static_cast<TRtkStatus>(0xF001);
// Stored as -4094. Not every entry point can report such a code: those typed TRTKPageImageGet and
// TRTKPageREPageGet return a handle or a pointer in place of a status.
inline constexpr TRtkStatus kRtkBadHandle = static_cast<TRtkStatus>(0xF002);
// The failures run without a gap from 0xF001 to 0xF007. A further code must stay clear of the
// stage ends at 0xF017, 0xF01C and 0xF042, or a stage loop could not tell the two apart.
inline constexpr TRtkStatus kRtkBadArgument = static_cast<TRtkStatus>(0xF003);
// A status printed as a decimal number is negative. To find its constant, add 65536: -4092 gives
// 61444, which is 0xF004.
inline constexpr TRtkStatus kRtkFileError = static_cast<TRtkStatus>(0xF004);
inline constexpr TRtkStatus kRtkEngineError = static_cast<TRtkStatus>(0xF005);
// The stage entry points share the type TRTKPageStage, so the compiler accepts them in any
// sequence. A wrong order can show up only at run time, as a status.
inline constexpr TRtkStatus kRtkOutOfOrder = static_cast<TRtkStatus>(0xF006);
// This belongs to the failures and not to the stage ends. A loop that waits for an end value must
// therefore leave on this one too, or it would go on asking for slices of a stage that has
// stopped.
inline constexpr TRtkStatus kRtkCancelled = static_cast<TRtkStatus>(0xF007);

// The character code the toolkit gives a character it cannot read (and one Windows-1252 cannot
// hold) once illegible characters are switched on.
inline constexpr uint8_t kRtkIllegible = 127;

// The result structure's layout (byte offsets; "pointers" are 32-bit offsets from the start of
// the page result, 0 ends a chain; fields are unaligned, read them with memcpy).
struct TRtkLayout {
  // The page record lies at the very start of the result. If the four bytes here hold 24, the
  // first region node starts 24 bytes from that start. Zero can mean "no region" because offset 0
  // is taken by the page record itself, so no node can begin there.
  static constexpr int PageFirstRegion = 0;
  // 18 is not a multiple of four, so reading a 32-bit value here through a cast pointer would be a
  // misaligned access. Copy the four bytes 18 to 21 into a local variable instead.
  static constexpr int PageAlternatives = 18;
  // A result shorter than this can't hold the whole page record, so a reader that knows the length
  // can compare it with 24 before using the two fields above.
  static constexpr int PageSize = 24;
  // Leads to the next node on the same level. The value counts from the start of the page result
  // and not from the current node: a node at 24 whose field holds 40 is followed by the one at 40,
  // not by one at 64.
  static constexpr int NodeNext = 0;
  // The two corners take four bytes each, 4 to 7 and 8 to 11. How a corner is divided into
  // coordinates is not expressed by these constants.
  static constexpr int NodeTopLeft = 4;
  static constexpr int NodeBottomRight = 8;
  // Leads one level down, while NodeNext stays on the level, so a full walk nests one loop in
  // another. Zero means that there are no children. None of the offsets names a type tag, so the
  // walker has to know by depth when the children are characters, which have the other layout.
  static constexpr int NodeFirstChild = 12;
  // Four fields of four bytes fill the node without a gap: the last begins at 12 and ends at 16.
  static constexpr int NodeSize = 16;
  // The link has the same place as in a node, so the step along a chain is the same for both kinds
  // of record. The fields after it are not.
  static constexpr int CharNext = 0;
  // The corners start at 8 here and at 4 in a node. Reading a character with the node offsets
  // would take bytes 4 to 7, which have no name in this layout, for its first corner.
  static constexpr int CharTopLeft = 8;
  // A node keeps its first child at this same offset. A character wrongly walked as a node would
  // have its corner followed as if it were an offset into the result.
  static constexpr int CharBottomRight = 12;
  // The next field begins at 18, which leaves at most two bytes for the code. Compare it with
  // kRtkIllegible before treating it as text, since 127 can stand for a character that was not
  // read.
  static constexpr int CharCode = 16;
  // The next named field begins only at 28, so the width of this value can't be worked out from
  // the offsets alone.
  static constexpr int CharConfidence = 18;
  // An offset from the start of the page result, like the links, with zero for none. It is the
  // last field and takes bytes 28 to 31.
  static constexpr int CharAlternatives = 28;
  // Twice the size of a node, so a bounds check must use the size that fits the record: a
  // character at offset 100 needs a result of at least 132 bytes. Records are joined by offsets,
  // so go from one to the next through CharNext and not by adding 32.
  static constexpr int CharSize = 32;
};

// The entry points the system calls, as it calls them.
extern "C" {
using TRTKInit = TRtkStatus (*)(const char* engineFolder, const char* tempFolder);
using TRTKClientCreate = TRtkStatus (*)(TRtkHandle* client);
using TRTKClientDestroy = TRtkStatus (*)(TRtkHandle client);
using TRTKClientDictUserSet = TRtkStatus (*)(TRtkHandle client, const char* path);
using TRTKClientPageTotalGet = uint16_t (*)(TRtkHandle client);
using TRTKClientPageInsert = TRtkStatus (*)(TRtkHandle client, uint16_t index);
using TRTKClientPageNLock = TRtkStatus (*)(TRtkHandle client, uint16_t index, TRtkHandle* page);
using TRTKClientPageNUnlock = TRtkStatus (*)(TRtkHandle client, uint16_t index);
using TRTKClientPageDelete = TRtkStatus (*)(TRtkHandle client, uint16_t index);
using TRTKPageImageGet = TRtkHandle (*)(TRtkHandle page);
using TRTKImageFileRead = TRtkStatus (*)(TRtkHandle image, const char* fileName, int32_t page,
                                         int32_t flags);
using TRTKPageStage = TRtkStatus (*)(TRtkHandle page, TRtkHandle client);
using TRTKPageInfoExportInit = TRtkStatus (*)();
using TRTKPageProgressGet = uint16_t (*)(TRtkHandle page);
using TRTKClientValueSet = TRtkStatus (*)(TRtkHandle client, int32_t value);
using TRTKPageREPageGet = const uint8_t* (*)(TRtkHandle page);
}

// The entry points the system binds but never calls (X-macro: X(name) for each).
#define CORVINEL_RTK_UNCALLED(X)    \
  X(RTKAbout)                       \
  X(RTKTerm)                        \
  X(RTKClientCodePageGet)           \
  X(RTKClientCodePageSet)           \
  X(RTKClientLanguageGet)           \
  X(RTKClientLanguageSet)           \
  X(RTKClientDictUserGet)           \
  X(RTKClientExport)                \
  X(RTKClientIllegibleGet)          \
  X(RTKClientLocateMethodGet)       \
  X(RTKClientLocateMethodSet)       \
  X(RTKClientPageReorder)           \
  X(RTKClientRecognizeMethodGet)    \
  X(RTKImageBandNGet)               \
  X(RTKImageBandBottomGet)          \
  X(RTKImageBandFirstByteGet)       \
  X(RTKImageBandTopGet)             \
  X(RTKImageBandTotalBytesGet)      \
  X(RTKImageBandTotalGet)           \
  X(RTKImageDiscard)                \
  X(RTKImageLock)                   \
  X(RTKImageLockCountGet)           \
  X(RTKImageUnlock)                 \
  X(RTKImageRectCopy)               \
  X(RTKImageSizeGet)                \
  X(RTKImageSizeSet)                \
  X(RTKLineStyleRunNGet)            \
  X(RTKLineStyleRunTotalGet)        \
  X(RTKLineSuspectNGet)             \
  X(RTKLineSuspectTotalGet)         \
  X(RTKLineTextGet)                 \
  X(RTKLineTextLenGet)              \
  X(RTKPageLocateStatusGet)         \
  X(RTKPageLockCountGet)            \
  X(RTKPageRecognizeStatusGet)      \
  X(RTKPageRgnNGet)                 \
  X(RTKPageRgnTotalGet)             \
  X(RTKPageSizeGet)                 \
  X(RTKPageTextRgnDelete)           \
  X(RTKPageTextRgnInsert)           \
  X(RTKPageTextRgnModify)           \
  X(RTKPageTextRgnNGet)             \
  X(RTKPageTextRgnStyleGet)         \
  X(RTKPageTextRgnStyleSet)         \
  X(RTKPageTextRgnTotalGet)         \
  X(RTKRgnLineNGet)                 \
  X(RTKRgnLineTotalGet)             \
  X(RTKRgnRectGet)                  \
  X(RTKLineRectGet)                 \
  X(RTKStyleAttrGet)                \
  X(RTKStyleFontGet)                \
  X(RTKStylePtSizeGet)              \
  X(RTKSuspectConfidenceGet)        \
  X(RTKSuspectIsIllegible)          \
  X(RTKSuspectPositionGet)          \
  X(RTKSuspectRectGet)              \
  X(RTKClientFileOpen)              \
  X(RTKClientImageTmpFileSet)       \
  X(RTKPageDeskew)                  \
  X(RTKPageDeskewCancel)            \
  X(RTKPageDeskewStatusGet)         \
  X(RTKPageAutoRotate)              \
  X(RTKPageAutoRotateCancel)        \
  X(RTKPageAutoRotateStatusGet)     \
  X(RTKPageStyleGet)                \
  X(RTKPageStyleSet)                \
  X(RTKPageInfoExport)              \
  X(RTKPageBWImageConvertStatusGet) \
  X(RTKClientLocatePicturesGet)     \
  X(RTKClientLocatePicturesSet)

// Every entry point of the toolkit, in the order they are bound.
inline constexpr std::array<const char*, 92> kRtkEntryPoints = {"RTKAbout",
                                                                "RTKInit",
                                                                "RTKTerm",
                                                                "RTKClientCodePageGet",
                                                                "RTKClientCodePageSet",
                                                                "RTKClientLanguageGet",
                                                                "RTKClientLanguageSet",
                                                                "RTKClientCreate",
                                                                "RTKClientDestroy",
                                                                "RTKClientDictUserGet",
                                                                "RTKClientDictUserSet",
                                                                "RTKClientExport",
                                                                "RTKClientIllegibleGet",
                                                                "RTKClientIllegibleSet",
                                                                "RTKClientLocateMethodGet",
                                                                "RTKClientLocateMethodSet",
                                                                "RTKClientPageDelete",
                                                                "RTKClientPageInsert",
                                                                "RTKClientPageNLock",
                                                                "RTKClientPageNUnlock",
                                                                "RTKClientPageReorder",
                                                                "RTKClientPageTotalGet",
                                                                "RTKClientRecognizeMethodGet",
                                                                "RTKClientRecognizeMethodSet",
                                                                "RTKImageBandNGet",
                                                                "RTKImageBandBottomGet",
                                                                "RTKImageBandFirstByteGet",
                                                                "RTKImageBandTopGet",
                                                                "RTKImageBandTotalBytesGet",
                                                                "RTKImageBandTotalGet",
                                                                "RTKImageDiscard",
                                                                "RTKImageFileRead",
                                                                "RTKImageLock",
                                                                "RTKImageLockCountGet",
                                                                "RTKImageUnlock",
                                                                "RTKImageRectCopy",
                                                                "RTKImageSizeGet",
                                                                "RTKImageSizeSet",
                                                                "RTKLineStyleRunNGet",
                                                                "RTKLineStyleRunTotalGet",
                                                                "RTKLineSuspectNGet",
                                                                "RTKLineSuspectTotalGet",
                                                                "RTKLineTextGet",
                                                                "RTKLineTextLenGet",
                                                                "RTKPageImageGet",
                                                                "RTKPageLocate",
                                                                "RTKPageLocateCancel",
                                                                "RTKPageLocateStatusGet",
                                                                "RTKPageLockCountGet",
                                                                "RTKPageProgressGet",
                                                                "RTKPageRecognize",
                                                                "RTKPageRecognizeCancel",
                                                                "RTKPageRecognizeStatusGet",
                                                                "RTKPageRgnNGet",
                                                                "RTKPageRgnTotalGet",
                                                                "RTKPageSizeGet",
                                                                "RTKPageTextRgnDelete",
                                                                "RTKPageTextRgnInsert",
                                                                "RTKPageTextRgnModify",
                                                                "RTKPageTextRgnNGet",
                                                                "RTKPageTextRgnStyleGet",
                                                                "RTKPageTextRgnStyleSet",
                                                                "RTKPageTextRgnTotalGet",
                                                                "RTKRgnLineNGet",
                                                                "RTKRgnLineTotalGet",
                                                                "RTKRgnRectGet",
                                                                "RTKLineRectGet",
                                                                "RTKStyleAttrGet",
                                                                "RTKStyleFontGet",
                                                                "RTKStylePtSizeGet",
                                                                "RTKSuspectConfidenceGet",
                                                                "RTKSuspectIsIllegible",
                                                                "RTKSuspectPositionGet",
                                                                "RTKSuspectRectGet",
                                                                "RTKClientFileOpen",
                                                                "RTKClientImageTmpFileSet",
                                                                "RTKPageDeskew",
                                                                "RTKPageDeskewCancel",
                                                                "RTKPageDeskewStatusGet",
                                                                "RTKPageAutoRotate",
                                                                "RTKPageAutoRotateCancel",
                                                                "RTKPageAutoRotateStatusGet",
                                                                "RTKPageStyleGet",
                                                                "RTKPageStyleSet",
                                                                "RTKPageInfoExportInit",
                                                                "RTKPageInfoExport",
                                                                "RTKPageBWImageConvert",
                                                                "RTKPageBWImageConvertCancel",
                                                                "RTKPageBWImageConvertStatusGet",
                                                                "RTKClientLocatePicturesGet",
                                                                "RTKClientLocatePicturesSet",
                                                                "RTKPageREPageGet"};

}  // namespace corvinel::ocr
