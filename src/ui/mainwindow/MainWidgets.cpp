// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/mainwindow/MainWidgets.h"

#include "ui/skin/CPngButton.h"
#include "ui/skin/SkinReaders.h"
#include "ui/skin/StatePicture.h"
#include "ui/widgets/ColourButton.h"
#include "ui/widgets/FittedText.h"
#include "ui/widgets/ImageSlider.h"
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

constexpr int kMaxNumber = 255;
constexpr const char* kControlIdProperty = "controlId";

QLineEdit* MakeNumberBox(QWidget& parent)
{
    // Digits only; a value above 255 is rewritten as 255, a text without a number is left
    // alone. Nothing else reads these boxes.
    auto* edit = new QLineEdit(&parent);
    edit->setAlignment(Qt::AlignCenter);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit](const QString& text) {
        static const QRegularExpression digits("^0*([0-9]+)$");
        // By value, not by length: "0001" is 1 and stays as typed.
        const QRegularExpressionMatch number = digits.match(text);
        const QString significant = number.captured(1);
        if (number.hasMatch() && (significant.size() > 3 || significant.toInt() > kMaxNumber))
            edit->setText(QString::number(kMaxNumber));
    });
    return edit;
}

} // namespace

const std::array<QColor, 5>& MainWidgets::ButtonTextColours()
{
    // Platform values 0x00BBGGRR.
    static const std::array<QColor, 5> colours = { ColourFromBgr(0xFFFFFF), ColourFromBgr(0x0082FF),
        ColourFromBgr(0x049BFF), ColourFromBgr(0x7F7F7F), ColourFromBgr(0xFFFFFF) };
    return colours;
}

MainWidgets::MainWidgets(QWidget& window, const settings::IniFile& skin, QString skinFolder)
    : QObject(&window)
    , window_(window)
    , skin_(skin)
    , skinFolder_(std::move(skinFolder))
{
}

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
        if (entry.kind == ControlKind::Picture) {
            w->setProperty(kControlIdProperty, entry.controlId);
            w->installEventFilter(this);
        }
        controls_.insert(name, w);
        if (entry.controlId != 0)
            byId_[entry.controlId].push_back({ &entry, w });
    }
}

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
    if (!entry.directionLayout.empty()) {
        // The direction controls of the other layouts are the same controls moved: they
        // keep the size of the first layout.
        const SkinRect base = settings::ReadControlPlacement(
            skin_, "BUTTONINFO", key.substr(0, key.size() - entry.directionLayout.size()));
        w.resize(base.w, base.h);
        MoveSkinControl(w, skin_, "BUTTONINFO", key);
    } else if (auto* button = qobject_cast<CPngButton*>(&w)) {
        const SkinRect r = PlaceSkinControl(w, skin_, "BUTTONINFO", key);
        button->SetImageOffset(r.x, r.y);
    } else {
        PlaceSkinControl(w, skin_, "BUTTONINFO", key);
    }
}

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
    return byId_.value(controlId);
}

void MainWidgets::SetPicture(QWidget* widget, const std::string& file)
{
    auto* label = qobject_cast<QLabel*>(widget);
    if (!label)
        return;
    const QString name = QString::fromStdString(file);
    auto it = pictures_.find(name);
    if (it == pictures_.end())
        it = pictures_.insert(name, QPixmap(QDir(skinFolder_).filePath(name)));
    if (label->pixmap().cacheKey() != it->cacheKey())
        label->setPixmap(*it);
}

void MainWidgets::SetPicture(const QString& skinKey, const std::string& file)
{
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

} // namespace vexlo::ui
