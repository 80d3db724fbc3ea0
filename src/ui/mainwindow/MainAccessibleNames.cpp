// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/mainwindow/MainAccessibleNames.h"

#include "keys/KeyTables.h"
#include "lighting/ModeTable.h"
#include "lighting/ShownValues.h"
#include "settings/TextFormat.h"
#include "settings/TextKeys.h"
#include "settings/Texts.h"
#include "ui/mainwindow/MainControls.h"
#include "ui/mainwindow/MainWidgets.h"
#include "ui/skin/CPngButton.h"
#include "ui/widgets/AccessibleWidgets.h"
#include "ui/widgets/ImageSlider.h"

#include <QComboBox>
#include <array>
#include <string_view>

namespace vexlo::ui {
namespace {

namespace Id = lighting::LightingControlId;
namespace User = lighting::UserModeControlId;
namespace text = settings::textkey;
namespace light = settings::lightkey;

// Picks the lookup for a key of kNames: Text keys go through Texts::GetText, Light keys through
// Texts::GetLightText. A key filed under the wrong section is sent to the wrong lookup.
enum class Section { Text, Light };
// Pairs a control id with the key of its name. The key is a view, not a copy, so it must point at
// text with static storage, as a constexpr table demands.
struct NameOf {
    int controlId;
    Section section;
    std::string_view key;
};

// Controls may share a key: the link button and the first web button are both named by
// WEB_TIP_HOME, both colour toggles by DC. Ids made by adding follow the runs in MainControls.h,
// so IDC_NUMBER_R + 1 is 1209, the green box.
constexpr NameOf kNames[] = {
    { IDC_HELP, Section::Text, text::MAIN_HELP_PROMPT },
    { IDC_MINIMIZE, Section::Text, text::MAIN_MINIMIZE_PROMPT },
    { IDC_MENU, Section::Text, text::MAIN_MENU_PROMPT },
    { IDC_CLOSE, Section::Text, text::MAIN_CLOSE_PROMPT },
    { IDC_LINK, Section::Text, text::WEB_TIP_HOME },
    { IDC_WEB_FIRST, Section::Text, text::WEB_TIP_HOME },
    { IDC_WEB_FIRST + 1, Section::Text, text::WEB_TIP_COMMUNITY },
    { IDC_WEB_FIRST + 2, Section::Text, text::WEB_TIP_NEWS },
    { IDC_PROFILES, Section::Text, text::PROFILE_MANAGER_TITLE },
    { IDC_FLIP1, Section::Text, text::ACCESSIBLE_FLIP },
    { IDC_FLIP2, Section::Text, text::ACCESSIBLE_FLIP },
    { IDC_NUMBER_R, Section::Text, text::ACCESSIBLE_COLOUR_RED },
    { IDC_NUMBER_R + 1, Section::Text, text::ACCESSIBLE_COLOUR_GREEN },
    { IDC_NUMBER_R + 2, Section::Text, text::ACCESSIBLE_COLOUR_BLUE },
    { Id::PanelSwitch, Section::Light, light::Deng },
    { Id::ModeList, Section::Text, text::ACCESSIBLE_MODE_LIST },
    { Id::DirectionForward, Section::Text, text::ACCESSIBLE_DIRECTION_FORWARD },
    { Id::DirectionBackward, Section::Text, text::ACCESSIBLE_DIRECTION_BACKWARD },
    { Id::ColourAButton, Section::Light, light::Color },
    { Id::ColourBButton, Section::Light, light::Color },
    { Id::ColourAToggle, Section::Light, light::DC },
    { Id::ColourBToggle, Section::Light, light::DC },
    { Id::ChoiceRed, Section::Text, text::ACCESSIBLE_COLOUR_RED },
    { Id::ChoiceYellow, Section::Text, text::ACCESSIBLE_COLOUR_YELLOW },
    { Id::ChoiceGreen, Section::Text, text::ACCESSIBLE_COLOUR_GREEN },
    { Id::ChoiceBlue, Section::Text, text::ACCESSIBLE_COLOUR_BLUE },
    { User::ModeList, Section::Text, text::ACCESSIBLE_USER_MODE_LIST },
    { User::PaintColour, Section::Light, light::Color },
    { User::BaseColour, Section::Light, light::JColor },
    { User::PaintTool, Section::Text, text::ACCESSIBLE_TOOL_PAINT },
    { User::MarkTool, Section::Text, text::ACCESSIBLE_TOOL_MARK },
};

// Sliders stand apart from kNames because they take a label and a format instead of one finished
// name. The label is a light key.
struct SliderOf {
    int controlId;
    std::string_view label;
};
// The report-rate loop uses one index for both arrays, so a button added without its rate has to
// stop the build instead of reading past the end.
static_assert(lighting::kReportRatesHz.size() == kReportRateButtons.size());

constexpr SliderOf kSliders[] = { { Id::BrightnessSlider, light::Light }, { Id::SpeedSlider, light::Speed } };

} // namespace

void NameMainControls(MainWidgets& widgets, const settings::Texts& texts, int index)
{
    for (const NameOf& name : kNames) {
        const QString shown
            = QString::fromStdString(name.section == Section::Text ? texts.GetText(name.key, index)
                                                                   : texts.GetLightText(name.key, index));
        // One id can stand for several widgets, as the direction pictures do with their three
        // layouts, so each widget found gets the name. An id without a widget is passed over.
        for (const MainWidgets::Found& found : widgets.ControlsOf(name.controlId))
            SetAccessibleCaption(*found.widget, shown);
        // Image buttons are reached through a lookup of their own; null means there is none to
        // name under this id.
        if (CPngButton* button = widgets.Button(name.controlId))
            button->setAccessibleName(shown);
    }
    const QString sliderFormat = QString::fromStdString(texts.GetText(text::ACCESSIBLE_SLIDER, index));
    // The cast gives null for a widget that is no ImageSlider, and that widget is skipped.
    for (const SliderOf& slider : kSliders)
        for (const MainWidgets::Found& found : widgets.ControlsOf(slider.controlId))
            if (auto* control = qobject_cast<ImageSlider*>(found.widget))
                control->SetAccessibleLabel(
                    QString::fromStdString(texts.GetLightText(slider.label, index)), sliderFormat);
    const std::string rateFormat = texts.GetText(text::ACCESSIBLE_REPORT_RATE, index);
    const std::string rateLabel = texts.GetLightText(light::Usb, index);
    // The rate goes into the format first and the label second, so the label's own text never
    // passes through the integer step.
    for (std::size_t k = 0; k < kReportRateButtons.size(); ++k)
        if (CPngButton* button = widgets.Button(kReportRateButtons[k]))
            button->setAccessibleName(QString::fromStdString(settings::FormatWithString(
                settings::FormatWithInteger(rateFormat, lighting::kReportRatesHz[k]), rateLabel)));
    if (CPngButton* fn = widgets.Button(keys::kFnControlId))
        fn->setAccessibleName("Fn");
    // The ids run on from IDC_D1: d = 5 gives 1021, named D6. Like Fn, these legends do not depend
    // on the language index.
    for (int d = 0; d < kDKeyCount; ++d)
        if (CPngButton* key = widgets.Button(IDC_D1 + d))
            key->setAccessibleName(QString("D%1").arg(d + 1));
}

} // namespace vexlo::ui
