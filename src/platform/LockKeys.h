#pragma once
// The state of the keyboard's CAPS LOCK and NUM LOCK, as the status bars show it.
// On an X11 display it is read from the keyboard's indicators (XKB of the X library,
// loaded at run time); where no display answers (offscreen, Wayland) it is unknown.
#include <functional>

namespace zelvar::platform {

struct LockKeyState {
    bool known = false;
    bool caps = false;
    bool num = false;
};

LockKeyState lockKeyState();

// Replaces where the state is read from (tests); an empty function restores the display.
using LockKeySource = std::function<LockKeyState()>;
LockKeySource setLockKeySource(LockKeySource source);

} // namespace zelvar::platform
