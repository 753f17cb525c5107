#pragma once
// Small helpers shared by the test programs.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

namespace zelvar::test {

// The program folder of this build (build/bin): the embedded server library and
// the side files live there.
QString binDir();

// The bytes of a file (empty when it cannot be read).
QByteArray readFile(const QString& path);
// Writes the bytes to a file, replacing it; false when it cannot be written.
bool writeFile(const QString& path, const QByteArray& bytes);

// A fresh temporary folder, removed when the object goes.
class TempFolder {
public:
    TempFolder();
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};

// While it lives, a statement whose text contains `text` waits in the embedded server at
// its start until a break ends it with ORA-01013: a test of a break cancels it at a known
// point instead of racing a statement that may end first. Set it before the statement's
// thread starts and let it go after that thread's calls have ended.
class ServerHold {
public:
    explicit ServerHold(const QByteArray& text) { qputenv("ZELVAR_SERVER_HOLD", text); }
    ~ServerHold() { qunsetenv("ZELVAR_SERVER_HOLD"); }
    ServerHold(const ServerHold&) = delete;
    ServerHold& operator=(const ServerHold&) = delete;
};

} // namespace zelvar::test
