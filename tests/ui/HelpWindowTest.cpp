// SPDX-License-Identifier: GPL-3.0-or-later

#include "UiTestMain.h"
#include "WindowMenu.h"

#include "settings/Texts.h"
#include "ui/common/WindowMessages.h"
#include "ui/help/HelpWindow.h"
#include "ui/mainwindow/CVexloDlg.h"
#include "ui/mainwindow/MainControls.h"
#include "ui/tray/CAboutDlg.h"
#include "ui/widgets/LinkLabel.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace vexlo::ui {
namespace {

const QString kProgramDir = VEXLO_PROGRAM_DIR;
// These are the indexes that the language callbacks return and GetText takes. In the fixture,
// index 1 goes with the folder 0407, while index 6 has no folder.
constexpr int kGerman = 1;
constexpr int kPolish = 6;

void WriteFile(const QString& path, const QString& text)
{
    // Opening a file for writing does not create its folder, so a path such as "0407/index.html"
    // needs this first. A folder that already exists counts as success.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
}

// The main window on the built skin with a help folder of its own: an English page with a
// second page and a web address, and a German translation.
class HelpFromWindow : public ::testing::Test {
protected:
    // Writes the help pages, then builds the texts, then the window that uses both. The callbacks
    // given to the window read the fixture's members at each call, so a test changes the language
    // or the browser's answer by assigning a member, without building a new window.
    void SetUp() override
    {
        TestApp();
        ASSERT_TRUE(help_.isValid());
        WriteFile(help_.filePath("index.html"),
            "<html><body><h1>Keyboard help</h1><p><a href=\"second.html\">Second page</a></p>"
            "<p><a href=\"https://forum.invalid/board\">Forum</a></p></body></html>");
        WriteFile(help_.filePath("second.html"), "<html><body><h1>Second page of help</h1></body></html>");
        // The link climbs out of 0407, so the German page shares the second page at the root of
        // the help folder.
        WriteFile(help_.filePath("0407/index.html"),
            "<html><body><h1>Hilfe zur Tastatur</h1><p><a href=\"../second.html\">Zweite Seite</a></p>"
            "</body></html>");
        texts_ = std::make_unique<settings::Texts>(kProgramDir.toStdString(), [this] { return language_; });
        MainWindowEnv env;
        env.programFolder = kProgramDir;
        env.mainSkinFile = kProgramDir + "/Skins/Main.ini";
        env.skinFolder = kProgramDir + "/Skins";
        env.helpFolder = help_.path();
        // The window gets a plain pointer and does not own the texts, so they have to outlive it.
        env.texts = texts_.get();
        env.languageIndex = [this] { return language_; };
        // Takes the place of the desktop's browser: it records each address and reports success or
        // failure as the test has set it.
        env.openUrl = [this](const QUrl& url) {
            opened_ << url;
            return browserOpens_;
        };
        env.trayAvailable = [] { return true; };
        window_ = std::make_unique<CVexloDlg>(std::move(env));
        window_->OnInitDialog();
        QCoreApplication::processEvents();
        window_->show();
        // Clicks are aimed at positions in the laid-out window, so the tests wait until it is
        // really on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    }

    HelpWindow* PressF1()
    {
        QTest::keyClick(window_.get(), Qt::Key_F1);
        HelpWindow* help = window_->helpWindow();
        // An ASSERT macro returns without a value and so cannot be used in a function that returns
        // a pointer. The caller gets null and has to check for it.
        EXPECT_NE(help, nullptr);
        if (help) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(help));
        }
        return help;
    }

    // Clicks the link whose text is `text` where it is drawn in the browser.
    static void ClickLink(QTextBrowser* browser, const QString& text)
    {
        // The search starts at the top and takes the first match, so the link's text must not
        // appear earlier on the page.
        const QTextCursor found = browser->document()->find(text);
        ASSERT_FALSE(found.isNull()) << text.toStdString();
        QTextCursor inside(browser->document());
        // One character past the start puts the cursor between the first two letters, for "Forum"
        // between F and o, which is inside the link and not on its edge. The cursor rectangle is
        // in viewport coordinates, hence the click on the viewport.
        inside.setPosition(found.selectionStart() + 1);
        QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, browser->cursorRect(inside).center());
    }

    QTemporaryDir help_;
    int language_ = 0;
    bool browserOpens_ = true;
    QList<QUrl> opened_;
    // Declared before the window and so destroyed after it, which keeps the window's pointer to
    // the texts valid to the end.
    std::unique_ptr<settings::Texts> texts_;
    std::unique_ptr<CVexloDlg> window_;
};

TEST_F(HelpFromWindow, F1OpensThePageOfTheChosenLanguageElseEnglish)
{
    struct Case {
        int language;
        QString page;
        QString heading;
    };
    // Polish has no translated page in the fixture: English stands in.
    for (const Case& c : { Case { kGerman, "0407/index.html", "Hilfe zur Tastatur" },
             Case { kPolish, "index.html", "Keyboard help" }, Case { 0, "index.html", "Keyboard help" } }) {
        // Changed while the main window is open: the next F1 must pick the page by the new value
        // and not keep the page of the previous round.
        language_ = c.language;
        HelpWindow* help = PressF1();
        ASSERT_NE(help, nullptr);
        EXPECT_EQ(help->browser()->source(), QUrl::fromLocalFile(help_.filePath(c.page))) << c.language;
        EXPECT_TRUE(help->browser()->toPlainText().contains(c.heading)) << c.language;
        EXPECT_EQ(help->windowTitle().toStdString(),
            texts_->GetText("MAIN_HELP_PROMPT", c.language)); // the window's own word for help
        // Closed so that the next round's F1 has to bring the help up again.
        help->close();
    }
}

TEST_F(HelpFromWindow, HelpButtonOpensTheSameWindowAndLinksAreFollowedInIt)
{
    language_ = kGerman;
    QWidget* helpButton = window_->Button(IDC_HELP);
    ASSERT_NE(helpButton, nullptr);
    QTest::mouseClick(helpButton, Qt::LeftButton, {}, helpButton->rect().center());
    HelpWindow* help = window_->helpWindow();
    ASSERT_NE(help, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(help));
    ClickLink(help->browser(), "Zweite Seite");
    // Resolved against 0407/index.html, "../second.html" gives second.html at the root of the help
    // folder.
    EXPECT_EQ(help->browser()->source(), QUrl::fromLocalFile(help_.filePath("second.html")));
    EXPECT_TRUE(help->browser()->toPlainText().contains("Second page of help"));
    EXPECT_TRUE(opened_.isEmpty()); // a page of the help stays in the help window
}

TEST_F(HelpFromWindow, WebAddressGoesToTheDesktopAndIsNamedWhenNothingOpensIt)
{
    HelpWindow* help = PressF1();
    ASSERT_NE(help, nullptr);
    const QUrl forum("https://forum.invalid/board");

    ClickLink(help->browser(), "Forum");
    ASSERT_EQ(opened_, QList<QUrl> { forum });
    EXPECT_TRUE(help->notice()->isHidden());
    // The web address must not replace the page: the browser still shows the help page that held
    // the link.
    EXPECT_EQ(help->browser()->source(), QUrl::fromLocalFile(help_.filePath("index.html")));

    // From here the callback reports failure. The address is still handed over, which makes two
    // calls, but now the notice appears and spells it out for the reader.
    browserOpens_ = false;
    ClickLink(help->browser(), "Forum");
    EXPECT_EQ(opened_.size(), 2);
    EXPECT_TRUE(help->notice()->isVisible());
    EXPECT_TRUE(help->notice()->text().contains(forum.toString())) << help->notice()->text().toStdString();
}

TEST_F(HelpFromWindow, AboutIsInTheWindowsMenuAndIsTheTraysBox)
{
    language_ = kGerman;
    // The item is found by its label, so the text is fetched in the same language that the window
    // is using.
    ASSERT_TRUE(ChooseFromButtonMenu(
        window_->Button(IDC_MENU), QString::fromStdString(texts_->GetText("TRAY_ABOUT", kGerman))));
    CAboutDlg* about = window_->aboutBox();
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(about));
    // The tray's item shows the same box, not a second one.
    window_->OnCommand(ID_TRAY_ABOUT);
    EXPECT_EQ(window_->aboutBox(), about);
    // Without a home page its link is the installed help, shown in the program's help window.
    LinkLabel* link = about->link();
    // The label can be wider than its text, so the middle of the widget may miss the link. This
    // works out where the text is drawn, from its width in the label's font and the label's
    // alignment. With left alignment, a text 100 pixels wide in a label of 300 is clicked at 50,
    // not at 150.
    const QRect drawn = QStyle::alignedRect(link->layoutDirection(), link->alignment(),
        QSize(link->fontMetrics().horizontalAdvance(link->url().toString()), link->fontMetrics().height()),
        link->contentsRect());
    QTest::mouseClick(link, Qt::LeftButton, {}, drawn.center());
    // The help window has not been opened earlier in this test, so its presence shows that the
    // click on the link created it.
    ASSERT_NE(window_->helpWindow(), nullptr);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window_->helpWindow()));
}

} // namespace
} // namespace vexlo::ui
