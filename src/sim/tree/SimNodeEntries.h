// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vexlo::sim {

// What a served tree shows of one hidraw node under its root folder, nested as sysfs nests a
// USB keyboard's interfaces:
//   root/devices/<usbDevice>/{idVendor,idProduct,serial}   (no serial file when blank)
//   root/devices/<device>/{uevent,report_descriptor}       (<device> lies below <usbDevice>)
//   root/class/hidraw/<node>/device -> ../../../devices/<device>
//   root/dev/<node>        a listening socket, made last
//   root/dev/<node>.lock   the file every client flocks for the node's lock
struct SimNodeEntry {
    std::string node; // "hidraw0"
    std::string device; // "usb1/1-1/1-1:1.0/0003:0C45:5004.0001"
    std::string usbDevice; // "usb1/1-1": its last folder's name is the USB port path
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    std::string serial;
    std::string uevent;
    std::vector<uint8_t> descriptor;
};

// Makes the entries of a node; the class entry appears whole and the socket comes last, so a
// node never exists without its interface entry. Returns the listening SEQPACKET socket, or
// -1 with nothing left behind.
int CreateNodeEntries(const std::string& root, const SimNodeEntry& entry);

// Removes the entries of a node, and its USB device's folder once no interface is left in it
// (the listening socket stays open: it is the caller's).
void RemoveNodeEntries(const std::string& root, const std::string& node, const std::string& device);

// A listening, non-blocking Unix socket of this type at path, reachable by its owner only,
// moved into place once it listens (a connect never meets a socket that does not listen yet);
// -1 on failure.
int ListenAt(const std::string& path, int type);

} // namespace vexlo::sim
