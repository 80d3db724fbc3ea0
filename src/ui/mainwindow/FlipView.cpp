// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/mainwindow/FlipView.h"

#include "settings/SettingsStore.h"
#include "ui/mainwindow/MainWidgets.h"
#include "ui/skin/CPngButton.h"
#include "ui/skin/SkinReaders.h"
#include "ui/widgets/KeyboardFocus.h"

#include <QWidget>

namespace vexlo::ui {

namespace {

constexpr const char* kFlipValue = "Flip";
constexpr int kFirstRowFirst = 1010; // the keys of the top row the flip turns off
constexpr int kFirstRowLast = 1013;

} // namespace

// The skin and the widgets are kept by reference and must outlive the view, because PlaceArrows
// reads both whenever it runs.
FlipView::FlipView(QWidget& window, const settings::IniFile& skin, MainWidgets& widgets,
    const settings::FrameworkStore* store)
    : QObject(&window)
    , window_(window)
    , skin_(skin)
    , widgets_(widgets)
    , store_(store)
{
}

// Run this once the flip buttons are registered in widgets_, as a missing one is skipped and gets
// no callback. It loads the setting and places the arrows, but the enabled state of the keys
// changes only in ShowSetting.
void FlipView::Build(const std::array<QImage, kMainPictureCount>& pictures, const QImage& arrowPicture)
{
    pictures_ = pictures;
    if (store_)
        setting_ = store_->GetProfileInt(settings::kProfilesSection, kFlipValue, 0) ? 1 : 0;
    for (const ArrowSpec& arrow : kFlipArrows) {
        auto* button = new CPngButton(&window_, arrow.controlId);
        button->setObjectName(arrow.key);
        SetDecorative(*button); // drawn over the flip buttons
        PlaceSkinButtonOffset(*button, skin_, "BUTTONINFO", arrow.key, "BUTTONINFO2",
            setting_ ? arrow.upOffsetKey : arrow.downOffsetKey, arrowPicture);
        button->setEnabled(false);
        // Registered under its control id, which is how PlaceArrows finds the arrow again.
        widgets_.AddButton(arrow.controlId, button);
    }
    // The flip buttons place the arrows again whenever they paint in their normal look.
    for (int id : { IDC_FLIP1, IDC_FLIP2 })
        if (CPngButton* flip = widgets_.Button(id))
            flip->SetDrawCallback([this](CPngButton&, bool normalDrawn) {
                if (normalDrawn)
                    PlaceArrows();
            });
}

bool FlipView::OnCommand(int controlId)
{
    // Both flip buttons toggle the same setting, so pressing either one twice returns to the
    // start. False tells the caller that the command belongs to something else.
    if (controlId != IDC_FLIP1 && controlId != IDC_FLIP2)
        return false;
    setting_ = setting_ ? 0 : 1;
    // Without a store the setting lasts only as long as this object.
    if (store_)
        store_->WriteProfileInt(settings::kProfilesSection, kFlipValue, setting_);
    ShowSetting();
    return true;
}

void FlipView::PlaceArrows()
{
    for (const ArrowSpec& arrow : kFlipArrows)
        if (CPngButton* button = widgets_.Button(arrow.controlId)) {
            const settings::ButtonPlacement p = settings::ReadButtonOffsetPlacement(skin_, "BUTTONINFO",
                arrow.key, "BUTTONINFO2", setting_ ? arrow.upOffsetKey : arrow.downOffsetKey);
            // One is added to each coordinate of the cut: (12, 30) becomes the offset (13, 31).
            const QPoint offset(p.cut.x + 1, p.cut.y + 1);
            // This runs from the paint callback of the flip buttons, so an arrow that already has
            // the right offset is left alone.
            if (button->imageOffset() != offset)
                button->SetImageOffset(offset.x(), offset.y());
        }
}

void FlipView::ShowSetting()
{
    // Setting 0 enables ids 1010 to 1013 and disables the D keys; setting 1 does the reverse, so
    // the two groups are not enabled together.
    for (int id = kFirstRowFirst; id <= kFirstRowLast; ++id)
        if (CPngButton* b = widgets_.Button(id))
            b->setEnabled(setting_ == 0);
    for (int id = IDC_D1; id < IDC_D1 + kDKeyCount; ++id)
        if (CPngButton* b = widgets_.Button(id))
            b->setEnabled(setting_ == 1);
    if (CPngButton* flip0 = widgets_.Button(IDC_FLIP0)) {
        // The same picture goes in for all five states, so the look of this button depends on the
        // setting alone.
        const QImage& p = pictures_[setting_ ? kPicOver : kPicNormal];
        flip0->SetStateImages(p, p, p, p, p);
    }
    // The arrows are not moved here. They follow when the repaint draws a flip button in its
    // normal look and its callback calls PlaceArrows.
    window_.update();
}

} // namespace vexlo::ui
