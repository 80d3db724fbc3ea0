// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/common/OpenDialogs.h"

#include <algorithm>

namespace vexlo::ui {

void OpenDialogs::Add(QObject* dialog, DialogRank rank, std::function<void()> closeIfOpen,
    std::function<void(int)> languageChanged)
{
    const auto at = std::upper_bound(entries_.begin(), entries_.end(), rank,
        [](DialogRank r, const Entry& entry) { return r < entry.rank; });
    entries_.insert(at, Entry { dialog, rank, std::move(closeIfOpen), std::move(languageChanged) });
}

std::vector<OpenDialogs::Entry> OpenDialogs::Living()
{
    std::erase_if(entries_, [](const Entry& entry) { return entry.dialog.isNull(); });
    return entries_;
}

void OpenDialogs::CloseAll()
{
    // A copy: closing one dialog may destroy another or let one join.
    for (const Entry& entry : Living())
        if (entry.dialog)
            entry.closeIfOpen();
}

void OpenDialogs::ForwardLanguage(int languageIndex)
{
    for (const Entry& entry : Living())
        if (entry.dialog)
            entry.languageChanged(languageIndex);
}

} // namespace vexlo::ui
