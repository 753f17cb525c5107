#include "SingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

namespace zelvar::shell {
namespace {

// The owner of the process: each user has a lock and a socket of their own.
QString userTag()
{
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty()) user = qEnvironmentVariable("LOGNAME");
    if (user.isEmpty()) user = QStringLiteral("user");
    QString tag;
    for (const QChar c : user)
        tag += c.isLetterOrNumber() ? c : QLatin1Char('_');
    return tag;
}

} // namespace

SingleInstance::SingleInstance(const QString& name, QObject* parent) : QObject(parent), name_(name) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::lockFilePath() const
{
    // One lock per user: a lock left by another user's copy cannot keep this user out.
    return QDir(QDir::tempPath()).filePath(name_ + QLatin1Char('-') + userTag() + QStringLiteral(".lock"));
}

QString SingleInstance::serverName() const
{
    return QDir(QDir::tempPath()).filePath(name_ + QLatin1Char('-') + userTag());
}

bool SingleInstance::acquire()
{
    lock_ = std::make_unique<QLockFile>(lockFilePath());
    // Only a lock whose process has ended counts as stale, never an old one.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0)) return true;
    lock_.reset();
    return false;
}

bool SingleInstance::handOver(int timeoutMs) const
{
    QLocalSocket socket;
    socket.connectToServer(serverName());
    if (!socket.waitForConnected(timeoutMs)) return false;
    socket.write("activate\n");
    const bool sent = socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeoutMs);
    return sent;
}

bool SingleInstance::listen(std::function<void()> onHandOver)
{
    onHandOver_ = std::move(onHandOver);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // We hold the lock, so a socket left by an ended copy is stale.
    QLocalServer::removeServer(serverName());
    if (!server_->listen(serverName())) return false;
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            auto read = [this, socket] {
                if (!socket->canReadLine()) return;
                if (socket->readLine().startsWith("activate") && onHandOver_) onHandOver_();
            };
            connect(socket, &QLocalSocket::readyRead, this, read);
            read();
        }
    });
    return true;
}

} // namespace zelvar::shell
