// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include <QString>
#include <functional>
#include <string_view>

namespace vexlo::ui {

// A language text by its key, in the language the window shows now.
using TextLookup = std::function<QString(std::string_view key)>;

// A language text with its arguments: the first %d gets `number` and the first %s gets
// `value` (settings::FormatWithInteger / FormatWithString), so a translation may put them in
// either order; a text without a conversion leaves that argument out.
QString FormatText(const QString& format, long long number, const QString& value);
QString FormatText(const QString& format, const QString& value);

} // namespace vexlo::ui
