#include "ui/app/SingleInstance.h"

#include "ui/common/WindowMessages.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QtEndian>
#include <sys/socket.h>
#include <unistd.h>

namespace vexlo::ui {
namespace {

constexpr qint64 kMessageBytes = 8;
constexpr char kHandled = 'A';

bool PeerIsSameUser(QLocalSocket& socket)
{
    ucred cred {};
    socklen_t len = sizeof cred;
    const int fd = int(socket.socketDescriptor());
    if (fd < 0 || getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == getuid();
}

} // namespace

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent)
    , path_(socketPath.isEmpty() ? DefaultSocketPath() : std::move(socketPath))
{
}

SingleInstance::~SingleInstance()
{
    Close();
}

QString SingleInstance::DefaultSocketPath()
{
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::tempPath();
    return QDir(folder).filePath(QString("%1-%2").arg(kInstanceMutexName).arg(getuid()));
}

bool SingleInstance::SignalRunning(uint32_t message, uint32_t tag, int timeoutMs) const
{
    QLocalSocket socket;
    socket.connectToServer(path_);
    if (!socket.waitForConnected(1000))
        return false;
    // A listener of another user (a squatted name in a shared folder) is not our instance.
    if (!PeerIsSameUser(socket))
        return false;
    char bytes[kMessageBytes];
    qToBigEndian(message, bytes);
    qToBigEndian(tag, bytes + 4);
    socket.write(bytes, kMessageBytes);
    socket.waitForBytesWritten(timeoutMs);
    // The answer comes once the running instance has handled the message; a closed
    // connection also ends the wait (the instance may exit on this very message).
    socket.waitForReadyRead(timeoutMs);
    return true;
}

bool SingleInstance::Listen()
{
    if (server_ && server_->isListening())
        return true;
    delete server_;
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(path_)) {
        QLocalServer::removeServer(path_);
        if (!server_->listen(path_))
            return false;
    }
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::OnNewConnection);
    return true;
}

bool SingleInstance::IsListening() const
{
    return server_ && server_->isListening();
}

void SingleInstance::Close()
{
    if (server_) {
        // Close may run inside the handler of a message that came through the server.
        server_->close();
        server_->deleteLater();
        server_ = nullptr;
    }
}

void SingleInstance::OnNewConnection()
{
    while (server_ && server_->hasPendingConnections()) {
        QLocalSocket* socket = server_->nextPendingConnection();
        socket->setParent(this);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!PeerIsSameUser(*socket)) {
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->bytesAvailable() < kMessageBytes)
                return;
            char bytes[kMessageBytes];
            socket->read(bytes, kMessageBytes);
            const uint32_t message = qFromBigEndian<uint32_t>(bytes);
            const uint32_t tag = qFromBigEndian<uint32_t>(bytes + 4);
            emit messageReceived(message, tag);
            socket->write(&kHandled, 1);
            socket->flush();
            socket->disconnectFromServer();
        });
    }
}

} // namespace vexlo::ui
