/*
 * Answers whether CAPS LOCK and NUM LOCK are on, from an installed source function if there is
 * one, otherwise from the X11 display. Each call reads afresh; only the source, the library entry
 * points and the two atoms persist between calls.
 */
#include "platform/LockKeys.h"

#include <QGuiApplication>
#include <QLibrary>

#if __has_include(<QtGui/qguiapplication_platform.h>)
#include <QtGui/qguiapplication_platform.h>
#endif

namespace zelvar::platform {

namespace {

#if QT_CONFIG(xcb)
// The three calls of the X library that name and read an indicator (declared here from
// the library's documentation, so that building needs no X header).
using XAtom = unsigned long;
using XInternAtomFn = XAtom (*)(Display*, const char*, int);
using XkbGetNamedIndicatorFn = int (*)(Display*, XAtom, int*, int*, void*, int*);

LockKeyState readDisplay()
{
    // Null when the application runs on another platform plugin, which leaves every field false,
    // known included.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display) return {};
    static QLibrary library(QStringLiteral("X11"), 6);
    static const auto internAtom = reinterpret_cast<XInternAtomFn>(library.resolve("XInternAtom"));
    static const auto namedIndicator =
        reinterpret_cast<XkbGetNamedIndicatorFn>(library.resolve("XkbGetNamedIndicator"));
    if (!internAtom || !namedIndicator) return {};
    // Must follow the null check above, since this calls through the resolved pointer. The final 0
    // makes the server create a missing atom.
    static const XAtom capsAtom = internAtom(display, "Caps Lock", 0);
    static const XAtom numAtom = internAtom(display, "Num Lock", 0);
    LockKeyState state;
    int caps = 0, num = 0;
    const bool capsRead = namedIndicator(display, capsAtom, nullptr, &caps, nullptr, nullptr) != 0;
    const bool numRead = namedIndicator(display, numAtom, nullptr, &num, nullptr, nullptr) != 0;
    // One readable indicator is enough: with caps read as 1 and num unreadable, the result is
    // known, caps on, num off.
    state.known = capsRead || numRead;
    state.caps = capsRead && caps != 0;
    state.num = numRead && num != 0;
    return state;
}
#else
LockKeyState readDisplay()
{
    return {};
}
#endif

LockKeySource& source()
{
    static LockKeySource s;
    return s;
}

} // namespace

LockKeyState lockKeyState()
{
    return source() ? source()() : readDisplay();
}

LockKeySource setLockKeySource(LockKeySource s)
{
    // A moved-from function has an unspecified state, so the assignment below must follow even
    // when s is empty.
    LockKeySource old = std::move(source());
    source() = std::move(s);
    return old;
}

} // namespace zelvar::platform
