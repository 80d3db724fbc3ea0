// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>

namespace vexlo::session {

// One kind of state a session operation can change; a view refreshes only what it names.
enum class SessionChange : std::uint32_t {
    Lighting = 1u << 0, // LightingPanel::View: panel, modes, sliders, colours, direction, report rate
    UserModes = 1u << 1, // UserModes::View: the user-mode names, colours and tool
    KeyButtons = 1u << 2, // KeyButtons::Views: overlays, assignment face, tool tips, base marks
    Profiles = 1u << 3, // pressed profile button, profile menu and its button, profile manager rows
    ApplyState = 1u << 4, // pending changes, that is whether Apply is enabled
    Macros = 1u << 5, // the image's macro list
    KeyEditor = 1u << 6, // KeyEditor: open or closed, page, choices, dirty
    EditHistory = 1u << 7, // the undo history: the steps Undo and Redo would take
};

// A set of SessionChange values.
class ChangeSet {
public:
    constexpr ChangeSet() = default;
    constexpr ChangeSet(SessionChange change) // NOLINT: a single change is a set
        : bits_(std::uint32_t(change))
    {
    }

    constexpr bool Has(SessionChange change) const { return (bits_ & std::uint32_t(change)) != 0; }
    constexpr bool Empty() const { return bits_ == 0; }
    constexpr ChangeSet& operator|=(ChangeSet other)
    {
        bits_ |= other.bits_;
        return *this;
    }
    constexpr ChangeSet operator|(ChangeSet other) const { return ChangeSet(*this) |= other; }
    constexpr bool operator==(const ChangeSet&) const = default;

private:
    std::uint32_t bits_ = 0;
};

constexpr ChangeSet operator|(SessionChange a, SessionChange b)
{
    return ChangeSet(a) | ChangeSet(b);
}

// Learns what each public operation of the session changed: called once when the operation
// ends, on the thread that called the session, with the state already updated.
class SessionObserver {
public:
    virtual ~SessionObserver() = default;
    virtual void OnSessionChanged(ChangeSet changes) = 0;
};

} // namespace vexlo::session
