// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/app/HelpPage.h"

#include "ui/widgets/ProgramStyle.h"

namespace vexlo::ui {

QPalette ProgramPalette()
{
    const QColor window(0x17, 0x1b, 0x22), base(0x16, 0x1a, 0x20), button(0x24, 0x29, 0x33);
    const QColor text(0xe4, 0xe4, 0xe4), disabledText(0x6b, 0x72, 0x7e);
    QPalette palette(button, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, QColor(0x1a, 0x1f, 0x26));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::ButtonText, QColor(0xe8, 0xeb, 0xf0));
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::Highlight, QColor(0x1f, 0x5b, 0x92));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, QColor(0x20, 0x25, 0x2e));
    palette.setColor(QPalette::ToolTipText, QColor(0xe8, 0xeb, 0xf0));
    palette.setColor(QPalette::PlaceholderText, QColor(0x8a, 0x92, 0xa0));
    palette.setColor(QPalette::Link, QColor(0x3d, 0xa5, 0xff));
    palette.setColor(QPalette::LinkVisited, QColor(0xb0, 0x7c, 0xff));
    for (QPalette::ColorRole role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
        palette.setColor(QPalette::Disabled, role, disabledText);
    return palette;
}

void ApplyProgramLook(QApplication& app)
{
    app.setStyle(new ProgramStyle);
    app.setPalette(ProgramPalette());
    app.setStyleSheet(ProgramStyleSheet());
}

QString ProgramStyleSheet()
{
    return QStringLiteral(R"(
QWidget { font-family: "DejaVu Sans"; font-size: 9pt; color: #e4e4e4; }
QLabel { background: transparent; color: #c9ced8; }
QDialog#AboutBox, QDialog#AutoProfileDialog, QDialog#AutoProfileRuleEditor, QMessageBox, QMenu {
  background: #171b22; }
QMenu { border: 1px solid #2f3642; padding: 4px; }
QMenu::item { padding: 6px 22px; border-radius: 5px; }
QMenu::item:selected { background: #1f3b5c; color: #ffffff; }
QComboBox, QLineEdit { background: #1f242d; border: 1px solid #363d4a; border-radius: 6px;
  padding: 3px 8px; color: #e8ebf0; selection-background-color: #1f5b92; }
QComboBox:hover, QLineEdit:hover { border-color: #3da5ff; }
QComboBox::drop-down { border: none; width: 20px; }
QComboBox QAbstractItemView { background: #1b1f27; border: 1px solid #363d4a;
  selection-background-color: #1f3b5c; }
QPushButton { background: #242933; border: 1px solid #38404c; border-radius: 7px;
  padding: 5px 16px; color: #e8ebf0; }
QPushButton:hover { border-color: #3da5ff; }
QPushButton:pressed { background: #174a7a; }
QToolButton#other { background: #242933; border: 1px solid #38404c; border-radius: 6px;
  padding: 4px 10px; color: #e8ebf0; }
QToolButton#other:hover { border-color: #3da5ff; }
QTreeWidget, QListWidget { background: #161a20; alternate-background-color: #1a1f26;
  border: 1px solid #2f3642; border-radius: 6px; }
QTableWidget { background: #161a20; alternate-background-color: #1a1f26; border: 1px solid #2f3642;
  gridline-color: #262c36; color: #e4e4e4; selection-background-color: #1f3b5c; selection-color: #ffffff; }
QHeaderView { background: #1f242d; }
QHeaderView::section { background: #1f242d; color: #9aa3b1; border: none; padding: 4px 6px; }
QToolTip { background: #20252e; color: #e8ebf0; border: 1px solid #3da5ff; padding: 4px; }
QCheckBox { background: transparent; }
QComboBox:focus, QLineEdit:focus, QPushButton:focus, QToolButton#other:focus, QTreeWidget:focus,
QListWidget:focus, QTableWidget:focus { border-color: #ffffff; }
)");
}

} // namespace vexlo::ui
