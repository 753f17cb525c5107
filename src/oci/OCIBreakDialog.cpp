#include "oci/OCIBreakDialog.h"

#include "oci/OCIDatabase.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <thread>

namespace zelvar::oci {

void runWithBreakDialog(TOCIDatabase* db, const std::function<void()>& work,
                        const BreakDialogOptions& options)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread()) {
        work();
        return;
    }
    std::exception_ptr failure;
    std::atomic<bool> done{false};
    QEventLoop loop;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });

    // The dialog is built only when the call outlasts the delay: most calls end long
    // before, and building a dialog for each would cost more than the call itself.
    std::unique_ptr<QDialog> dialog;
    auto buildDialog = [&] {
        dialog = std::make_unique<QDialog>(options.parent);
        dialog->setObjectName(QLatin1String(kBreakDialogName));
        dialog->setWindowTitle(options.caption);
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->setWindowFlag(Qt::WindowCloseButtonHint, false);
        // Wide enough for the caption beside the title bar's icon and buttons.
        dialog->setMinimumWidth(
            std::max(240, dialog->fontMetrics().horizontalAdvance(options.caption) + 120));
        auto* layout = new QVBoxLayout(dialog.get());
        layout->addWidget(new QLabel(options.text, dialog.get()));
        auto* cancel = new QPushButton(options.buttonText, dialog.get());
        cancel->setObjectName(QStringLiteral("btnBreak"));
        layout->addWidget(cancel);
        QObject::connect(cancel, &QPushButton::clicked, dialog.get(), [db, cancel] {
            cancel->setEnabled(false);
            db->Break();
        });
    };
    bool dialogShown = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        if (done) return;
        buildDialog();
        dialog->show();
        dialogShown = true;
        loop.quit(); // go on waiting with user input for the dialog
    });
    timer.start(std::max(options.delayMs, 0));
    if (!done) loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!done && dialogShown) loop.exec(QEventLoop::AllEvents);
    while (!done) // the dialog was shown without the first loop ending yet
        loop.exec(dialogShown ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    timer.stop();
    worker.join();
    if (dialog) dialog->hide();
    if (failure) std::rethrow_exception(failure);
}

} // namespace zelvar::oci
