#include "keys/KeyName.h"

#include "keys/KeyTables.h"
#include "settings/TextFormat.h"
#include "settings/TextKeys.h"

namespace vexlo::keys {

namespace {

// Cuts a UTF-8 text to at most maxChars characters.
std::string CutToChars(std::string text, size_t maxChars)
{
    size_t chars = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue;
        if (chars == maxChars) {
            text.resize(i);
            break;
        }
        ++chars;
    }
    return text;
}

} // namespace

std::string KeyName(KeyCode code, const settings::Texts& texts, size_t capacity)
{
    if (capacity == 0)
        return {};
    std::string name;
    const std::string_view nameKey = NameKeyOf(code);
    if (!nameKey.empty())
        name = texts.GetText(nameKey);
    if (name.empty())
        name = settings::FormatWithInteger(texts.GetText(settings::textkey::UNKNOWN_KEY), code);
    return CutToChars(std::move(name), capacity - 1);
}

} // namespace vexlo::keys
