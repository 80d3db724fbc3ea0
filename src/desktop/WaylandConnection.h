// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include <QObject>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

class QSocketNotifier;
struct wl_display;
struct wl_registry;
struct wl_interface;

namespace vexlo::desktop {

// A connection of the program's own to the Wayland compositor (apart from the one Qt may
// use for windows), event-driven: the connection's socket wakes the window's event loop and
// the events are dispatched there. Lists the compositor's globals at connect time. Proxies
// bound through it must be destroyed before it. The window's thread only.
class WaylandConnection : public QObject {
    Q_OBJECT
public:
    // Connects to `socketName` (empty: $WAYLAND_DISPLAY) and reads the globals (one round
    // trip). IsConnected() tells whether that worked.
    explicit WaylandConnection(const QString& socketName = {}, QObject* parent = nullptr);
    ~WaylandConnection() override;

    bool IsConnected() const { return display_ != nullptr && !broken_; }
    wl_display* Display() const { return display_; }
    // Binds the first global of `interface` at min(its version, maxVersion); nullptr when
    // the compositor offers none. The proxy belongs to the caller.
    void* Bind(const wl_interface& interface, std::uint32_t maxVersion);
    bool Offers(const char* interfaceName) const;
    // Sends what is queued and waits until the compositor has answered all of it.
    bool Roundtrip();
    // Sends queued requests without waiting.
    void Flush();
    // Reads what the compositor has sent and dispatches it; the socket's notifier calls it.
    // Never blocks: a wake with nothing to read (a spurious one) returns at once.
    void ReadAndDispatch();

signals:
    // The compositor closed the connection (or it failed); nothing more will come.
    void disconnected();

private:
    struct Global {
        std::uint32_t name;
        std::string interface;
        std::uint32_t version;
    };
    static void OnGlobal(
        void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version);
    static void OnGlobalRemove(void* data, wl_registry* registry, std::uint32_t name);
    void Break();

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    QSocketNotifier* notifier_ = nullptr;
    std::vector<Global> globals_;
    bool broken_ = false;
};

} // namespace vexlo::desktop
