// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include <cstdint>

#include "settings/InstanceSocket.h"

// Message numbers and tags exchanged between the program's parts and between instances.
// A tag is four ASCII letters read as a big-endian number; a handler ignores its message
// when the tag differs.
namespace vexlo::ui {

inline constexpr uint32_t WM_SHOW_MAIN = 0x5350;
inline constexpr uint32_t WM_EXIT_APP = 0x4D4B;
inline constexpr uint32_t WM_INIT_DONE = 0x4D4E;
inline constexpr uint32_t WM_PROFILE_SYNC = 0x5452;
inline constexpr uint32_t WM_KEYBOARD_REMOVED = 0x4753;
inline constexpr uint32_t WM_LANGUAGE_CHANGED = 0x5041;
inline constexpr uint32_t WM_SLIDER_POSITION = 0x28D1;

inline constexpr uint32_t kTagOpen = 0x4F50454E;
// The exit tag is the letters in the other order ("LLIK"); instances of every version send
// this value.
inline constexpr uint32_t kTagKill = 0x4C4C494B;
inline constexpr uint32_t kTagInit = 0x494E4954;
inline constexpr uint32_t kTagProf = 0x50524F46;
inline constexpr uint32_t kTagLang = 0x4C414E47;
inline constexpr uint32_t kMainWindowTag = 0x4D41494E;

// Commands of the tray menu, the system menu and the window's own controls.
inline constexpr int ID_TRAY_OPEN = 32771;
inline constexpr int ID_TRAY_ABOUT = 32773;
inline constexpr int ID_TRAY_EXIT = 32774;
inline constexpr int IDM_ABOUTBOX = 16;

// The single-instance name.
inline constexpr const char* kInstanceMutexName = settings::kInstanceName;

} // namespace vexlo::ui
