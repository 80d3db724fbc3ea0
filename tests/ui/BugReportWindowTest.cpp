// SPDX-License-Identifier: GPL-3.0-or-later

#include "BoundWindow.h"

#include "settings/TextKeys.h"

#include <QMenu>
#include <fstream>

namespace vexlo::ui {
namespace {

// The window over a keyboard served as a hidraw tree, as the program finds one.
class BugReportWindow : public BoundWindow {
protected:
    BugReportWindow()
        : BoundWindow(true)
    {
    }
};

TEST_F(BugReportWindow, TheButtonMenusItemSavesTheReportAndSaysWhere)
{
    Attach();
    const std::filesystem::path file = std::filesystem::path(folder_.path().toStdString()) / "report.txt";
    prompts_->fileAnswers = { file };
    const QString item = QString::fromStdString(texts_->GetText(settings::textkey::MENU_SAVE_REPORT));

    // The menu opens where the pointer is, in a loop of its own: its item is clicked once it
    // shows; then the message that follows is read and closed.
    bool clicked = false;
    auto* menuWatch = new QTimer(&Answerers());
    menuWatch->setInterval(10);
    QObject::connect(menuWatch, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        menuWatch->stop();
        for (QAction* action : menu->actions())
            if (action->text() == item) {
                clicked = true;
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                return;
            }
        menu->close();
    });
    menuWatch->start();
    QString message;
    AnswerNextModal([&](QWidget* box) {
        message = qobject_cast<QMessageBox*>(box)->text();
        ClickBoxButton(box, QMessageBox::Ok);
    });
    QTest::mouseClick(window_->Button(IDC_MENU), Qt::LeftButton);
    ASSERT_TRUE(clicked) << "no item " << item.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !message.isEmpty(); }));

    EXPECT_TRUE(message.contains(QString::fromStdString(file.string()))) << message.toStdString();
    ASSERT_EQ(prompts_->fileChoices.size(), 1u);
    EXPECT_EQ(prompts_->fileChoices[0].initialName, "vexlo-report.txt");
    std::ifstream in(file);
    const std::string report((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(report.find("ok      status    "), std::string::npos) << report;
    EXPECT_NE(report.find("status block (44 bytes)"), std::string::npos) << report;
}

} // namespace
} // namespace vexlo::ui
