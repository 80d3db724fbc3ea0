// SPDX-License-Identifier: GPL-3.0-or-later

#include "KeyEditorDialog.h"

#include <QAction>
#include <QFileInfo>

#include <nlohmann/json.hpp>

namespace vexlo::ui::test {
namespace {

// The window's undo and redo actions, found by their keys as a person would use them.
QAction* ActionOfKey(QWidget& window, const QKeySequence& keys)
{
    // Only actions attached to this widget itself are searched, so an action that belongs to a
    // child alone is not found. An action may carry several shortcuts and matches on any of them;
    // null means that no action has the key.
    for (QAction* action : window.actions())
        if (action->shortcuts().contains(keys))
            return action;
    return nullptr;
}

// Qt fires window shortcuts only in the active window, so the key clicks for undo and redo need
// this first. A failed wait marks the test failed but returns from this helper only.
void Activate(QWidget& window)
{
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

TEST_F(KeyEditorDialog, CtrlZTakesBackAKeyEditAndCtrlYDoesItAgain)
{
    const keys::KeyEntry sendsB { keys::KIND_KEY, 0, 0x030, 0, 0 };
    ClickKey(kKeyA);
    Tap(kEvB);
    Click(id::kOk);
    // OK has stored the edit in the window, where it waits for Apply; the keyboard's own table is
    // checked further down, after the click on Apply.
    ASSERT_EQ(Entry(kIndexA), sendsB);
    ASSERT_TRUE(window_->Button(IDC_APPLY)->isEnabled());

    QAction* undo = ActionOfKey(*window_, QKeySequence(Qt::CTRL | Qt::Key_Z));
    QAction* redo = ActionOfKey(*window_, QKeySequence(Qt::CTRL | Qt::Key_Y));
    ASSERT_NE(undo, nullptr);
    ASSERT_NE(redo, nullptr);
    EXPECT_EQ(undo->toolTip(), "Undo: A - assigned (key: B)");
    EXPECT_FALSE(redo->isEnabled());

    Activate(*window_);
    QTest::keyClick(window_.get(), Qt::Key_Z, Qt::ControlModifier);
    // A default entry is what the key had before the edit, so undoing the single step leads back
    // to the starting state. That is why Apply goes grey and the key loses its selected look.
    EXPECT_EQ(Entry(kIndexA), keys::KeyEntry {});
    EXPECT_FALSE(window_->Button(IDC_APPLY)->isEnabled()); // nothing left to apply
    EXPECT_FALSE(window_->Button(kKeyA)->isSelected());
    EXPECT_FALSE(undo->isEnabled());
    // With no step left, the tooltip falls back to the bare word, and the step's description moves
    // over to redo.
    EXPECT_EQ(undo->toolTip(), "Undo");
    EXPECT_EQ(redo->toolTip(), "Redo: A - assigned (key: B)");

    QTest::keyClick(window_.get(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Entry(kIndexA), sendsB);
    EXPECT_TRUE(window_->Button(IDC_APPLY)->isEnabled());
    // Undoes once more so that there is a step to redo, this time with Ctrl+Shift+Z as the second
    // redo key.
    QTest::keyClick(window_.get(), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(window_.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Entry(kIndexA), sendsB);

    // Apply writes the edit and ends the history.
    QTest::mouseClick(window_->Button(IDC_APPLY), Qt::LeftButton);
    EXPECT_EQ(KeyboardTable()[std::size_t(kIndexA)], sendsB);
    QTest::keyClick(window_.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Entry(kIndexA), sendsB);
}

TEST_F(KeyEditorDialog, ProfilesGoOutAsTextAndComeBackFromIt)
{
    ClickKey(kKeyA);
    Tap(kEvB);
    Click(id::kOk);
    QTest::mouseClick(window_->Button(IDC_APPLY), Qt::LeftButton);
    const keys::KeyTable withB = KeyboardTable();

    const QString file = folder_.filePath("profiles.json");
    // The scripted prompt hands out this path in place of a file dialog, so it must be queued
    // before the command runs.
    prompts_->fileAnswers.push_back(file.toStdString());
    window_->OnCommand(CVexloDlg::ID_MENU_EXPORT_TEXT);
    ASSERT_TRUE(QFileInfo::exists(file));
    QFile exported(file);
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    const auto document = nlohmann::json::parse(exported.readAll().toStdString());
    EXPECT_EQ(document["profiles"][keyboard_->ActiveProfile()]["assignments"][0],
        nlohmann::json::parse(R"({"key": "A", "target": "key:B"})"));

    // Back from the text after the key was cleared on the keyboard.
    ClickKey(kKeyA);
    Click(id::kClear);
    Click(id::kOk);
    QTest::mouseClick(window_->Button(IDC_APPLY), Qt::LeftButton);
    // Shows that the clearing reached the keyboard; without it the comparison after the import
    // could hold with nothing imported.
    ASSERT_NE(KeyboardTable(), withB);
    prompts_->fileAnswers.push_back(file.toStdString());
    window_->OnCommand(CVexloDlg::ID_MENU_IMPORT_TEXT);
    // Apply is not clicked in between: the import itself writes to the keyboard.
    EXPECT_EQ(KeyboardTable(), withB);
    EXPECT_TRUE(window_->Button(kKeyA)->isSelected());

    // A document the program refuses changes nothing and says where it is wrong, in the
    // window's words and counted as the window counts.
    QFile broken(folder_.filePath("broken.json"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write(R"({"format": 2, "macros": [], "profiles": [{"profile": 1, "assignments": []},
        {"profile": 2, "assignments": [{"key": "Hyper", "target": "disabled"}]},
        {"profile": 3, "assignments": []}]})");
    // Closing flushes the buffered text, so the import reads the whole document.
    broken.close();
    prompts_->fileAnswers.push_back(broken.fileName().toStdString());
    window_->OnCommand(CVexloDlg::ID_MENU_IMPORT_TEXT);
    ASSERT_FALSE(prompts_->messageArguments.empty());
    EXPECT_EQ(prompts_->asked.back(), "MAIN_PROMPT_TEXT_IMPORT_REFUSED");
    // The bad key sits at array positions 1 and 0, which the message counts from one: profile 2,
    // assignment 1.
    EXPECT_EQ(prompts_->messageArguments.back(), "Profile 2, assignment 1, key: no key is called 'Hyper'");
    EXPECT_EQ(KeyboardTable(), withB);
}

} // namespace
} // namespace vexlo::ui::test
