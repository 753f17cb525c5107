// The application's guard around event delivery: an exception escaping an event
// handler is reported and the program goes on.
#include "support/MessageRecorder.h"

#include "platform/Application.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

class Thrower : public QObject {
public:
    int handled = 0;
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::User) throw std::runtime_error("ファイル X を開けません");
        if (e->type() == QEvent::User + 1) throw 42;
        ++handled;
        return QObject::event(e);
    }
};

} // namespace

TEST(Application, AnEscapedExceptionIsReportedAndDeliveryGoesOn)
{
    zelvar::test::MessageRecorder messages;
    Thrower target;
    const auto deliver = [&](int type) {
        QEvent e(static_cast<QEvent::Type>(type));
        return zelvar::platform::deliverReportingExceptions(
            [&] { return QCoreApplication::sendEvent(&target, &e); });
    };
    EXPECT_FALSE(deliver(QEvent::User));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("ファイル X を開けません"));
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("エラー"));
    EXPECT_FALSE(deliver(QEvent::User + 1));
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_FALSE(messages.shown[1].text.isEmpty());
    // The object still takes its next events.
    deliver(QEvent::User + 2);
    EXPECT_EQ(target.handled, 1);
}
