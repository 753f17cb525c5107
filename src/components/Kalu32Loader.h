#pragma once
// The pop-up dialogs library as its hosts reach it: the library is loaded by file
// name from the program folder when a pop-up is needed, each export is looked up by
// name at every use, and the pop-ups report to their owner window by posted
// messages. A missing library or export means no pop-up and no message.
#include "platform/Messages.h"

#include <QLibrary>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>

// Messages the pop-ups post to their owner window, both parameters 0.
constexpr unsigned WM_POPUP_CALC_DONE = zelvar::platform::WM_USER + 0x410;
constexpr unsigned WM_POPUP_EDIT_DONE = zelvar::platform::WM_USER + 0x411;
constexpr unsigned WM_POPUP_DATE_DONE = zelvar::platform::WM_USER + 0x412;
constexpr unsigned WM_POPUP_EDIT_CHANGED = zelvar::platform::WM_USER + 0x413;
constexpr unsigned WM_POPUP_DATE_CHANGED = zelvar::platform::WM_USER + 0x414;
constexpr unsigned WM_POPUP_CANCELLED = zelvar::platform::WM_USER + 0x415;

// The calendar pop-up's exports. The owner is the host's QWidget* as a window
// handle; dates are days since 1899-12-30.
using TShowCalpForm = void (*)(void* ownerWnd, std::int32_t top, std::int32_t left, double date);
using TCloseCalpForm = void (*)();
using TGetRetDate = double (*)();

// Full path of the library file: libKalu32.so in the program folder (the folder of
// the running program when the start-up paths have not been set).
QString Kalu32LibraryPath();

// Loads the library and returns it, or null when it cannot be loaded. Hosts free
// the returned object but never unload() it: a pop-up lives in the library and may
// still post and be read after it was closed (a day clicked in the calendar is
// reported after the close), and unload() unmaps the file even while other
// QLibrary objects hold it. So the library stays loaded from its first use on.
std::unique_ptr<QLibrary> LoadKalu32Dll();

// The export of that name, or null when the library has none.
template <typename F> F kalu32Export(QLibrary& library, const char* name)
{
    return reinterpret_cast<F>(library.resolve(name));
}

// How a host describes the edit pop-up: its place, the memo's case, colour, length
// limit and font. Passed by address to ShowEditForm, which copies it. Colours are
// red, green and blue in the low three bytes (red lowest), or 0xFF000000 plus a
// system colour index. The face name is a zero-terminated UTF-16 text of the caller.
struct TEditInfo {
    std::uint8_t EditCharCase; // 0 normal, 1 upper case, 2 lower case
    std::uint32_t EditColor;
    std::int32_t EditMaxLength; // 0: no limit
    std::int32_t EditTop;
    std::int32_t EditLeft;
    std::int32_t EditWidth;
    std::uint8_t FontCharset;
    std::uint32_t FontColor;
    std::int32_t FontHeight; // pixels; negative: the character height
    const char16_t* FontName;
    std::int32_t FontOrientation; // tenths of a degree
    std::uint8_t FontPitch;       // 0 default, 1 variable, 2 fixed
    std::int32_t FontSize;        // points
    std::uint8_t FontStyle;       // bits: 0 bold, 1 italic, 2 underline, 3 strike-out
};
// The fields keep their order and widths; the 8-byte face-name pointer moves the
// offsets after it.
static_assert(offsetof(TEditInfo, EditColor) == 4 && offsetof(TEditInfo, EditMaxLength) == 8 &&
              offsetof(TEditInfo, EditWidth) == 20 && offsetof(TEditInfo, FontCharset) == 24 &&
              offsetof(TEditInfo, FontHeight) == 32 && offsetof(TEditInfo, FontName) == 40 &&
              offsetof(TEditInfo, FontOrientation) == 48 && offsetof(TEditInfo, FontPitch) == 52 &&
              offsetof(TEditInfo, FontSize) == 56 && offsetof(TEditInfo, FontStyle) == 60 &&
              sizeof(TEditInfo) == 64);

using TShowEditForm = void (*)(void* ownerWnd, const char16_t* text, const TEditInfo* info);
using TGetRetText = const char16_t* (*)();
using TCloseEditForm = void (*)();

// The calculator pop-up's exports. Decimals keeps its low 16 bits, clamped to 0..9;
// GetRetValue also closes the calculator, and 0 means "no result".
using TShowCalcForm = void (*)(void* ownerWnd, std::int32_t decimals, std::int32_t top, double value,
                               std::int32_t left);
using TGetRetValue = double (*)();
