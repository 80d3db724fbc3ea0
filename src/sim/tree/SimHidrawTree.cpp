// SPDX-License-Identifier: GPL-3.0-or-later

#include "sim/tree/SimHidrawTree.h"

#include "sim/tree/SimControl.h"
#include "sim/tree/SimNodeEntries.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

namespace vexlo::sim {

namespace fs = std::filesystem;

namespace {

constexpr int kServePollMs = 1000;
constexpr int kControlReadMs = 1000;
constexpr std::size_t kMaxReportBytes = 4096;
constexpr uint16_t kBusUsb = 0x0003;

} // namespace

struct SimHidrawTree::Client {
    int fd = -1;
    std::size_t keyboard = 0;
    std::size_t node = 0;
    std::unique_ptr<SimPort> port;
    std::thread reader;
    std::thread writer;
    std::atomic<int> finished { 0 };
};

struct SimHidrawTree::Guard {
    std::mutex mutex;
    SimHidrawTree* tree = nullptr;
};

SimHidrawTree::SimHidrawTree(std::string root)
    : root_(std::move(root))
{
}

SimHidrawTree::~SimHidrawTree()
{
    Stop();
}

std::size_t SimHidrawTree::AddKeyboard(std::shared_ptr<SimKeyboard> keyboard)
{
    std::size_t k = 0;
    {
        std::lock_guard lock(mutex_);
        k = entries_.size();
        Entry entry;
        entry.keyboard = keyboard;
        for (SimInterface which : { SimInterface::Command, SimInterface::Event }) {
            const auto bytes = SimKeyboard::ReportDescriptor(which);
            entry.descriptors[Index(which)].assign(bytes.begin(), bytes.end());
        }
        entries_.push_back(std::move(entry));
    }
    if (running_.load())
        Attach(k, keyboard);
    return k;
}

bool SimHidrawTree::Attach(std::size_t k, const std::shared_ptr<SimKeyboard>& keyboard)
{
    std::shared_ptr<Guard> guard = guard_;
    const int id = keyboard->AddPlugObserver([guard, k](bool plugged) {
        std::lock_guard lock(guard->mutex);
        if (guard->tree)
            guard->tree->OnPlug(k, plugged);
    });
    std::lock_guard lock(mutex_);
    entries_[k].observerId = id;
    const bool ok = !keyboard->IsPlugged() || ShowLocked(k);
    Wake();
    return ok;
}

std::shared_ptr<SimKeyboard> SimHidrawTree::Keyboard(std::size_t k) const
{
    std::lock_guard lock(mutex_);
    return k < entries_.size() ? entries_[k].keyboard : nullptr;
}

std::size_t SimHidrawTree::KeyboardCount() const
{
    std::lock_guard lock(mutex_);
    return entries_.size();
}

void SimHidrawTree::SetReportDescriptor(std::size_t k, SimInterface interface, std::vector<uint8_t> bytes)
{
    std::lock_guard lock(mutex_);
    if (k < entries_.size())
        entries_[k].descriptors[Index(interface)] = std::move(bytes);
}

std::size_t SimHidrawTree::NodeIndex(std::size_t k, SimInterface interface) const
{
    std::shared_ptr<SimKeyboard> kb = Keyboard(k);
    return kb ? kb->NodeOf(interface) : Index(interface);
}

void SimHidrawTree::SetSerial(std::size_t k, std::string serial)
{
    std::lock_guard lock(mutex_);
    if (k < entries_.size())
        entries_[k].serial = std::move(serial);
}

std::string SimHidrawTree::UsbPort(std::size_t k)
{
    return "1-" + std::to_string(k + 1);
}

std::string SimHidrawTree::NodeName(std::size_t k, std::size_t node) const
{
    const int number = entries_[k].nodes[node].number;
    return "hidraw" + std::to_string(number >= 0 ? static_cast<std::size_t>(number) : 2 * k + node);
}

int SimHidrawTree::LowestFreeNumber() const
{
    for (int number = 0;; ++number) {
        bool taken = false;
        for (const Entry& entry : entries_)
            for (const Node& node : entry.nodes)
                taken = taken || (node.shown && node.number == number);
        if (!taken)
            return number;
    }
}

std::string SimHidrawTree::DeviceFolderName(std::size_t k, std::size_t node) const
{
    const SimKeyboard& kb = *entries_[k].keyboard;
    const int number = entries_[k].nodes[node].number;
    char name[32];
    std::snprintf(name, sizeof name, "%04X:%04X:%04X.%04zX", kBusUsb, kb.VendorId(), kb.ProductId(),
        ((number >= 0 ? static_cast<std::size_t>(number) : 2 * k + node) + 1) & 0xFFFF);
    const std::string port = UsbPort(k);
    return "usb1/" + port + "/" + port + ":1." + std::to_string(node) + "/" + name;
}

std::string SimHidrawTree::NodePath(std::size_t k, SimInterface interface) const
{
    return root_ + "/dev/" + NodeName(k, NodeIndex(k, interface));
}

std::string SimHidrawTree::ControlPath() const
{
    return root_ + "/" + kControlSocketName;
}

bool SimHidrawTree::ShowLocked(std::size_t k)
{
    Entry& entry = entries_[k];
    const SimKeyboard& kb = *entry.keyboard;
    const bool oneNode = kb.NodeLayout() == SimNodeLayout::OneNode;
    const std::size_t nodeCount = oneNode ? 1 : 2;
    for (std::size_t n = 0; n < nodeCount; ++n) {
        Node& node = entry.nodes[n];
        if (node.shown)
            continue;
        node.number = LowestFreeNumber();
        SimNodeEntry shown;
        shown.node = NodeName(k, n);
        shown.device = DeviceFolderName(k, n);
        shown.usbDevice = "usb1/" + UsbPort(k);
        shown.vendorId = kb.VendorId();
        shown.productId = kb.ProductId();
        shown.serial = entry.serial;
        // One node carries the consumer collection first, then the vendor collection.
        shown.descriptor = oneNode ? entry.descriptors[1] : entry.descriptors[n];
        if (oneNode)
            shown.descriptor.insert(
                shown.descriptor.end(), entry.descriptors[0].begin(), entry.descriptors[0].end());
        char uevent[384];
        std::snprintf(uevent, sizeof uevent,
            "DRIVER=hid-generic\nHID_ID=%04X:%08X:%08X\nHID_NAME=vexlo-sim keyboard\n"
            "HID_PHYS=usb-vexlo-sim-%s/input%zu\nHID_UNIQ=%.64s\nMODALIAS=hid:b%04Xg0001v%08Xp%08X\n",
            kBusUsb, kb.ReportedVendorId(), kb.ReportedProductId(), UsbPort(k).c_str(), n,
            entry.serial.c_str(), kBusUsb, kb.ReportedVendorId(), kb.ReportedProductId());
        shown.uevent = uevent;
        node.listenFd = CreateNodeEntries(root_, shown);
        if (node.listenFd < 0)
            return false;
        node.shown = true;
    }
    return true;
}

void SimHidrawTree::HideLocked(std::size_t k)
{
    Entry& entry = entries_[k];
    for (std::size_t n = 0; n < 2; ++n) {
        Node& node = entry.nodes[n];
        if (!node.shown)
            continue;
        RemoveNodeEntries(root_, NodeName(k, n), DeviceFolderName(k, n));
        if (node.listenFd >= 0)
            closeLater_.push_back(node.listenFd);
        node.listenFd = -1;
        node.shown = false;
    }
}

void SimHidrawTree::OnPlug(std::size_t k, bool plugged)
{
    std::lock_guard lock(mutex_);
    if (!running_.load() || k >= entries_.size())
        return;
    if (plugged)
        ShowLocked(k);
    else
        HideLocked(k);
    Wake();
}

bool SimHidrawTree::Start(std::string* error)
{
    std::string scratch;
    std::string& err = error ? *error : scratch;
    if (running_.load())
        return true;
    std::error_code ec;
    for (const char* sub : { "class/hidraw", "dev", "devices" }) {
        fs::create_directories(fs::path(root_) / sub, ec);
        if (ec) {
            err = "cannot create " + (fs::path(root_) / sub).string() + ": " + ec.message();
            return false;
        }
    }
    std::string reply;
    if (SendControlLine(root_, "state", &reply, 1000)) {
        err = "another simulator already serves " + root_;
        return false;
    }
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    controlFd_ = ListenAt(ControlPath(), SOCK_STREAM);
    if (wakeFd_ < 0 || controlFd_ < 0) {
        err = "cannot create the control socket " + ControlPath();
        if (wakeFd_ >= 0)
            ::close(wakeFd_);
        if (controlFd_ >= 0)
            ::close(controlFd_);
        wakeFd_ = controlFd_ = -1;
        return false;
    }
    guard_ = std::make_shared<Guard>();
    guard_->tree = this;
    stopping_.store(false);
    running_.store(true);

    std::vector<std::shared_ptr<SimKeyboard>> keyboards;
    {
        std::lock_guard lock(mutex_);
        for (const Entry& e : entries_)
            keyboards.push_back(e.keyboard);
    }
    for (std::size_t k = 0; k < keyboards.size(); ++k)
        if (!Attach(k, keyboards[k]))
            err = "cannot create the device entries under " + root_; // Stop tidies up
    thread_ = std::thread([this] { Serve(); });
    if (!err.empty()) {
        Stop();
        return false;
    }
    return true;
}

void SimHidrawTree::Stop()
{
    if (!running_.load())
        return;
    {
        std::lock_guard lock(guard_->mutex);
        guard_->tree = nullptr;
    }
    std::vector<std::pair<std::shared_ptr<SimKeyboard>, int>> observers;
    {
        std::lock_guard lock(mutex_);
        for (Entry& e : entries_) {
            observers.emplace_back(e.keyboard, e.observerId);
            e.observerId = 0;
        }
    }
    for (auto& [kb, id] : observers)
        if (id)
            kb->RemovePlugObserver(id);

    stopping_.store(true);
    Wake();
    if (thread_.joinable())
        thread_.join();
    {
        std::lock_guard lock(mutex_);
        for (auto& client : clients_) {
            client->port->Close();
            ::shutdown(client->fd, SHUT_RDWR);
        }
    }
    ReapClients(true);
    {
        std::lock_guard lock(mutex_);
        for (std::size_t k = 0; k < entries_.size(); ++k)
            HideLocked(k);
        for (int fd : closeLater_)
            ::close(fd);
        closeLater_.clear();
    }
    ::unlink(ControlPath().c_str());
    ::close(controlFd_);
    ::close(wakeFd_);
    controlFd_ = wakeFd_ = -1;
    running_.store(false);
}

void SimHidrawTree::Wake()
{
    const uint64_t one = 1;
    if (wakeFd_ >= 0) [[maybe_unused]]
        const ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

std::size_t SimHidrawTree::ConnectionCount() const
{
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (const auto& client : clients_)
        if (client->finished.load() < 2)
            ++n;
    return n;
}

std::size_t SimHidrawTree::ConnectionCount(std::size_t k, SimInterface interface) const
{
    std::lock_guard lock(mutex_);
    const std::size_t node = k < entries_.size() ? entries_[k].keyboard->NodeOf(interface) : Index(interface);
    std::size_t n = 0;
    for (const auto& client : clients_)
        if (client->keyboard == k && client->node == node && client->finished.load() < 2)
            ++n;
    return n;
}

void SimHidrawTree::Serve()
{
    struct Listener {
        int fd;
        std::size_t k;
        std::size_t node;
    };
    while (!stopping_.load()) {
        std::vector<Listener> listeners;
        {
            std::lock_guard lock(mutex_);
            for (std::size_t k = 0; k < entries_.size(); ++k)
                for (std::size_t n = 0; n < 2; ++n) {
                    const Node& node = entries_[k].nodes[n];
                    if (node.shown && node.listenFd >= 0)
                        listeners.push_back({ node.listenFd, k, n });
                }
        }
        std::vector<pollfd> fds = { { wakeFd_, POLLIN, 0 }, { controlFd_, POLLIN, 0 } };
        for (const Listener& l : listeners)
            fds.push_back({ l.fd, POLLIN, 0 });
        const int n = ::poll(fds.data(), fds.size(), kServePollMs);
        if (n < 0 && errno != EINTR)
            break;
        if (fds[0].revents & POLLIN) {
            uint64_t drained = 0;
            [[maybe_unused]] const ssize_t r = ::read(wakeFd_, &drained, sizeof drained);
        }
        if (stopping_.load())
            break;
        // A listener hidden meanwhile sits in closeLater_, still open, so accepting on it is
        // harmless: the port open fails while the keyboard is unplugged.
        for (std::size_t i = 0; i < listeners.size(); ++i)
            if (fds[2 + i].revents & POLLIN)
                Accept(listeners[i].fd, listeners[i].k, listeners[i].node);
        if (fds[1].revents & POLLIN) {
            const int fd = ::accept4(controlFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0)
                ServeControlConnection(fd);
        }
        {
            std::lock_guard lock(mutex_);
            for (int fd : closeLater_)
                ::close(fd);
            closeLater_.clear();
        }
        ReapClients(false);
    }
}

void SimHidrawTree::Accept(int listenFd, std::size_t k, std::size_t node)
{
    const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return;
    std::shared_ptr<SimKeyboard> kb = Keyboard(k);
    const SimInterface interface = node == 0 ? SimInterface::Command : SimInterface::Event;
    std::unique_ptr<SimPort> port = kb ? kb->OpenPort(interface, true) : nullptr;
    if (!port) {
        ::close(fd);
        return;
    }
    auto client = std::make_unique<Client>();
    Client* c = client.get();
    c->fd = fd;
    c->keyboard = k;
    c->node = node;
    c->port = std::move(port);
    c->reader = std::thread([this, c] {
        std::vector<uint8_t> buf(kMaxReportBytes);
        for (;;) {
            const ssize_t got = ::recv(c->fd, buf.data(), buf.size(), 0);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            c->port->Write(std::span<const uint8_t>(buf.data(), static_cast<std::size_t>(got)));
        }
        c->port->Close();
        c->finished.fetch_add(1);
        Wake();
    });
    c->writer = std::thread([this, c] {
        std::vector<uint8_t> report;
        while (c->port->Read(report, -1)) {
            // Like the hidraw ring buffer, a reader that does not keep up loses reports.
            const ssize_t sent = ::send(c->fd, report.data(), report.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            c->port->Forwarded();
            if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != ENOBUFS && errno != EINTR)
                break;
        }
        ::shutdown(c->fd, SHUT_RDWR);
        c->finished.fetch_add(1);
        Wake();
    });
    std::lock_guard lock(mutex_);
    clients_.push_back(std::move(client));
}

void SimHidrawTree::ReapClients(bool all)
{
    std::list<std::unique_ptr<Client>> done;
    {
        std::lock_guard lock(mutex_);
        for (auto it = clients_.begin(); it != clients_.end();) {
            if (all || (*it)->finished.load() == 2) {
                done.push_back(std::move(*it));
                it = clients_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& client : done) {
        client->reader.join();
        client->writer.join();
        ::close(client->fd);
    }
}

void SimHidrawTree::ServeControlConnection(int fd)
{
    std::string line;
    bool complete = false;
    while (line.size() <= kMaxControlLine) {
        pollfd p = { fd, POLLIN, 0 };
        if (::poll(&p, 1, kControlReadMs) <= 0)
            break;
        char buf[128];
        const ssize_t got = ::recv(fd, buf, sizeof buf, 0);
        if (got <= 0)
            break;
        line.append(buf, static_cast<std::size_t>(got));
        const std::size_t nl = line.find('\n');
        if (nl != std::string::npos) {
            line.resize(nl);
            complete = true;
            break;
        }
    }
    const std::string reply
        = (complete ? Control(line) : std::string("error incomplete or too long request")) + "\n";
    [[maybe_unused]] const ssize_t sent = ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
    ::close(fd);
}

std::string SimHidrawTree::Control(std::string_view line)
{
    std::shared_ptr<SimKeyboard> kb = Keyboard(0);
    if (!kb)
        return "error no keyboard";
    return ApplyControlLine(*kb, line);
}

} // namespace vexlo::sim
