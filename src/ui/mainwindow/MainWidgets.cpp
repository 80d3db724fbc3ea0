// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/mainwindow/MainWidgets.h"

#include "keys/KeyTables.h"
#include "settings/TextKeys.h"
#include "ui/skin/CPngButton.h"
#include "ui/skin/SkinReaders.h"
#include "ui/skin/StatePicture.h"
#include "ui/widgets/ColourButton.h"
#include "ui/widgets/FittedText.h"
#include "ui/widgets/ImageSlider.h"
#include "ui/widgets/KeyboardFocus.h"
#include "ui/widgets/PictureButton.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace vexlo::ui {

namespace {

// Builds the main window's controls from the MainControls() table, places each by its skin entry
// and files it for lookup by control id or skin key. BuildButtons makes the image buttons and
// BuildControls everything else: make the widget, place it, then set its visibility.
// SetUpWindowButtons and ApplyTexts work on the finished buttons and pass over ids that were not
// built. Clicks of the buttons and pictures made here leave through one signal,
// clicked(controlId).
constexpr int kMaxNumber = 255;

struct TextOf {
    int controlId;
    std::string_view key;
};
using namespace settings::textkey;
// The profile buttons use consecutive ids, 1135 to 1137, and IDC_DEFAULT follows at 1138, so the
// run has no room for a fourth profile.
constexpr TextOf kButtonTexts[] = { { IDC_PROFILE1, PROFILE_1 }, { IDC_PROFILE1 + 1, PROFILE_2 },
    { IDC_PROFILE1 + 2, PROFILE_3 }, { IDC_MACRO, PROFILE_MACRO }, { IDC_DEFAULT, PROFILE_DEFAULT },
    { IDC_OK, PROFILE_OK }, { IDC_CANCEL, PROFILE_CANCLE }, { IDC_APPLY, PROFILE_APPLY } };
constexpr TextOf kToolTips[] = { { IDC_MINIMIZE, MAIN_MINIMIZE_PROMPT }, { IDC_MENU, MAIN_MENU_PROMPT },
    { IDC_CLOSE, MAIN_CLOSE_PROMPT }, { IDC_HELP, MAIN_HELP_PROMPT } };
// G1-G5 are the macro keys this window edits; G6 (index 5) to G9 are disabled.
constexpr int kFirstDisabledMacroKey = 5;

// Dynamic property that carries a picture's control id to eventFilter; a widget without it gives
// an invalid QVariant there and its press passes through.
constexpr const char* kControlIdProperty = "controlId";

QLineEdit* MakeNumberBox(QWidget& parent)
{
    // Digits only; a value above 255 is rewritten as 255, a text without a number is left
    // alone. Nothing else reads these boxes.
    auto* edit = new QLineEdit(&parent);
    edit->setAlignment(Qt::AlignCenter);
    // The validator filters only what the user enters. Text set by code bypasses it, so the
    // handler below has to cope with texts that are not digits.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit](const QString& text) {
        // The leading zeros stay outside the capture, which still needs one digit: "0001" captures
        // "1" and "000" captures "0".
        static const QRegularExpression digits("^0*([0-9]+)$");
        // By value, not by length: "0001" is 1 and stays as typed.
        const QRegularExpressionMatch number = digits.match(text);
        const QString significant = number.captured(1);
        // The length is tested first because toInt() gives 0 when a number overflows, so a very
        // long one would pass as small. "300" has three digits and fails the second test instead.
        // The setText(255) below fires textChanged again, and that second call changes nothing.
        if (number.hasMatch() && (significant.size() > 3 || significant.toInt() > kMaxNumber))
            edit->setText(QString::number(kMaxNumber));
    });
    return edit;
}

} // namespace

// One colour per look, in the order of MainButtonSpec's looks. Red is the low byte: 0x0082FF is
// red 255, green 130, blue 0. The array is built at the first call and lives until exit, so the
// reference may be kept.
const std::array<QColor, 5>& MainWidgets::ButtonTextColours()
{
    // Platform values 0x00BBGGRR.
    static const std::array<QColor, 5> colours = { ColourFromBgr(0xFFFFFF), ColourFromBgr(0x0082FF),
        ColourFromBgr(0x049BFF), ColourFromBgr(0x7F7F7F), ColourFromBgr(0xFFFFFF) };
    return colours;
}

// Being a child of the window, this object is deleted with it. The skin file is held by reference
// and read while the controls are placed, so it must outlive both build calls.
MainWidgets::MainWidgets(QWidget& window, const settings::IniFile& skin, QString skinFolder)
    : QObject(&window)
    , window_(window)
    , skin_(skin)
    , skinFolder_(std::move(skinFolder))
{
}

// Call once: a second call would replace the entries in buttons_ while the first set of widgets
// stayed in the window. Each of the five looks is an index into the four pictures, so at least two
// looks share one.
void MainWidgets::BuildButtons(const std::array<QImage, kMainPictureCount>& pictures)
{
    for (const MainControl& entry : MainControls()) {
        if (entry.kind != ControlKind::ImageButton)
            continue;
        auto* button = new CPngButton(&window_, entry.controlId);
        button->setObjectName(QString::fromStdString(entry.skinKey));
        const auto& l = entry.looks;
        PlaceSkinButton(*button, skin_, "BUTTONINFO", entry.skinKey,
            { pictures[l[0]], pictures[l[1]], pictures[l[2]], pictures[l[3]], pictures[l[4]] });
        if (entry.textButton)
            button->SetText(true, kButtonTextSize, kButtonFace, ButtonTextColours(), Qt::AlignCenter);
        connect(button, &QAbstractButton::clicked, this, [this, id = entry.controlId] { emit clicked(id); });
        buttons_.insert(entry.controlId, button);
    }
}

// Call once, like BuildButtons. Siblings made later are stacked above earlier ones, so the order
// of the table and of the build calls decides what covers what.
void MainWidgets::BuildControls(const std::array<QImage, kMainPictureCount>& pictures)
{
    for (const MainControl& entry : MainControls()) {
        if (entry.kind == ControlKind::ImageButton)
            continue;
        QWidget* w = MakeControl(entry, pictures);
        const QString name = QString::fromStdString(entry.skinKey);
        w->setObjectName(name);
        Place(entry, *w);
        w->setVisible(entry.shownAtStart);
        // The filter takes the left press before the picture's own handler sees it, and
        // eventFilter reads the id from this property.
        if (entry.kind == ControlKind::Picture) {
            w->setProperty(kControlIdProperty, entry.controlId);
            w->installEventFilter(this);
        }
        controls_.insert(name, w);
        // Controls with id 0 can be found by skin key only. Several entries may share another id,
        // hence a list. Found points into the table, so the table's entries must stay where they
        // are while this object is used.
        if (entry.controlId != 0)
            byId_[entry.controlId].push_back({ &entry, w });
    }
}

// Returns a new child of the window without a position; BuildControls places, names and registers
// it.
QWidget* MainWidgets::MakeControl(
    const MainControl& entry, const std::array<QImage, kMainPictureCount>& pictures)
{
    const QDir skins(skinFolder_);
    switch (entry.kind) {
    case ControlKind::WebButton: {
        auto* button = new CPngButton(&window_, entry.controlId);
        const auto& l = entry.looks;
        button->SetStateImages(
            pictures[l[0]], pictures[l[1]], pictures[l[2]], pictures[l[3]], pictures[l[4]]);
        connect(button, &QAbstractButton::clicked, this, [this, id = entry.controlId] { emit clicked(id); });
        // A web button is registered here by id and in BuildControls by skin key, so both Button()
        // and Control() find it.
        buttons_.insert(entry.controlId, button);
        return button;
    }
    case ControlKind::Slider: {
        auto* slider = new ImageSlider(&window_, entry.controlId);
        slider->SetThumbImage(QImage(skins.filePath(entry.picture)));
        return slider;
    }
    case ControlKind::ModeList:
    case ControlKind::NameList: {
        auto* combo = new QComboBox(&window_);
        combo->setEditable(entry.kind == ControlKind::NameList);
        return combo;
    }
    case ControlKind::ColourButton:
        return new ColourButton(&window_, entry.controlId);
    case ControlKind::NumberBox:
        return MakeNumberBox(window_);
    case ControlKind::Picture: {
        auto* picture = new PictureButton(&window_);
        if (entry.picture)
            picture->setPixmap(QPixmap(skins.filePath(entry.picture)));
        connect(picture, &PictureButton::activated, this, [this, id = entry.controlId] { emit clicked(id); });
        return picture;
    }
    // Both leave the switch for the label code below. BuildControls skips ImageButton before
    // calling, so only labels arrive here.
    case ControlKind::Label:
    case ControlKind::ImageButton:
        break;
    }
    auto* label = new FittedLabel(&window_);
    if (entry.picture)
        label->setPixmap(QPixmap(skins.filePath(entry.picture)));
    return label;
}

void MainWidgets::Place(const MainControl& entry, QWidget& w)
{
    const std::string& key = entry.skinKey;
    // The key must end with directionLayout: a key of 12 characters with a layout of 3 takes its
    // size from the entry named by the first 9, and its position from its own entry.
    if (!entry.directionLayout.empty()) {
        // The direction controls of the other layouts are the same controls moved: they
        // keep the size of the first layout.
        const SkinRect base = settings::ReadControlPlacement(
            skin_, "BUTTONINFO", key.substr(0, key.size() - entry.directionLayout.size()));
        w.resize(base.w, base.h);
        MoveSkinControl(w, skin_, "BUTTONINFO", key);
    } else if (auto* button = qobject_cast<CPngButton*>(&w)) {
        const SkinRect r = PlaceSkinControl(w, skin_, "BUTTONINFO", key);
        // The looks are cut from the state pictures at the place just read for the control, so its
        // x and y serve as the offset too.
        button->SetImageOffset(r.x, r.y);
    } else {
        PlaceSkinControl(w, skin_, "BUTTONINFO", key);
    }
}

// Reports on the press, not the release, and returns true so that the press goes no further. Other
// buttons and events take the default path.
bool MainWidgets::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        const QVariant id = watched->property(kControlIdProperty);
        if (id.isValid()) {
            emit clicked(id.toInt());
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

std::vector<MainWidgets::Found> MainWidgets::ControlsOf(int controlId) const
{
    // An unknown id gives an empty list, so callers can loop over the result without a check.
    return byId_.value(controlId);
}

// Does nothing for null or for a widget that is not a QLabel. Pictures are cached by file name,
// and a failed load is cached as well, so a file that appears later is not picked up.
void MainWidgets::SetPicture(QWidget* widget, const std::string& file)
{
    auto* label = qobject_cast<QLabel*>(widget);
    if (!label)
        return;
    const QString name = QString::fromStdString(file);
    auto it = pictures_.find(name);
    if (it == pictures_.end())
        it = pictures_.insert(name, QPixmap(QDir(skinFolder_).filePath(name)));
    // Copies of one pixmap share a cache key, so equal keys mean the label already shows this
    // picture.
    if (label->pixmap().cacheKey() != it->cacheKey())
        label->setPixmap(*it);
}

void MainWidgets::SetPicture(const QString& skinKey, const std::string& file)
{
    // An unknown key gives null here, which the other overload ignores.
    SetPicture(Control(skinKey), file);
}

void MainWidgets::SetVisible(const QString& skinKey, bool visible)
{
    if (QWidget* w = Control(skinKey))
        w->setVisible(visible);
}

void MainWidgets::SetVisibleById(int controlId, bool visible)
{
    for (const Found& found : ControlsOf(controlId))
        found.widget->setVisible(visible);
}

void MainWidgets::SetUpWindowButtons()
{
    if (CPngButton* profiles = Button(IDC_PROFILES)) {
        profiles->SetText(
            true, kButtonTextSize, kButtonFace, ButtonTextColours(), Qt::AlignLeft | Qt::AlignBottom);
        profiles->SetTextMargins(10, 0, 28, 6); // the right end holds the menu arrow
    }
    if (CPngButton* version = Button(IDC_VERSION)) {
        version->SetText(
            true, 8, "Verdana Unicode MS", ButtonTextColours(), Qt::AlignLeft | Qt::AlignVCenter);
        version->setText(QString());
        SetDecorative(*version);
        version->setEnabled(false);
    }
    // The four lock indicators have consecutive ids starting at IDC_LOCK_CAPS.
    for (int id : { IDC_FLIP0, IDC_LOCK_CAPS, IDC_LOCK_CAPS + 1, IDC_LOCK_CAPS + 2, IDC_LOCK_CAPS + 3 })
        if (CPngButton* b = Button(id)) {
            SetDecorative(*b);
            b->setEnabled(false);
        }
    // G6-G9's entries are carried as they are, and G9's macro is chosen through the macro button.
    for (int j = kFirstDisabledMacroKey; j < keys::kMacroKeyButtons; ++j)
        if (CPngButton* b = Button(keys::MacroKeyList[std::size_t(j)]))
            b->setEnabled(false);
    if (CPngButton* sw = Button(IDC_SWITCH))
        sw->hide();
}

// Only overwrites texts and tips, so it can run again after a language change.
void MainWidgets::ApplyTexts(const TextLookup& text, const QUrl& homePage)
{
    for (const TextOf& t : kButtonTexts)
        if (CPngButton* b = Button(t.controlId))
            b->setText(text(t.key));
    for (const TextOf& t : kToolTips)
        if (CPngButton* b = Button(t.controlId))
            b->SetToolTip(text(t.key), true);
    if (CPngButton* b = Button(IDC_WEB_FIRST))
        b->SetToolTip(
            homePage.isEmpty() ? text(MAIN_HELP_PROMPT) : text(WEB_TIP_HOME) + '\n' + homePage.toString(),
            true);
    // Each call hides this label again, so code that wants it visible must show it after
    // ApplyTexts.
    for (const Found& found : ControlsOf(IDC_RGB_LABEL))
        if (auto* rgb = qobject_cast<QLabel*>(found.widget)) {
            rgb->setText("RGB");
            rgb->hide();
        }
}

std::vector<CPngButton*> MainWidgets::KeyButtons() const
{
    std::vector<CPngButton*> keys;
    for (const keys::MainKey& key : keys::MainKeyList)
        keys.push_back(Button(key.controlId));
    for (int id : keys::MacroKeyList)
        keys.push_back(Button(id));
    keys.push_back(Button(keys::kFnControlId));
    for (int d = 0; d < kDKeyCount; ++d)
        keys.push_back(Button(IDC_D1 + d));
    // Button() gives null for an id that was not built. Dropping those here spares callers a
    // check, but a position in the result need not match one in the key tables.
    std::erase(keys, nullptr);
    return keys;
}

} // namespace vexlo::ui
