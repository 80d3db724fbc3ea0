// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

namespace vexlo::ui {

// The order in which the main window closes its dialogs, at exit and when the keyboard is
// removed: the About box, the profile manager, the key editor.
enum class DialogRank { About, ProfileManager, KeyEditor };

// The dialogs the main window closes at exit and on the keyboard's removal, and tells of a
// language change. A dialog joins once, with a rank, and leaves when it is destroyed. The
// window's thread only.
class OpenDialogs {
public:
    // Dialog: a QObject with CloseIfOpen() (closes it without applying when it is showing)
    // and OnLanguageChanged(int languageIndex) (sets its texts again).
    template <class Dialog> void Join(Dialog& dialog, DialogRank rank)
    {
        Add(
            &dialog, rank, [&dialog] { dialog.CloseIfOpen(); },
            [&dialog](int languageIndex) { dialog.OnLanguageChanged(languageIndex); });
    }

    // CloseIfOpen of every dialog, in rank order.
    void CloseAll();
    // OnLanguageChanged of every dialog, in rank order.
    void ForwardLanguage(int languageIndex);

private:
    struct Entry {
        QPointer<QObject> dialog;
        DialogRank rank;
        std::function<void()> closeIfOpen;
        std::function<void(int)> languageChanged;
    };
    void Add(QObject* dialog, DialogRank rank, std::function<void()> closeIfOpen,
        std::function<void(int)> languageChanged);
    // The entries of dialogs that still exist, in rank order.
    std::vector<Entry> Living();

    std::vector<Entry> entries_;
};

} // namespace vexlo::ui
