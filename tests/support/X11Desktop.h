// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A virtual X server (Xvfb) with an EWMH window manager (openbox), and top-level windows
// made on it, for what follows the focus of an X11 desktop. Without either program, or
// when the window manager does not come up, Ready() is false and the caller skips.
#include "ui/autoprofile/X11FocusSource.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <xcb/xcb.h>

namespace vexlo::ui {

class X11Desktop {
public:
    X11Desktop()
    {
        const QString xvfb = QStandardPaths::findExecutable("Xvfb");
        const QString openbox = QStandardPaths::findExecutable("openbox");
        if (xvfb.isEmpty() || openbox.isEmpty())
            return;
        // Xvfb picks a free display and writes its number on the given descriptor.
        int pipeFds[2];
        if (::pipe(pipeFds) != 0)
            return;
        server_.setChildProcessModifier([fd = pipeFds[1]] { ::fcntl(fd, F_SETFD, 0); });
        server_.start(xvfb,
            { "-displayfd", QString::number(pipeFds[1]), "-screen", "0", "640x480x24", "-nolisten", "tcp" });
        ::close(pipeFds[1]);
        std::string number;
        char c;
        while (::read(pipeFds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(pipeFds[0]);
        if (number.empty())
            return;
        display_ = ":" + QString::fromStdString(number);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display_);
        manager_.setProcessEnvironment(env);
        manager_.start(openbox, {});
        connection_ = xcb_connect(display_.toLocal8Bit().constData(), nullptr);
        if (xcb_connection_has_error(connection_))
            return;
        X11FocusSource probe(display_);
        ready_ = QTest::qWaitFor([&] { return probe.WindowManagerTellsFocus(); }, 10000);
    }
    ~X11Desktop()
    {
        if (connection_)
            xcb_disconnect(connection_);
        for (QProcess* p : { &manager_, &server_ }) {
            p->terminate();
            if (!p->waitForFinished(3000))
                p->kill();
            p->waitForFinished(3000);
        }
    }

    bool Ready() const { return ready_; }
    const QString& Display() const { return display_; }

    // A mapped top-level window with WM_CLASS instance and class `name`.
    uint32_t MakeWindow(const std::string& name)
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        const uint32_t window = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 200, 100, 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        const std::string wmClass = name + '\0' + name + '\0';
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
            uint32_t(wmClass.size()), wmClass.data());
        xcb_map_window(connection_, window);
        xcb_flush(connection_);
        return window;
    }

    // Asks the window manager to focus the window, as a pager does.
    void Activate(uint32_t window)
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, 18, "_NET_ACTIVE_WINDOW"), nullptr);
        xcb_client_message_event_t event {};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atom->atom;
        event.data.data32[0] = 2; // from a pager: always honoured
        event.data.data32[1] = XCB_CURRENT_TIME;
        std::free(atom);
        xcb_send_event(connection_, 0, screen->root,
            XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
            reinterpret_cast<const char*>(&event));
        xcb_flush(connection_);
    }

private:
    QProcess server_;
    QProcess manager_;
    QString display_;
    xcb_connection_t* connection_ = nullptr;
    bool ready_ = false;
};

} // namespace vexlo::ui
