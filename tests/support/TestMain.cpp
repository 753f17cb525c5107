// Test entry point: every test program runs with a QApplication on Qt's offscreen
// platform, so widget tests and plain tests share one main().
#include <QApplication>
#include <QThreadPool>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // The pool's idle threads end with the program otherwise, and the leak check at
    // exit must not meet threads that are going away.
    QThreadPool::globalInstance()->waitForDone();
    return result;
}
