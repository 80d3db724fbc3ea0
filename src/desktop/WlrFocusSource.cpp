// SPDX-License-Identifier: GPL-3.0-or-later

#include "desktop/WlrFocusSource.h"

#include "desktop/WaylandConnection.h"
#include "session/FocusedWindow.h"

#include <algorithm>
#include <string>
#include <wayland-client.h>
#include <wlr-foreign-toplevel-management-unstable-v1-client.h>

namespace vexlo::desktop {

namespace {
// Version 2 adds only the fullscreen requests, which are not needed here.
constexpr std::uint32_t kManagerVersion = 1;
} // namespace

// One toplevel as told so far: the fields arrive one event at a time and count from "done" on.
struct WlrFocusSource::Toplevel {
    WlrFocusSource* owner = nullptr;
    zwlr_foreign_toplevel_handle_v1* handle = nullptr;
    std::string appId;
    std::string title;
    bool activated = false;

    session::FocusedWindow Window() const
    {
        session::FocusedWindow window;
        window.appId = appId;
        window.title = title;
        return session::BoundFocusedWindow(std::move(window));
    }

    static void OnTitle(void* data, zwlr_foreign_toplevel_handle_v1*, const char* title)
    {
        static_cast<Toplevel*>(data)->title = session::BoundFocusText(title ? title : "");
    }
    static void OnAppId(void* data, zwlr_foreign_toplevel_handle_v1*, const char* appId)
    {
        static_cast<Toplevel*>(data)->appId = session::BoundFocusText(appId ? appId : "");
    }
    static void OnOutputEnter(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) { }
    static void OnOutputLeave(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) { }
    static void OnState(void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* states)
    {
        bool activated = false;
        const auto* state = static_cast<const std::uint32_t*>(states->data);
        for (std::size_t i = 0; i < states->size / sizeof *state; ++i)
            activated = activated || state[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED;
        static_cast<Toplevel*>(data)->activated = activated;
    }
    static void OnDone(void* data, zwlr_foreign_toplevel_handle_v1*)
    {
        auto* self = static_cast<Toplevel*>(data);
        self->owner->OnDone(*self);
    }
    static void OnClosed(void* data, zwlr_foreign_toplevel_handle_v1*)
    {
        auto* self = static_cast<Toplevel*>(data);
        self->owner->OnClosed(*self);
    }
};

WlrFocusSource::WlrFocusSource(WaylandConnection& connection, QObject* parent)
    : QObject(parent)
    , connection_(connection)
{
    manager_ = static_cast<zwlr_foreign_toplevel_manager_v1*>(
        connection_.Bind(zwlr_foreign_toplevel_manager_v1_interface, kManagerVersion));
    if (!manager_)
        return;
    static const zwlr_foreign_toplevel_manager_v1_listener listener
        = { &WlrFocusSource::OnToplevel, &WlrFocusSource::OnFinished };
    zwlr_foreign_toplevel_manager_v1_add_listener(manager_, &listener, this);
    // The toplevels open now, with their states, so Current() is right from the start.
    connection_.Roundtrip();
}

WlrFocusSource::~WlrFocusSource()
{
    for (const auto& toplevel : toplevels_)
        zwlr_foreign_toplevel_handle_v1_destroy(toplevel->handle);
    if (manager_)
        zwlr_foreign_toplevel_manager_v1_destroy(manager_);
    connection_.Flush();
}

std::optional<session::FocusedWindow> WlrFocusSource::Current() const
{
    for (const auto& toplevel : toplevels_)
        if (toplevel->activated)
            return toplevel->Window();
    return std::nullopt;
}

void WlrFocusSource::OnToplevel(
    void* data, zwlr_foreign_toplevel_manager_v1*, zwlr_foreign_toplevel_handle_v1* handle)
{
    static const zwlr_foreign_toplevel_handle_v1_listener listener = {
        &Toplevel::OnTitle,
        &Toplevel::OnAppId,
        &Toplevel::OnOutputEnter,
        &Toplevel::OnOutputLeave,
        &Toplevel::OnState,
        &Toplevel::OnDone,
        &Toplevel::OnClosed,
    };
    auto* self = static_cast<WlrFocusSource*>(data);
    auto toplevel = std::make_unique<Toplevel>();
    toplevel->owner = self;
    toplevel->handle = handle;
    zwlr_foreign_toplevel_handle_v1_add_listener(handle, &listener, toplevel.get());
    self->toplevels_.push_back(std::move(toplevel));
}

void WlrFocusSource::OnFinished(void* data, zwlr_foreign_toplevel_manager_v1* manager)
{
    auto* self = static_cast<WlrFocusSource*>(data);
    zwlr_foreign_toplevel_manager_v1_destroy(manager);
    self->manager_ = nullptr;
}

void WlrFocusSource::OnDone(Toplevel& toplevel)
{
    if (!toplevel.activated)
        return;
    const session::FocusedWindow window = toplevel.Window();
    if (lastReported_ == window)
        return;
    lastReported_ = window;
    emit focusChanged(window);
}

void WlrFocusSource::OnClosed(Toplevel& toplevel)
{
    zwlr_foreign_toplevel_handle_v1_destroy(toplevel.handle);
    std::erase_if(toplevels_, [&toplevel](const auto& t) { return t.get() == &toplevel; });
}

} // namespace vexlo::desktop
