// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <optional>

struct xcb_connection_t;

namespace vexlo::ui {

// The desktop's idle state on an X11 session without a screen-saver service: the X server's
// MIT-SCREEN-SAVER extension tells how long the user has given no input. Before the delay
// one timer asks again when the delay would be reached if no input came (so at most once per
// delay, at least a minute apart while the user works); once idle, one timer of
// kWatchInterval notices the next input. The window's thread only.
class X11IdleSource : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kWatchInterval { 1000 };

    // Connects to `display` (empty: $DISPLAY). IsAvailable() is false without a connection
    // or without the extension.
    explicit X11IdleSource(const QString& display = {}, QObject* parent = nullptr);
    ~X11IdleSource() override;

    bool IsAvailable() const { return connection_ != nullptr && root_ != 0; }
    // Time since the last input; nullopt when the server does not answer.
    std::optional<std::chrono::milliseconds> IdleTime() const;
    // Starts watching with this delay (a new delay replaces the old watch); Stop ends it.
    void Start(std::chrono::milliseconds delay);
    void Stop();
    // The timer's next wait (for tests of how often the server is asked).
    const QTimer& Timer() const { return timer_; }

signals:
    void idleChanged(bool idle);

private:
    void Check();

    xcb_connection_t* connection_ = nullptr;
    std::uint32_t root_ = 0;
    std::chrono::milliseconds delay_ { 0 };
    bool idle_ = false;
    QTimer timer_;
};

} // namespace vexlo::ui
