#pragma once
// Answers the program's message boxes in tests: records every box and gives the
// chosen answer, for as long as the object lives.
#include "platform/MessageBox.h"

#include <QList>

namespace zelvar::test {

class MessageRecorder {
public:
    explicit MessageRecorder(int answer = platform::IDOK) : answer_(answer)
    {
        previous_ = platform::setMessageHandler([this](const platform::MessageRequest& r) {
            shown << r;
            return answer_;
        });
    }
    ~MessageRecorder() { platform::setMessageHandler(previous_); }
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    void setAnswer(int answer) { answer_ = answer; }

    QList<platform::MessageRequest> shown;

private:
    int answer_;
    platform::MessageHandler previous_;
};

} // namespace zelvar::test
