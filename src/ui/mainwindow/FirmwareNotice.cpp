// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/mainwindow/FirmwareNotice.h"

#include "session/FirmwareCheck.h"
#include "settings/TextFormat.h"
#include "settings/TextKeys.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace vexlo::ui {

namespace {

// "0x0108" -> "1.08": the version as the maker writes it.
QString FirmwareVersionText(uint16_t version)
{
    // The high byte prints in decimal, the low byte as two hexadecimal digits padded with zero:
    // 0x0110 gives "1.10", not "1.16".
    return QString("%1.%2").arg(version >> 8).arg(version & 0xFF, 2, 16, QChar('0'));
}

} // namespace

FirmwareNotice::FirmwareNotice(QWidget* parent)
    : QFrame(parent)
    , label_(new QLabel(this))
    , close_(new QToolButton(this))
{
    // The style sheet selects by this name, so the two must change together. The id selector also
    // keeps the rules off other frames.
    setObjectName("FirmwareNotice");
    setStyleSheet("#FirmwareNotice { background: #2a2114; border: 1px solid #8a6420; border-radius: 6px; }"
                  "#FirmwareNotice QLabel { color: #f2c46d; font-size: 8pt; background: transparent; }"
                  "#FirmwareNotice QToolButton { color: #f2c46d; border: none; background: transparent; }");
    label_->setWordWrap(true);
    label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    close_->setText(QStringLiteral("✕"));
    close_->setCursor(Qt::PointingHandCursor);
    // Closing only hides the notice; a later Check can show it again.
    connect(close_, &QToolButton::clicked, this, &QWidget::hide);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 2, 2, 2);
    layout->setSpacing(4);
    layout->addWidget(label_, 1);
    layout->addWidget(close_, 0, Qt::AlignTop);
    // An explicit hide is needed: Qt shows a child along with its parent unless the child was
    // hidden itself.
    hide();
}

void FirmwareNotice::Show(const QString& text)
{
    label_->setText(text);
    setToolTip(text);
    show();
    // Siblings created later are stacked above this frame; raising it keeps them from covering the
    // text.
    raise();
}

QString FirmwareNotice::text() const
{
    return label_->text();
}

void FirmwareNotice::Check(device::DeviceLink& link, session::SessionPrompts& prompts,
    const settings::FrameworkStore* store, const QString& helpFolder, const TextLookup& text)
{
    const std::filesystem::path folder = helpFolder.toStdString();
    session::FirmwareCheckSettings settings;
    settings.updaterFolder = folder;
    // The stored settings replace the whole struct, including the folder set just above, so the
    // folder is passed in again.
    if (store)
        settings = session::ReadFirmwareCheckSettings(*store, folder);
    // NoUpdater is the one result that shows the notice. Any other result also clears a notice
    // left by an earlier check. For a versionBound of 0x0108 the text names "1.08".
    if (session::CheckFirmwareVersion(link, prompts, settings) != session::FirmwareCheckResult::NoUpdater) {
        hide();
        return;
    }
    // The manual page tells where the updater is set up.
    Show(QString::fromStdString(
        settings::FormatWithString(text(settings::textkey::FIRMWARE_NO_UPDATER).toStdString(),
            FirmwareVersionText(settings.versionBound).toStdString())));
}

} // namespace vexlo::ui
