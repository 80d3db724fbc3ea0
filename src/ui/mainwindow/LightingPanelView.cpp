// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/mainwindow/LightingPanelView.h"

#include "session/ConfigSession.h"
#include "settings/TextKeys.h"
#include "ui/common/SessionSignals.h"
#include "ui/mainwindow/MainWidgets.h"
#include "ui/skin/CPngButton.h"
#include "ui/widgets/ColourButton.h"
#include "ui/widgets/ImageSlider.h"
#include "ui/widgets/PictureButton.h"

#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace vexlo::ui {

namespace {

namespace Id = lighting::LightingControlId;
namespace User = lighting::UserModeControlId;

// Captions of language section "LIGHT", by control id (every layout of the direction label).
struct LightLabel {
    // One control id may belong to several widgets; ApplyTexts gives each label among them the
    // same text.
    int controlId;
    std::string_view key;
};
// Several ids share one text, such as the labels of colour groups A and B, so a changed
// translation shows in both.
constexpr LightLabel kLightLabels[]
    = { { IDC_REPORT_LABEL, settings::lightkey::Usb }, { Id::PanelLabel, settings::lightkey::Deng },
          { Id::BrightnessLabel, settings::lightkey::Light }, { Id::DirectionLabel, settings::lightkey::FX },
          { Id::SpeedLabel, settings::lightkey::Speed }, { Id::ColourALabel, settings::lightkey::Color },
          { Id::ColourBLabel, settings::lightkey::Color }, { User::PaintLabel, settings::lightkey::Color },
          { User::BaseLabel, settings::lightkey::JColor }, { Id::ColourBToggleLabel, settings::lightkey::DC },
          { Id::ColourAToggleLabel, settings::lightkey::DC }, { User::ToolLabel, settings::lightkey::Tool } };

// The pictures of the switches while they are on.
constexpr const char* kMulticolourOnImage = "sjsdown.bmp";
// Compared with the view's picture name to tell which of the two tools is chosen, so it must match
// the name the session gives for a chosen paint tool.
constexpr const char* kPaintToolChosenImage = "user1down.bmp";

// A null pointer or a widget of another class is passed over, so callers need not check the type.
void ShowToggle(QWidget* picture, bool on)
{
    if (auto* button = qobject_cast<PictureButton*>(picture))
        button->SetToggle(on ? PictureButton::Toggle::On : PictureButton::Toggle::Off);
}

QColor ToQColor(session::Colour c)
{
    return QColor(lighting::RedOf(c), lighting::GreenOf(c), lighting::BlueOf(c));
}

// The components of a QColor lie in 0 to 255, so the casts lose nothing; its alpha is dropped.
session::Colour FromQColor(const QColor& c)
{
    return lighting::MakeColour(uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue()));
}

// Fills a list with items unless it shows them already, then selects index; no signals.
void ShowItems(QComboBox& list, const std::vector<std::string>& items, int index)
{
    // Without the blocker, clearing, filling and selecting would send the list's change signals
    // although the user chose nothing.
    const QSignalBlocker block(&list);
    QStringList wanted;
    for (const std::string& item : items)
        wanted << QString::fromStdString(item);
    QStringList shown;
    for (int i = 0; i < list.count(); ++i)
        shown << list.itemText(i);
    // A refresh that brings only a new index leaves the items in place and moves just the
    // selection. With items A, B, C shown and the same three wanted, only the last line has an
    // effect.
    if (shown != wanted) {
        list.clear();
        list.addItems(wanted);
    }
    // Needed after a refill too, since clearing loses the selection; -1 selects nothing.
    list.setCurrentIndex(index);
}

} // namespace

// Only listens to the session's signals. The widgets are connected in Bind, and both refreshes do
// nothing until SetSession has given a session.
LightingPanelView::LightingPanelView(MainWidgets& widgets, SessionSignals& changes, QObject* parent)
    : QObject(parent)
    , widgets_(widgets)
{
    connect(&changes, &SessionSignals::lightingChanged, this, &LightingPanelView::RefreshLighting);
    connect(&changes, &SessionSignals::userModesChanged, this, &LightingPanelView::RefreshUserModes);
}

// Gives the first widget with the id, or null when there is none or it is of another class. The
// direction controls exist once per layout, so ShowDirection walks ControlsOf instead of using
// this.
template <typename Widget> Widget* LightingPanelView::Find(int controlId) const
{
    const auto found = widgets_.ControlsOf(controlId);
    return found.empty() ? nullptr : qobject_cast<Widget*>(found.front().widget);
}

// With null the widgets keep what they show, and from then on their input leads nowhere.
void LightingPanelView::SetSession(session::ConfigSession* session)
{
    session_ = session;
    RefreshLighting();
    RefreshUserModes();
}

// Connects the widgets to the session. The handlers read session_ when they run, so this may come
// before SetSession, and a change of session needs no new connections. The widgets must exist by
// now, because one that is not found is skipped silently. A second call would connect everything
// twice and report each choice twice.
void LightingPanelView::Bind()
{
    if (auto* modes = Find<QComboBox>(Id::ModeList)) {
        modes->installEventFilter(this);
        // activated comes only from a choice by the user, so a selection set by a refresh is not
        // sent back to the session as a new one.
        connect(modes, &QComboBox::activated, this, [this](int index) {
            if (session_)
                session_->Lighting().OnModeSelected(index);
        });
    }
    // Both sliders share one handler; the id sent with the signal tells the session which one
    // moved.
    for (const int id : { Id::BrightnessSlider, Id::SpeedSlider })
        if (auto* slider = Find<ImageSlider>(id))
            connect(slider, &ImageSlider::sliderPosition, this, [this](uint32_t sliderId, int position) {
                if (session_)
                    session_->Lighting().OnSliderPosition(int(sliderId), position);
            });
    for (const int id : { Id::ColourAButton, Id::ColourBButton, User::PaintColour, User::BaseColour })
        if (auto* button = Find<ColourButton>(id))
            connect(button, &ColourButton::colourChosen, this, [this](int buttonId, const QColor& colour) {
                if (!session_)
                    return;
                // The two user-mode colours go to the user modes. Buttons A and B both set the one
                // lighting colour, which RefreshLighting then shows on both.
                if (buttonId == User::PaintColour)
                    session_->UserModes().OnPaintColourChosen(FromQColor(colour));
                else if (buttonId == User::BaseColour)
                    session_->UserModes().OnBaseColourChosen(FromQColor(colour));
                else
                    session_->Lighting().OnColourChosen(FromQColor(colour));
            });
    if (auto* userModes = Find<QComboBox>(User::ModeList)) {
        connect(userModes, &QComboBox::activated, this, [this](int index) {
            if (session_)
                session_->UserModes().OnUserModeSelected(index);
        });
        // lineEdit() is null unless the list is editable. editingFinished comes on Enter and also
        // when the field loses the focus, so the session may be handed a name that has not
        // changed.
        if (QLineEdit* edit = userModes->lineEdit())
            connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
                if (session_)
                    session_->UserModes().OnUserModeRenamed(edit->text().toStdString());
            });
    }
}

// Needs no session and may be called again with another language's lookup.
void LightingPanelView::ApplyTexts(const TextLookup& lightText)
{
    for (const LightLabel& t : kLightLabels)
        for (const MainWidgets::Found& found : widgets_.ControlsOf(t.controlId))
            if (auto* label = qobject_cast<QLabel*>(found.widget))
                label->setText(lightText(t.key));
}

// Returns true for each id of this panel, even when there is no session to act on it, so the
// caller does not offer the click elsewhere.
bool LightingPanelView::OnCommand(int id)
{
    for (std::size_t k = 0; k < kReportRateButtons.size(); ++k)
        if (id == kReportRateButtons[k]) {
            // The button's place in the array is the number the session gets: the third button
            // sends 2, the same number RefreshLighting compares when it marks the selected one.
            if (session_)
                session_->Lighting().OnReportRateButton(int(k));
            return true;
        }
    // Lets through only the ids the chain below can handle. The range test relies on the
    // four-colour ids following one another from ChoiceRed to ChoiceBlue. A new control needs an
    // entry both here and in the chain: with only the one here, it would end in the last else and
    // be taken for a colour choice.
    if (id != Id::PanelSwitch && id != Id::DirectionForward && id != Id::DirectionBackward
        && id != Id::ColourAToggle && id != Id::ColourBToggle && (id < Id::ChoiceRed || id > Id::ChoiceBlue)
        && id != User::PaintTool && id != User::MarkTool)
        return false;
    if (!session_)
        return true;
    if (id == Id::PanelSwitch)
        session_->OnLightingPanelSwitch();
    else if (id == Id::DirectionForward)
        session_->Lighting().OnDirectionClicked(lighting::kDirectionForward);
    else if (id == Id::DirectionBackward)
        session_->Lighting().OnDirectionClicked(lighting::kDirectionBackward);
    else if (id == Id::ColourAToggle || id == Id::ColourBToggle)
        session_->Lighting().OnMulticolourToggled();
    else if (id == User::PaintTool || id == User::MarkTool)
        session_->UserModes().OnToolChosen(id == User::PaintTool ? 0 : 1);
    else
        session_->Lighting().OnFourColourChosen(id - Id::ChoiceRed);
    return true;
}

// Affects the widgets with the group's ids in every layout, which is why the direction group has
// ShowDirection instead.
void LightingPanelView::SetGroupVisible(lighting::LightingControlGroup group, bool visible)
{
    for (const int id : lighting::ControlsOfGroup(group))
        widgets_.SetVisibleById(id, visible);
}

// Uses session_ without a check, so it may be called only once a session is known to be set, as
// RefreshLighting makes sure.
void LightingPanelView::ShowDirection(bool visible)
{
    // The controls of the mode's layout show, the other two layouts hide.
    const session::LightingView& v = session_->Lighting().View();
    for (const int id : lighting::ControlsOfGroup(lighting::kDirectionGroup))
        for (const MainWidgets::Found& found : widgets_.ControlsOf(id)) {
            // The same id occurs in several layouts, so the id alone does not decide: with visible
            // true, a widget whose layout differs from the view's is still hidden.
            const bool shown = visible && found.entry->directionLayout == v.directionLayoutSuffix;
            found.widget->setVisible(shown);
            // Only the widgets on show get a picture; those of the other layouts get theirs when a
            // later refresh shows them.
            if (shown && id == Id::DirectionForward)
                widgets_.SetPicture(found.widget, v.directionImage255);
            else if (shown && id == Id::DirectionBackward)
                widgets_.SetPicture(found.widget, v.directionImage0);
        }
}

// Sets the whole panel from the session's view, whatever it was that changed. The user-mode group
// is only shown or hidden here; its contents come from RefreshUserModes.
void LightingPanelView::RefreshLighting()
{
    if (!session_)
        return;
    const session::LightingView& v = session_->Lighting().View();
    const session::LightingControlsVisible& on = v.visible;
    // At most one button is selected; a value outside the array's places leaves all of them
    // unselected.
    for (std::size_t k = 0; k < kReportRateButtons.size(); ++k)
        if (CPngButton* b = widgets_.Button(kReportRateButtons[k]))
            b->SetSelected(v.reportRateButton == int(k));
    if (auto* panel = Find<QWidget>(Id::PanelSwitch)) {
        widgets_.SetPicture(panel, v.panelImage);
        ShowToggle(panel, on.modeList); // the mode list shows exactly while the panel is on
    }

    // Filled even while the panel is off, so the list is up to date when its group is shown.
    if (auto* modes = Find<QComboBox>(Id::ModeList))
        ShowItems(*modes, v.modeItems, v.modeSelection);
    SetGroupVisible(lighting::kModeListGroup, on.modeList);
    SetGroupVisible(lighting::kBrightnessGroup, on.brightness);
    SetGroupVisible(lighting::kSpeedGroup, on.speed);
    const QDir skins(widgets_.SkinFolder());
    if (auto* slider = Find<ImageSlider>(Id::BrightnessSlider)) {
        slider->SetPosition(v.brightnessPosition);
        // The view names the thumb's picture, so it is loaded from the skin folder at each refresh
        // along with the position.
        slider->SetThumbImage(QImage(skins.filePath(QString::fromStdString(v.brightnessThumb))));
    }
    if (auto* slider = Find<ImageSlider>(Id::SpeedSlider)) {
        slider->SetPosition(v.speedPosition);
        slider->SetThumbImage(QImage(skins.filePath(QString::fromStdString(v.speedThumb))));
    }
    ShowDirection(on.direction);

    SetGroupVisible(lighting::kColourGroupA, on.colourGroupA);
    SetGroupVisible(lighting::kColourGroupB, on.colourGroupB);
    // Groups A and B are two placings of the same setting, so both buttons take the one colour,
    // whichever group is visible.
    for (const int id : { Id::ColourAButton, Id::ColourBButton })
        if (auto* button = Find<ColourButton>(id))
            button->SetColour(ToQColor(v.colour));
    for (const int id : { Id::ColourAToggle, Id::ColourBToggle })
        if (auto* toggle = Find<QWidget>(id)) {
            widgets_.SetPicture(toggle, v.multicolourImage);
            // The state is read from the picture's name: the toggle counts as on only when the
            // view names exactly this file.
            ShowToggle(toggle, v.multicolourImage == kMulticolourOnImage);
        }

    const auto fourColour = lighting::ControlsOfGroup(lighting::kFourColourGroup);
    // Stops at the shorter of the two lists, so neither is read past its end; each choice is
    // paired with the picture at the same place.
    for (std::size_t i = 0; i < fourColour.size() && i < v.fourColourImages.size(); ++i) {
        widgets_.SetVisibleById(fourColour[i], on.fourColour);
        if (auto* choice = Find<QWidget>(fourColour[i]))
            widgets_.SetPicture(choice, v.fourColourImages[i]);
    }
    SetGroupVisible(lighting::kUserModeGroup, on.userMode);
}

// Runs on its own signal, apart from the lighting, and also while the user-mode group is hidden,
// so the group is current when RefreshLighting shows it.
void LightingPanelView::RefreshUserModes()
{
    if (!session_)
        return;
    const session::UserModeView& u = session_->UserModes().View();
    // A rename changes one of the item texts, so the list is refilled and the new name selected.
    if (auto* userModes = Find<QComboBox>(User::ModeList))
        ShowItems(*userModes, u.userModeNames, u.userModeIndex);
    if (auto* paint = Find<ColourButton>(User::PaintColour))
        paint->SetColour(ToQColor(u.paintColour));
    if (auto* base = Find<ColourButton>(User::BaseColour))
        base->SetColour(ToQColor(u.baseColour));
    // One comparison decides both toggles, so exactly one tool is shown as chosen: when the paint
    // tool's picture is not the chosen one, the mark tool is on.
    const bool paintTool = u.tool0Image == kPaintToolChosenImage;
    if (auto* tool = Find<QWidget>(User::PaintTool)) {
        widgets_.SetPicture(tool, u.tool0Image);
        ShowToggle(tool, paintTool);
    }
    if (auto* tool = Find<QWidget>(User::MarkTool)) {
        widgets_.SetPicture(tool, u.tool1Image);
        ShowToggle(tool, !paintTool);
    }
}

// Bind installs this on the lighting mode list alone; the user-mode list keeps its usual keys.
bool LightingPanelView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        // The arrow keys do not change the lighting mode while its list has the focus; Alt with
        // an arrow opens the list, where they choose as usual.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & Qt::AltModifier)
            return QObject::eventFilter(watched, event);
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
            // Returning true ends the event here, before the list could move its selection and
            // report a new mode.
            return true;
        // Other keys, such as Tab, Space or Enter, go on to the list as usual.
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vexlo::ui
