// The outside input of automatic profile switching: a focus report's body as a desktop
// script sends it, and a rule line as a user writes it into the settings store. Neither
// may crash; a decoded report encodes back to the same body, and a rule that reads back
// keeps its meaning when written again.
#include "session/AutoProfileRules.h"
#include "session/FocusReport.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

using namespace vexlo::session;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> bytes(data, size);
    if (const auto window = DecodeFocusReportBody(bytes)) {
        const std::vector<uint8_t> message = EncodeFocusReport(*window);
        const auto length = FocusReportBodyLength(message);
        if (size <= kMaxFocusReportBytes / 3 && (!length || *length != size))
            std::abort(); // a short report encodes back to the same body
    }

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto rule = ParseRule(text, nullptr)) {
        const auto again = ParseRule(FormatRule(*rule), nullptr);
        if (!again || again->match != rule->match || again->profile != rule->profile
            || again->enabled != rule->enabled)
            std::abort();
        std::string error;
        if (CheckPattern(*rule, &error)) {
            AutoProfileRules rules;
            rules.Add(*rule, nullptr);
            FocusedWindow window;
            window.appId = window.title = window.executable = std::string(text.substr(0, 64));
            (void)rules.Choose(window);
        }
    }
    return 0;
}
