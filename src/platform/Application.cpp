#include "platform/Application.h"

#include "platform/MessageBox.h"

#include <QtGlobal>
#include <exception>

namespace zelvar::platform {

namespace {

// A report under way: an exception escaping while its box is open is written to the
// error output only, so reports never pile up box on box.
bool reporting = false;

void reportEscaped(const QString& text)
{
    qCritical("An event handler let an exception escape: %s", qUtf8Printable(text));
    if (reporting) return;
    reporting = true;
    try {
        messageBox(text, QStringLiteral("エラー"), MB_OK | MB_ICONERROR);
    } catch (...) {
    }
    reporting = false;
}

} // namespace

bool deliverReportingExceptions(const std::function<bool()>& deliver)
{
    try {
        return deliver();
    } catch (const std::exception& e) {
        reportEscaped(QString::fromUtf8(e.what()));
    } catch (...) {
        reportEscaped(QStringLiteral("予期しないエラーが発生しました。"));
    }
    return false;
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    return deliverReportingExceptions([&] { return QApplication::notify(receiver, event); });
}

} // namespace zelvar::platform
