// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/common/TextLookup.h"

#include "settings/TextFormat.h"

namespace vexlo::ui {

// Fills the number into the format first and the string into that result, so a "%d" inside value
// is never taken for the number's place. Texts pass through UTF-8 std::string and back.
QString FormatText(const QString& format, long long number, const QString& value)
{
    const std::string withNumber = settings::FormatWithInteger(format.toStdString(), number);
    return QString::fromStdString(settings::FormatWithString(withNumber, value.toStdString()));
}

QString FormatText(const QString& format, const QString& value)
{
    return QString::fromStdString(settings::FormatWithString(format.toStdString(), value.toStdString()));
}

} // namespace vexlo::ui
