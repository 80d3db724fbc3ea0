/*
 * Turns one skin setting of the form "x,y,w,h" into a SkinRect. ReadSkinRect and TakeInt share one
 * position in the string, which moves on only past a number or comma that was accepted. Reading
 * ends at the first piece that does not parse, and the fields read before it keep their values.
 */
#include "ui/skin/SkinRect.h"

#include "settings/IniFile.h"

#include <cctype>
#include <string>

namespace vexlo::ui {
namespace {

// One decimal integer with optional sign at `pos`; false when none starts there.
bool TakeInt(const std::string& s, size_t& pos, int& out) {
    size_t i = pos;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        negative = s[i++] == '-';
    const size_t digits = i;
    long long v = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
        // Further digits are skipped but not counted, so v stays below 1000000000 and fits an int:
        // "12345678901" gives 123456789.
        if (v < 100000000)
            v = v * 10 + (s[i] - '0');
        ++i;
    }
    if (i == digits)
        return false;
    out = static_cast<int>(negative ? -v : v);
    pos = i;
    return true;
}

} // namespace

SkinRect ReadSkinRect(const settings::IniFile& skin, std::string_view section, std::string_view key) {
    const std::string value = skin.GetString(section, key, "1,1,1,1,x", 260);
    SkinRect r;
    int* fields[] = {&r.x, &r.y, &r.w, &r.h};
    size_t pos = 0;
    for (size_t i = 0; i < 4; ++i) {
        if (i > 0) {
            if (pos >= value.size() || value[pos] != ',')
                break;
            ++pos;
        }
        if (!TakeInt(value, pos, *fields[i]))
            break;
    }
    return r;
}

} // namespace vexlo::ui
