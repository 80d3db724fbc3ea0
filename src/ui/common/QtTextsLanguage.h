// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include <QObject>
#include <QTranslator>
#include <cstdint>

namespace vexlo::ui {

// Qt's own texts (the Yes, No, Cancel and Close of message boxes and button boxes, the
// context menus of text fields) in the language the window shows: Qt's translation of that
// language (qtbase_xx.qm from Qt's translations folder, package qt6-translations-l10n) is
// installed in the application, the one before removed. Without the file they stay English.
class QtTextsLanguage : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~QtTextsLanguage() override;

    // languageId: a Windows language id of the program's languages (0x0407, 0x0804, ...).
    // Returns whether Qt has texts for it (English always has).
    bool Follow(uint16_t languageId);

private:
    QTranslator translator_;
    bool installed_ = false;
};

} // namespace vexlo::ui
