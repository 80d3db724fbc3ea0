// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include "settings/IniFile.h"
#include "ui/common/TextLookup.h"
#include "ui/mainwindow/MainControls.h"

#include <QColor>
#include <QImage>
#include <QMap>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <QUrl>
#include <array>
#include <vector>

class QWidget;

namespace vexlo::ui {

class CPngButton;

// The widgets of the main window, built from MainControls() and found by control id or
// skin key, with the skin pictures they show (loaded once each). Image buttons, web buttons
// and pictures report a left click as clicked(controlId). The window's thread only.
class MainWidgets : public QObject {
    Q_OBJECT
public:
    // The style of the text buttons: face, size, and text colour per look (normal, hover,
    // pressed, disabled, fifth).
    static constexpr const char* kButtonFace = "Arial Unicode MS";
    static constexpr int kButtonTextSize = 10;
    static const std::array<QColor, 5>& ButtonTextColours();

    MainWidgets(QWidget& window, const settings::IniFile& skin, QString skinFolder);

    // Builds the image buttons, then (after the window adds its own) the other controls,
    // cut from the window's four state pictures. Controls other than image buttons start
    // hidden unless their table entry says otherwise.
    void BuildButtons(const std::array<QImage, kMainPictureCount>& pictures);
    void BuildControls(const std::array<QImage, kMainPictureCount>& pictures);
    void AddButton(int controlId, CPngButton* button) { buttons_.insert(controlId, button); }
    // After BuildButtons: the profile manager button's one caption line, the version line,
    // the indicators (they take no click), G6-G9 drawn but not offered, no switch button.
    void SetUpWindowButtons();
    // The texts and tool tips of the window's own buttons and the home button, in the language
    // `text` reads; without a home page the home button's tip says it opens the help.
    void ApplyTexts(const TextLookup& text, const QUrl& homePage);
    // Every key button (main keys, G keys, Fn, D1-D6), for the arrow keys' walk.
    std::vector<CPngButton*> KeyButtons() const;

    const QString& SkinFolder() const { return skinFolder_; }
    CPngButton* Button(int controlId) const { return buttons_.value(controlId); }
    QWidget* Control(const QString& skinKey) const { return controls_.value(skinKey); }
    // Every control with this id, with its table entry (the direction controls: one per layout).
    struct Found {
        const MainControl* entry;
        QWidget* widget;
    };
    std::vector<Found> ControlsOf(int controlId) const;

    // A label shows a skin picture (a file of the skin folder); unchanged pictures are not set again.
    void SetPicture(QWidget* label, const std::string& file);
    void SetPicture(const QString& skinKey, const std::string& file);
    void SetVisible(const QString& skinKey, bool visible);
    void SetVisibleById(int controlId, bool visible);

signals:
    void clicked(int controlId);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* MakeControl(const MainControl& control, const std::array<QImage, kMainPictureCount>& pictures);
    void Place(const MainControl& control, QWidget& widget);

    QWidget& window_;
    const settings::IniFile& skin_;
    QString skinFolder_;
    QMap<int, CPngButton*> buttons_;
    QMap<QString, QWidget*> controls_;
    QMap<int, std::vector<Found>> byId_;
    QMap<QString, QPixmap> pictures_;
};

} // namespace vexlo::ui
