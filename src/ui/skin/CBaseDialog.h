// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include "settings/IniFile.h"

#include <QDialog>
#include <QImage>
#include <QPoint>
#include <QRegion>
#include <QString>
#include <functional>

namespace vexlo::ui {

// Skinned dialog base: a frameless window drawn over the "Main" picture of its skin's
// section SCREEN, shaped by the "Mask" picture (default: the "Main" picture) with pure white
// cut out, and moved by dragging its background (by the window manager where it can, as
// Wayland requires; else by following the mouse). F1 asks the help handler; Escape closes
// as Cancel does.
class CBaseDialog : public QDialog {
    Q_OBJECT
public:
    CBaseDialog(int dialogId, QWidget* parent, QString skinIniPath, QString skinFolder);

    int dialogId() const { return dialogId_; }
    const settings::IniFile& skinFile() const { return skin_; }
    const QString& skinFolder() const { return skinFolder_; }
    const QImage& background() const { return background_; }

    // Loads background and shape, resizes the window to the background and applies the
    // shape. Returns false when "Main" is missing or either picture cannot be read, and
    // missingFile() then names the skin file or the picture; the caller ends the program.
    bool ApplySkin();
    const QString& missingFile() const { return missingFile_; }
    // Runs ApplySkin; when it fails, tells the missing-file handler and ends the process
    // with exit code 0.
    virtual void OnInitDialog();
    // Told the missing file before the program ends for want of it. A skinned dialog opened
    // by another one takes its parent's handler.
    void SetMissingFileHandler(std::function<void(const QString&)> handler)
    {
        missingFileHandler_ = std::move(handler);
    }
    // Release the pictures, then end the dialog.
    virtual void OnOK();
    virtual void OnCancel();

    void SetHelpHandler(std::function<void()> handler) { helpHandler_ = std::move(handler); }
    // While set, Enter that no control takes is dropped: it does not apply.
    void SetEnterDropped(bool dropped) { dropEnter_ = dropped; }
    // While set, Escape is dropped: it does not close (the main window, which only hides).
    void SetEscapeDropped(bool dropped) { dropEscape_ = dropped; }

    // The window region of a mask picture: every pixel that is not pure white, as the union
    // of the horizontal runs of such pixels.
    static QRegion RegionFromMask(const QImage& mask);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Tab follows the controls in reading order, as they are placed when the dialog shows.
    void showEvent(QShowEvent* event) override;
    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }
    void ReleasePictures();

    bool loading_ = false;

private:
    int dialogId_;
    settings::IniFile skin_;
    QString skinFolder_;
    QImage background_;
    // Where the platform shapes no window (Wayland), the window is translucent and only the
    // mask's region is painted, so its rounded corners show what is behind them.
    bool paintsShape_ = false;
    QRegion shape_;
    bool dragging_ = false;
    QPoint dragOffset_;
    std::function<void()> helpHandler_;
    QString missingFile_;
    std::function<void(const QString&)> missingFileHandler_;
    bool dropEnter_ = false;
    bool dropEscape_ = false;
};

} // namespace vexlo::ui
