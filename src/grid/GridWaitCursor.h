#pragma once
// The wait cursor over the whole application while a long grid operation runs.
#include <QGuiApplication>

class TGridWaitCursor {
public:
    TGridWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TGridWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    TGridWaitCursor(const TGridWaitCursor&) = delete;
    TGridWaitCursor& operator=(const TGridWaitCursor&) = delete;
};
