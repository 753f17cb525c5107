#pragma once
// Help requests that reach the help viewer, recorded while the object lives.
#include "shell/MainServices.h"

#include <QList>

#include <functional>

namespace zelvar::test {

struct HelpRecorder {
    HelpRecorder()
    {
        previous = HtmlHelpEntry;
        HtmlHelpEntry = [this](QWidget*, const QString&, int, int data) { contexts << data; };
    }
    ~HelpRecorder() { HtmlHelpEntry = previous; }
    HelpRecorder(const HelpRecorder&) = delete;
    HelpRecorder& operator=(const HelpRecorder&) = delete;
    // The context numbers asked for.
    QList<int> contexts;
    std::function<void(QWidget*, const QString&, int, int)> previous;
};

} // namespace zelvar::test
