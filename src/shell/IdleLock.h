#pragma once
// The idle lock: while armed ([Starting] AutoLock), a time of ShutdownTime minutes
// without keyboard or mouse input, while a database is connected, opens the lock
// window. Any input stops the countdown; it starts again, from the full interval,
// as soon as the event loop goes idle.
class QTimer;

namespace zelvar::shell {

// Arms or disarms the idle lock of the main window; the interval becomes
// [Starting] ShutdownTime minutes. Safe to call repeatedly.
void SetAutoLock(bool on);
// Whether the lock is armed (the input filter and the idle notice are installed).
bool AutoLockArmed();
// The main window's idle timer ("IdleTimer"); nullptr while there is no main window.
QTimer* IdleTimer();
// The timer event: opens the lock window modally, once, and only while connected.
void IdleTimerTimer();
// True while the lock window is open.
bool LockWindowOpen();
void SetLockWindowOpen(bool open);

// Installs SetAutoLock as the main window's idle-lock hook.
void installIdleLock();

} // namespace zelvar::shell
