#pragma once
// Small helpers shared by the test programs.
#include <QString>
#include <QTemporaryDir>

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

} // namespace zelvar::test
