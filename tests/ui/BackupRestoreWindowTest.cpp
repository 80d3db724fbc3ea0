// SPDX-License-Identifier: GPL-3.0-or-later
// Backup and restore from the window's menu, on a keyboard served as a hidraw tree.
#include "BoundWindow.h"
#include "WindowMenu.h"

#include "keys/KeyTables.h"
#include "settings/TextFormat.h"
#include "settings/TextKeys.h"

#include <QPointer>
#include <memory>

namespace vexlo::ui {
namespace {

class BackupRestoreWindow : public BoundWindow {
protected:
    BackupRestoreWindow()
        : BoundWindow(true)
    {
    }

    QString Text(std::string_view key) const { return QString::fromStdString(texts_->GetText(key, 0)); }

    // Opens the window's menu with its button and clicks the item of `textKey`.
    void ChooseFromMenu(std::string_view textKey)
    {
        EXPECT_TRUE(ChooseFromButtonMenu(window_->Button(IDC_MENU), Text(textKey))) << textKey;
    }

    // Answers the next boxes, one button each in turn, and keeps their texts.
    static void AnswerBoxes(std::vector<QMessageBox::StandardButton> buttons, QStringList* said)
    {
        auto* timer = new QTimer(&Answerers());
        timer->setInterval(10);
        auto answered = std::make_shared<QPointer<QWidget>>();
        QObject::connect(timer, &QTimer::timeout, [timer, buttons, said, answered] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w || w == answered->data())
                return;
            *answered = w;
            said->append(static_cast<QMessageBox*>(w)->text());
            if (std::size_t(said->size()) == buttons.size()) {
                timer->stop();
                timer->deleteLater();
            }
            ClickBoxButton(w, buttons[std::size_t(said->size()) - 1]);
        });
        timer->start();
    }

    std::string Said(std::string_view key, const std::string& file) const
    {
        return settings::FormatWithString(texts_->GetText(key, 0), file);
    }
};

TEST_F(BackupRestoreWindow, BackupSaysWhereItWroteAndRestoreAsksBeforeReplacingTheProfiles)
{
    Attach();
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    const int profile = keyboard_->ActiveProfile();
    const std::vector<uint8_t> factory = keyboard_->Keymap(profile);
    keys::KeyEntry disabled;
    disabled.kind = keys::KIND_DISABLED;
    for (int p = 0; p < 3; ++p)
        session_->Transfer().StoreAssignment(p, keys::KeyIndexOf(keys::MainKeyList[0].code), disabled);

    const QString file = folder_.filePath("evening.vxl");
    QStringList said;
    prompts_->fileAnswers.push_back(file.toStdString());
    AnswerBoxes({ QMessageBox::Ok }, &said);
    ChooseFromMenu("MENU_2");
    ASSERT_EQ(said.size(), 1);
    EXPECT_EQ(said[0].toStdString(), Said(settings::textkey::FILE_BACKUP_WRITTEN, file.toStdString()));
    ASSERT_TRUE(QFileInfo::exists(file));

    // No: the keyboard's memory stays as it was, byte for byte.
    const std::vector<uint8_t> before = keyboard_->SerializeState();
    said.clear();
    prompts_->fileAnswers.push_back(file.toStdString());
    AnswerBoxes({ QMessageBox::No }, &said);
    ChooseFromMenu("MENU_1");
    ASSERT_EQ(said.size(), 1);
    EXPECT_EQ(said[0].toStdString(), Said(settings::textkey::FILE_RESTORE_QUESTION, "evening.vxl"));
    EXPECT_EQ(keyboard_->SerializeState(), before);
    EXPECT_EQ(keyboard_->Keymap(profile), factory);

    // Yes: all three profiles take the file, and the window says so.
    said.clear();
    prompts_->fileAnswers.push_back(file.toStdString());
    AnswerBoxes({ QMessageBox::Yes, QMessageBox::Ok }, &said);
    ChooseFromMenu("MENU_1");
    ASSERT_EQ(said.size(), 2);
    EXPECT_EQ(said[1].toStdString(), Said(settings::textkey::FILE_RESTORE_DONE, "evening.vxl"));
    for (int p = 0; p < 3; ++p)
        EXPECT_NE(keyboard_->Keymap(p), keyboard_->FactoryKeymap()) << p;
    EXPECT_FALSE(window_->Button(IDC_APPLY)->isEnabled());
}

} // namespace
} // namespace vexlo::ui
