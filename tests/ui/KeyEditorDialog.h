// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "BoundWindow.h"

#include "keys/KeyTables.h"
#include "keys/KeymapCodec.h"
#include "keys/NativeKeyMap.h"
#include "session/KeyEditor.h"
#include "settings/TextKeys.h"
#include "ui/keyeditor/CompositeControls.h"
#include "ui/keyeditor/Vexlo_DlgComposite.h"
#include "ui/mainwindow/MainControls.h"
#include "ui/skin/CPngButton.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTreeWidget>
#include <fstream>

namespace vexlo::ui::test {

namespace id = composite;

inline constexpr int kKeyA = 1058; // the A key's button; its entry is 0x1E
inline constexpr keys::KeyIndex kIndexA = 0x1E;
inline constexpr int kG1 = 1000;
// Kernel key codes; the window sees them + 8 as native scan codes.
inline constexpr uint32_t kEvA = 30;
inline constexpr uint32_t kEvB = 48;
inline constexpr uint32_t kEvRightShift = 54;
inline constexpr uint32_t kEvPrintScreen = 99;
inline constexpr uint32_t kEvVolumeUp = 115;
inline constexpr uint32_t kEvF1 = 59;
inline constexpr uint32_t kEvEscape = 1;
inline constexpr uint32_t kEvTab = 15;

// Records the key events that reach a widget past the application's event filters.
class KeySpy : public QObject {
public:
    std::vector<quint32> seen; // native scan codes

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
            seen.push_back(static_cast<QKeyEvent*>(event)->nativeScanCode());
        return QObject::eventFilter(watched, event);
    }
};

// The main window with scripted prompts on an attached simulated keyboard, and its key editor.
class KeyEditorDialog : public BoundWindow {
protected:
    KeyEditorDialog() = default;
    explicit KeyEditorDialog(bool servedAsHidrawTree)
        : BoundWindow(servedAsHidrawTree)
    {
    }

    void SetUp() override
    {
        BoundWindow::SetUp();
        if (scriptedPrompts_)
            prompts_ = &UseScriptedPrompts();
        Attach();
        editor_ = window_->keyEditor();
        ASSERT_NE(editor_, nullptr);
    }

    void ClickKey(int controlId) { QTest::mouseClick(window_->Button(controlId), Qt::LeftButton); }
    void Click(int controlId)
    {
        CPngButton* button = editor_->Button(controlId);
        ASSERT_NE(button, nullptr) << controlId;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    void Tick(int checkBoxId) { QTest::mouseClick(editor_->Control(checkBoxId), Qt::LeftButton); }
    void Choose(int listId, int index)
    {
        auto* list = qobject_cast<QComboBox*>(editor_->Control(listId));
        ASSERT_NE(list, nullptr);
        list->setCurrentIndex(index);
        emit list->activated(index);
    }

    // One key event as the platform delivers it: to the keyboard grabber, else the editor's
    // focused control, else the editor. stamp: the platform's time stamp of the event in ms
    // (0: none).
    void Key(QEvent::Type type, uint32_t evdev, bool autoRepeat = false, int qtKey = Qt::Key_unknown,
        ulong stamp = 0)
    {
        QWidget* focused = QApplication::focusWidget();
        QWidget* target = QWidget::keyboardGrabber()    ? QWidget::keyboardGrabber()
            : focused && editor_->isAncestorOf(focused) ? focused
                                                        : editor_;
        QKeyEvent event(
            type, qtKey, Qt::NoModifier, evdev + keys::kNativeKeycodeOffset, 0, 0, QString(), autoRepeat);
        event.setTimestamp(stamp);
        QApplication::sendEvent(target, &event);
    }
    void Tap(uint32_t evdev)
    {
        Key(QEvent::KeyPress, evdev);
        Key(QEvent::KeyRelease, evdev);
    }

    QComboBox* MacroList() const { return qobject_cast<QComboBox*>(editor_->Control(id::kMacroList)); }
    // Clicks into the macro list's name field, selects its text and types `name` over it.
    void TypeName(const QString& name)
    {
        QLineEdit* field = MacroList()->lineEdit();
        QTest::mouseClick(field, Qt::LeftButton);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        if (name.isEmpty())
            QTest::keyClick(field, Qt::Key_Delete);
        else
            QTest::keyClicks(field, name);
    }
    // Opens the macro list and clicks its item at `index`.
    void PickMacro(int index)
    {
        QComboBox* list = MacroList();
        list->showPopup();
        QAbstractItemView* view = list->view();
        const QRect item = view->visualRect(view->model()->index(index, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item.center());
        EXPECT_TRUE(QTest::qWaitFor([view] { return !view->isVisible(); }, 1000));
    }

    // Clicks the key field, which then takes the next key.
    void ClickKeyField() { QTest::mouseClick(editor_->Control(id::kKeyName), Qt::LeftButton); }
    QString KeyNameShown() const { return qobject_cast<QLineEdit*>(editor_->Control(id::kKeyName))->text(); }
    bool Shown(int controlId) const { return editor_->Control(controlId)->isVisibleTo(editor_); }
    bool ApplyEnabled() const { return editor_->Button(id::kApply)->isEnabled(); }
    keys::KeyEntry Entry(keys::KeyIndex index)
    {
        std::lock_guard lock(session_->Context().Image().CfgLock);
        return session_->Context().Image().Entry(keyboard_->ActiveProfile(), index);
    }
    // The assignments the keyboard holds for its active profile.
    keys::KeyTable KeyboardTable() const
    {
        keys::KeymapBuffer block {}, factory {};
        const auto written = keyboard_->Keymap(keyboard_->ActiveProfile());
        const auto defaults = keyboard_->FactoryKeymap();
        std::copy(written.begin(), written.end(), block.begin());
        std::copy(defaults.begin(), defaults.end(), factory.begin());
        keys::KeyTable table {};
        keys::DecodeKeymapBlock(block, factory, table);
        return table;
    }

    // Set to false before SetUp for the window's own message boxes (prompts_ stays null).
    bool scriptedPrompts_ = true;
    ScriptedWindowPrompts* prompts_ = nullptr;
    Vexlo_DlgComposite* editor_ = nullptr;
};

} // namespace vexlo::ui::test
