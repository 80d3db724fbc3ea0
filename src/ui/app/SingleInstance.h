// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include <QObject>
#include <QString>
#include <cstdint>

#include "session/AutoProfileRules.h"

class QLocalServer;
class QLocalSocket;

namespace vexlo::ui {

// One running instance per user, through a local socket named from the instance name and
// the user id, in the user's runtime folder. Only the same user can connect: the socket
// file allows its owner only, and the peer's user id is checked on every connection.
// A second start connects and sends (message, tag); the running instance hands them to
// its handler and answers once the handler has run, so the sender waits as for a sent
// window message. A socket file nobody listens on is stale: no running instance.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `socketPath` empty: DefaultSocketPath().
    explicit SingleInstance(QString socketPath = {}, QObject* parent = nullptr);
    ~SingleInstance() override;

    // "<runtime folder>/QX15M02B-1-<uid>"; the runtime folder is $XDG_RUNTIME_DIR when it
    // is a folder, else the temporary folder. vexloctl finds the program there too.
    static QString DefaultSocketPath();
    const QString& socketPath() const { return path_; }

    // Sends the message to a running instance and waits (at most `timeoutMs`) until it has
    // been handled. False when no instance listens, or when the listener belongs to another
    // user (nothing is sent to it).
    bool SignalRunning(uint32_t message, uint32_t tag, int timeoutMs = 5000) const;
    // Becomes the running instance: listens, replacing the socket file only when it is stale
    // (a connect to it fails). False when another instance answers on the socket (one started
    // at the same moment: signal it instead) or when the socket cannot be created (the
    // program then runs without single-instance guard). Serialised across processes by a
    // lock file beside the socket, so two starts never both become the instance.
    bool Listen();
    bool IsListening() const;
    // Stops listening and removes the socket file (the exit sequence).
    void Close();

signals:
    // Emitted on the listening thread for every message from the same user.
    void messageReceived(uint32_t message, uint32_t tag);
    // A focus report of a desktop script (vexloctl auto-profile --focus) from the same user.
    void focusReported(const vexlo::session::FocusedWindow& window);

private:
    void OnNewConnection();
    void OnReadable(QLocalSocket& socket);

    QString path_;
    QLocalServer* server_ = nullptr;
};

} // namespace vexlo::ui
