// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "sim/SimKeyboard.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vexlo::sim {

// Serves simulated keyboards as a hidraw tree under a root folder, on a background thread:
//   root/devices/usb1/1-K/{idVendor,idProduct,serial}              keyboard k's USB device,
//                                                                   on port path 1-K (K = k+1)
//   root/devices/usb1/1-K/1-K:1.I/0003:VVVV:PPPP.NNNN/{uevent,report_descriptor}
//                                  (interface I; model ids in the name, reported ids in HID_ID)
//   root/class/hidraw/hidrawN/device -> the device folder
//   root/dev/hidrawN                 a listening SEQPACKET socket; one message = one report
//   root/dev/hidrawN.lock            the file clients flock(2) for the node's lock
//   root/vexlo-sim.ctl               control socket (see SimControl.h)
// While a keyboard is plugged its command interface and its event interface are each on a
// node, or both collections on one node when its node layout is OneNode; like the kernel, a
// plug takes the lowest node numbers free then (one keyboard: hidraw0 and hidraw1), so a
// keyboard that comes back after another took its numbers is on other nodes. Unplugging
// removes the entries, plugging re-creates them. Every connection
// gets its own port on the keyboard, so replies and event reports reach every connected
// reader as hidraw does, every other reader before the one whose request caused a reply.
// All methods are thread-safe.
class SimHidrawTree {
public:
    explicit SimHidrawTree(std::string root);
    ~SimHidrawTree();
    SimHidrawTree(const SimHidrawTree&) = delete;
    SimHidrawTree& operator=(const SimHidrawTree&) = delete;

    // Adds a keyboard (shown at once when the tree runs and the keyboard is plugged).
    // Returns its number k.
    std::size_t AddKeyboard(std::shared_ptr<SimKeyboard> keyboard);
    std::shared_ptr<SimKeyboard> Keyboard(std::size_t k) const;
    std::size_t KeyboardCount() const;

    // Replaces the report descriptor the tree shows for one interface (from the next time
    // its entries are made; one node shows the event interface's followed by the command
    // interface's); lets a test present a collection the program must not use.
    void SetReportDescriptor(std::size_t k, SimInterface interface, std::vector<uint8_t> bytes);

    // The serial number keyboard k's USB device gives (from its next plug); blank by default,
    // as many keyboards give none.
    void SetSerial(std::size_t k, std::string serial);
    // The USB port path keyboard k is plugged into ("1-K").
    static std::string UsbPort(std::size_t k);

    // Creates the folders and the control socket and starts serving. False with *error when
    // the root cannot be used or another server already serves it. Does not block.
    bool Start(std::string* error = nullptr);
    // Closes every connection, removes the tree's entries and the control socket, and joins
    // the background threads. Idempotent; the keyboards stay as they are.
    void Stop();
    bool IsRunning() const { return running_.load(); }

    const std::string& Root() const { return root_; }
    // The node an interface of keyboard k is on (the last one while it is unplugged).
    std::string NodePath(std::size_t k, SimInterface interface) const;
    std::string ControlPath() const;
    // Connections currently served, in all or on one interface (for tests: a connection is
    // counted once its port is open, so reports sent from then on reach it).
    std::size_t ConnectionCount() const;
    std::size_t ConnectionCount(std::size_t k, SimInterface interface) const;

    // Runs one control line against keyboard 0 (what the control socket does); returns the
    // reply line without its newline: "ok ..." or "error ...".
    std::string Control(std::string_view line);

private:
    struct Node {
        int listenFd = -1;
        bool shown = false;
        int number = -1; // N of hidrawN since the last plug; -1 before the first
    };
    struct Entry {
        std::shared_ptr<SimKeyboard> keyboard;
        int observerId = 0;
        std::vector<uint8_t> descriptors[2]; // by Index(interface)
        std::string serial;
        Node nodes[2]; // by SimKeyboard::NodeOf
    };
    struct Client;
    struct Guard; // lets a plug observer outlive the tree safely

    static std::size_t Index(SimInterface interface) { return interface == SimInterface::Command ? 0 : 1; }
    std::size_t NodeIndex(std::size_t k, SimInterface interface) const;
    std::string NodeName(std::size_t k, std::size_t node) const;
    std::string DeviceFolderName(std::size_t k, std::size_t node) const;
    int LowestFreeNumber() const;
    bool Attach(std::size_t k, const std::shared_ptr<SimKeyboard>& keyboard);
    bool ShowLocked(std::size_t k);
    void HideLocked(std::size_t k);
    void OnPlug(std::size_t k, bool plugged);
    void Serve();
    void Accept(int listenFd, std::size_t k, std::size_t node);
    void ServeControlConnection(int fd);
    void ReapClients(bool all);
    void Wake();

    const std::string root_;
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
    std::vector<int> closeLater_; // listening sockets the serving thread closes after its poll
    std::list<std::unique_ptr<Client>> clients_;
    std::shared_ptr<Guard> guard_;
    int wakeFd_ = -1;
    int controlFd_ = -1;
    std::atomic<bool> running_ { false };
    std::atomic<bool> stopping_ { false };
    std::thread thread_;
};

} // namespace vexlo::sim
