// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include <array>

namespace vexlo::ui {

// Every picture the program's windows load from the skin folder ("Skins/" of the program
// folder), besides the backgrounds and shapes that the skin files name themselves.
inline constexpr std::array kSkinPictureNames = {
    // Main window state pictures, arrows and the colour pair.
    "main_normal.jpg", "main_over.jpg", "main_down.jpg", "main_disable.jpg", "Arrow.jpg", "main_color0.jpg",
    "main_color1.jpg",
    // Key editor sets.
    "key_normal.jpg", "key_over.jpg", "key_down.jpg", "macro_normal.jpg", "macro_over.jpg", "macro_down.jpg",
    "macro_disable.jpg", "macro2_normal.jpg", "macro2_over.jpg", "macro2_down.jpg", "macro2_disable.jpg",
    "media_normal.jpg", "media_over.jpg", "media_down.jpg", "function_normal.jpg", "function_over.jpg",
    "function_down.jpg",
    // Profile manager set.
    "Profile_normal.jpg", "Profile_over.jpg", "Profile_down.jpg",
    // Lighting controls.
    "dengup.bmp", "dengdown.bmp", "sjsup.bmp", "sjsdown.bmp", "leftup.bmp", "leftdown.bmp", "rightup.bmp",
    "rightdown.bmp", "upup.bmp", "updown.bmp", "downup.bmp", "downdown.bmp", "kuosan.bmp", "kuosandown.bmp",
    "julong.bmp", "julongdown.bmp", "hong.bmp", "hongok.bmp", "huang.bmp", "huangok.bmp", "lv.bmp",
    "lvok.bmp", "lan.bmp", "lanok.bmp", "Color1.bmp", "Color2.bmp", "Color3.bmp", "Color4.bmp", "Color5.bmp",
    "Color6.bmp", "Color7.bmp", "Color8.bmp", "user1up.bmp", "user1down.bmp", "user2up.bmp", "user2down.bmp",
    // Slider thumbs and progress frames.
    "0.bmp", "1.bmp", "2.bmp", "3.bmp", "4.bmp", "5.bmp", "6.bmp", "7.bmp", "8.bmp", "9.bmp", "10.bmp",
    "11.bmp", "12.bmp", "13.bmp", "14.bmp", "15.bmp", "16.bmp", "17.bmp", "18.bmp", "19.bmp", "20.bmp",
    "21.bmp", "22.bmp", "23.bmp", "24.bmp", "25.bmp", "jdt1.bmp", "jdt2.bmp", "jdt3.bmp", "jdt4.bmp",
    "jdt5.bmp", "jdt6.bmp", "jdt7.bmp", "jdt8.bmp", "jdt9.bmp", "jdt10.bmp"
};

} // namespace vexlo::ui
