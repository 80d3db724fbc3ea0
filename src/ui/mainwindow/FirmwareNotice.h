// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include "ui/common/TextLookup.h"

#include <QFrame>

class QLabel;
class QToolButton;

namespace vexlo::device {
class DeviceLink;
}
namespace vexlo::session {
class SessionPrompts;
}
namespace vexlo::settings {
class FrameworkStore;
}

namespace vexlo::ui {

// A notice inside the main window, without a modal box: a warning text and a button that
// hides it. Hidden until shown; the whole text is also its tool tip.
class FirmwareNotice : public QFrame {
    Q_OBJECT
public:
    explicit FirmwareNotice(QWidget* parent);

    void Show(const QString& text);
    // Checks the attached keyboard's firmware (session::CheckFirmwareVersion with the stored
    // settings, or the updater in helpFolder when store is null), asking through prompts. Where
    // an update is due but no updater is set up, shows so instead of a box; else hides.
    void Check(device::DeviceLink& link, session::SessionPrompts& prompts,
        const settings::FrameworkStore* store, const QString& helpFolder, const TextLookup& text);
    QString text() const;

private:
    QLabel* label_;
    QToolButton* close_;
};

} // namespace vexlo::ui
