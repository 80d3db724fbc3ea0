// SPDX-License-Identifier: GPL-3.0-or-later

#include "BoundWindow.h"

#include "session/FirmwareCheck.h"
#include "ui/mainwindow/FirmwareNotice.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

namespace vexlo::ui {
namespace {

class FirmwareOffer : public BoundWindow {
protected:
    // Sets up, in its own folder, an updater that writes its arguments (one a line) and then
    // its working folder to "args.txt" there. Returns that folder.
    QString SetUpUpdater(const std::vector<std::string>& arguments)
    {
        const QString folder = folder_.filePath("updater");
        EXPECT_TRUE(QDir().mkpath(folder));
        QFile script(folder + "/flash tool");
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(
            "#!/bin/sh\nprintf '%s\\n' \"$@\" > args.tmp\npwd -P >> args.tmp\nmv args.tmp args.txt\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        store_->WriteProfileString(session::kFirmwareSection, session::kUpdaterEntry, "flash tool");
        store_->WriteProfileString(
            session::kFirmwareSection, session::kUpdaterFolderEntry, folder.toStdString());
        store_->WriteProfileInt(
            session::kFirmwareSection, session::kUpdaterArgumentCountEntry, int(arguments.size()));
        for (std::size_t i = 0; i < arguments.size(); ++i)
            store_->WriteProfileString(session::kFirmwareSection,
                session::kUpdaterArgumentEntry + std::to_string(i + 1), arguments[i]);
        return folder;
    }

    bool NoticeShown() const { return window_->firmwareNotice()->isVisibleTo(window_.get()); }
    // WM_SHOW_MAIN, and the firmware check it leaves for the next pass of the event loop.
    void ShowMain()
    {
        window_->SendMessage(WM_SHOW_MAIN, kTagOpen);
        QCoreApplication::processEvents();
    }
};

TEST_F(FirmwareOffer, WithAnUpdaterEveryShowAsksAndOkStartsItWithItsArgumentsAsTheyAre)
{
    ScriptedWindowPrompts& prompts = UseScriptedPrompts();
    keyboard_->SetFirmwareVersion(0x0107);
    const std::vector<std::string> arguments = { "--image=new firmware.bin", "$(touch injected); *" };
    const QString folder = SetUpUpdater(arguments);
    Attach();
    prompts.okCancelAnswers = { true, true };
    ShowMain();
    ASSERT_EQ(prompts.asked, (std::vector<std::string> { session::kFirmwareQuestion }));
    ASSERT_EQ(prompts.started.size(), 1u);
    EXPECT_EQ(prompts.started[0].arguments, arguments);

    // The program ran in its folder and got each argument whole, nothing read by a shell.
    const QString out = folder + "/args.txt";
    for (int i = 0; i < 1000 && !QFileInfo::exists(out); ++i)
        QTest::qWait(10);
    QFile written(out);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(written.readAll()).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines,
        (QStringList { QString::fromStdString(arguments[0]), QString::fromStdString(arguments[1]),
            QFileInfo(folder).canonicalFilePath() }));
    EXPECT_FALSE(QFileInfo::exists(folder + "/injected"));
    EXPECT_FALSE(NoticeShown());

    // The question comes at every show while the firmware stays old.
    ShowMain();
    EXPECT_EQ(prompts.asked.size(), 2u);
    EXPECT_EQ(prompts.started.size(), 2u);
    EXPECT_FALSE(window_->exiting());
}

TEST_F(FirmwareOffer, RefusingTheUpdateRunsTheExitSequence)
{
    keyboard_->SetFirmwareVersion(0x0100);
    SetUpUpdater({});
    Attach();
    QSignalSpy exits(window_.get(), &CVexloDlg::exitRequested);
    QString question;
    AnswerNextModal([&question](QWidget* w) {
        question = static_cast<QMessageBox*>(w)->text();
        ClickBoxButton(w, QMessageBox::Cancel);
    });
    ShowMain();
    EXPECT_EQ(question, session::kFirmwareQuestion);
    EXPECT_EQ(exits.count(), 1);
    EXPECT_EQ(window_->exitCode(), 0);
    EXPECT_FALSE(window_->isVisible());
}

TEST_F(FirmwareOffer, WithoutAnUpdaterTheWindowTellsOfTheOldFirmwareWithoutAsking)
{
    ScriptedWindowPrompts& prompts = UseScriptedPrompts();
    keyboard_->SetFirmwareVersion(0x0100);
    Attach();
    ShowMain();
    EXPECT_TRUE(prompts.asked.empty());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(window_->isVisible());
    ASSERT_TRUE(NoticeShown());
    const QString text = window_->firmwareNotice()->text();
    // In words: what is newer, that the maker's updater is needed, and where to read more;
    // no settings path.
    EXPECT_TRUE(text.contains("newer firmware") && text.contains("1.08")) << text.toStdString();
    EXPECT_TRUE(text.contains("maker's firmware updater") && text.contains("vexlo(1)")) << text.toStdString();
    EXPECT_FALSE(text.contains(QString::fromStdString(store_->StoreFile().string()))) << text.toStdString();

    // Dismissed, it comes back at the next show; once the firmware is current it stays away.
    window_->firmwareNotice()->findChild<QAbstractButton*>()->click();
    EXPECT_FALSE(NoticeShown());
    ShowMain();
    EXPECT_TRUE(NoticeShown());
    keyboard_->SetFirmwareVersion(0x0108);
    ShowMain();
    EXPECT_FALSE(NoticeShown());
    EXPECT_TRUE(prompts.asked.empty());
}

} // namespace
} // namespace vexlo::ui
