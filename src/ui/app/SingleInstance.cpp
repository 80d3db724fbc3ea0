// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/app/SingleInstance.h"

#include "session/InstanceMessage.h"
#include "settings/InstanceSocket.h"
#include "ui/common/WindowMessages.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QVariant>
#include <QtEndian>
#include <fcntl.h>
#include <span>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexlo::ui {
namespace {

constexpr qint64 kMessageBytes = 8;
constexpr char kHandled = 'A';
constexpr int kProbeTimeoutMs = 1000;
constexpr const char* kLockSuffix = ".lock";
constexpr int kLockWaitMs = 3000;
constexpr int kLockPollMs = 10;
constexpr const char* kBufferProperty = "vexloReceived";
constexpr const char* kDoneProperty = "vexloDone";

bool PeerIsSameUser(QLocalSocket& socket)
{
    ucred cred {};
    socklen_t len = sizeof cred;
    const int fd = int(socket.socketDescriptor());
    if (fd < 0 || getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == getuid();
}

// Held while an instance checks and takes the socket, so a second start waits until the
// first one listens. Only a file of this user is used, and the wait is bounded: a lock
// nobody releases (a squatted name in a shared folder) costs a short delay, not the start.
class InstanceLock {
public:
    explicit InstanceLock(const QString& path)
        : fd_(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600))
    {
        struct stat st { };
        if (fd_ < 0 || ::fstat(fd_, &st) != 0 || st.st_uid != ::getuid())
            return;
        for (int waited = 0; waited < kLockWaitMs; waited += kLockPollMs) {
            if (::flock(fd_, LOCK_EX | LOCK_NB) == 0)
                return;
            ::usleep(kLockPollMs * 1000);
        }
    }
    ~InstanceLock()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

private:
    int fd_;
};

bool SomeoneListens(const QString& path)
{
    QLocalSocket probe;
    probe.connectToServer(path);
    return probe.waitForConnected(kProbeTimeoutMs);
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
    return QString::fromStdString(settings::InstanceSocketPath().string());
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
    const InstanceLock lock(path_ + kLockSuffix);
    // A socket someone answers on belongs to a running instance and is never replaced (a
    // user-only listen replaces the file at the path); only a stale one is removed.
    if (SomeoneListens(path_))
        return false;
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
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadable(*socket); });
    }
}

void SingleInstance::OnReadable(QLocalSocket& socket)
{
    if (socket.property(kDoneProperty).toBool())
        return;
    // A message is 8 bytes; a focus report carries a length and a body after them.
    const QByteArray received = socket.property(kBufferProperty).toByteArray() + socket.readAll();
    socket.setProperty(kBufferProperty, received);
    const session::InstanceMessage read = session::ReadInstanceMessage(
        std::span(reinterpret_cast<const uint8_t*>(received.constData()), std::size_t(received.size())));
    switch (read.state) {
    case session::InstanceMessage::State::Incomplete:
        return;
    case session::InstanceMessage::State::Refused:
        socket.abort();
        return;
    case session::InstanceMessage::State::Message:
        if (read.focus)
            emit focusReported(*read.focus);
        else
            emit messageReceived(read.message, read.tag);
        break;
    }
    socket.setProperty(kDoneProperty, true);
    socket.write(&kHandled, 1);
    socket.flush();
    socket.disconnectFromServer();
}

} // namespace vexlo::ui
