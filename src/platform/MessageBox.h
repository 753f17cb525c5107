#pragma once
// Modal message boxes with the program's captions and Japanese button texts.
//
// Every message box of the program goes through messageBox(), which hands the
// request to the installed handler: by default a QMessageBox; tests install a
// handler that records the request and answers it.
#include <QString>
#include <functional>

class QWidget;

namespace zelvar::platform {

// Buttons and icons, with the values of the platform's message-box flags.
enum : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ABORTRETRYIGNORE = 0x2,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
    MB_DEFBUTTON2 = 0x100,
    MB_DEFBUTTON3 = 0x200,
};

// The answers: the button that closed the box.
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

struct MessageRequest {
    QString text;
    QString caption;
    unsigned flags = MB_OK;
    QWidget* owner = nullptr;

    unsigned buttons() const { return flags & 0xF; }
    unsigned icon() const { return flags & 0xF0; }
    // The answer that Esc and the close box give.
    int escapeAnswer() const;
};

using MessageHandler = std::function<int(const MessageRequest&)>;

// Installs a handler (an empty one restores the QMessageBox); returns the previous.
MessageHandler setMessageHandler(MessageHandler handler);

// Shows the box through the handler and returns the answer (IDOK ... IDNO).
int messageBox(const QString& text, const QString& caption, unsigned flags, QWidget* owner = nullptr);

// The default handler: a modal QMessageBox.
int showQMessageBox(const MessageRequest& request);

// Japanese text of a button answer ("OK", "はい(&Y)", "いいえ(&N)", ...).
QString buttonText(int answer);

} // namespace zelvar::platform
