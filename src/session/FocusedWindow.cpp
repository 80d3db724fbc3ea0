// SPDX-License-Identifier: GPL-3.0-or-later

#include "session/FocusedWindow.h"

#include <algorithm>
#include <utility>

namespace vexlo::session {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD"; // U+FFFD

struct Sequence {
    std::size_t bytes = 1; // taken from the text
    bool valid = false;
};

// The UTF-8 sequence at the start of `text` (not empty): its length when it is a valid
// character (no overlong forms, surrogates or values above U+10FFFF), else the bytes of the
// longest start of a valid sequence, replaced as one.
Sequence NextSequence(std::string_view text)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return { 1, true };
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : low;
        high = lead == 0xED ? 0x9F : high;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : low;
        high = lead == 0xF4 ? 0x8F : high;
    } else {
        return { 1, false };
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= text.size() || byte(i) < low || byte(i) > high)
            return { i, false };
        low = 0x80;
        high = 0xBF;
    }
    return { length, true };
}

} // namespace

std::string BoundFocusText(std::string_view text, std::size_t maxBytes)
{
    std::string bounded;
    bounded.reserve(std::min(text.size(), maxBytes));
    std::size_t at = 0;
    while (at < text.size()) {
        const Sequence sequence = NextSequence(text.substr(at));
        const std::string_view piece = sequence.valid ? text.substr(at, sequence.bytes) : kReplacement;
        if (bounded.size() + piece.size() > maxBytes)
            break;
        bounded += piece;
        at += sequence.bytes;
    }
    return bounded;
}

FocusedWindow BoundFocusedWindow(FocusedWindow window)
{
    for (std::string* text : { &window.appId, &window.instance, &window.executable, &window.title })
        *text = BoundFocusText(*text);
    return window;
}

} // namespace vexlo::session
