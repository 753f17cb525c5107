#pragma once
// One running copy of Telo32: a lock file held for the life of the process, and a
// local socket on which a later copy asks the running one to come forward.
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QLocalServer;
class QLockFile;

namespace zelvar::shell {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // The lock file and the socket live in the temporary folder, named after the
    // name and the user.
    explicit SingleInstance(const QString& name = QStringLiteral("PLUMEX_Zelvaro"),
                            QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock; false when another copy holds it (or it cannot be taken).
    bool acquire();
    // Asks the running copy to come forward; false when none answers.
    bool handOver(int timeoutMs = 3000) const;
    // Starts listening for hand-overs; each one calls the handler on the GUI thread.
    bool listen(std::function<void()> onHandOver);

    QString lockFilePath() const;
    QString serverName() const;

private:
    QString name_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
    std::function<void()> onHandOver_;
};

} // namespace zelvar::shell
