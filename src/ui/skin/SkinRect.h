#pragma once
#include <QRect>
#include <string_view>

namespace vexlo::settings {
class IniFile;
}

namespace vexlo::ui {

// A placement value of a skin file: x, y, w, h in client pixels.
struct SkinRect {
    int x = 1;
    int y = 1;
    int w = 1;
    int h = 1;
    QRect ToQRect() const { return QRect(x, y, w, h); }
    // The (1, 1) of a missing key: image buttons placed there are disabled.
    bool AtMissingPlace() const { return x == 1 && y == 1; }
};

// Reads "%d,%d,%d,%d" from section/key (260-character buffer). Parsing stops at the first
// character that does not fit, so "20,30,100,24,x7" gives 20,30,100,24; numbers the value
// lacks keep 1. A missing key or file gives 1,1,1,1.
SkinRect ReadSkinRect(const settings::IniFile& skin, std::string_view section, std::string_view key);

} // namespace vexlo::ui
