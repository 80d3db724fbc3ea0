#include "ui/keyeditor/MacroPageView.h"

#include "keys/KeyName.h"
#include "session/KeyEditor.h"
#include "session/TextConversion.h"
#include "settings/TextKeys.h"
#include "settings/Texts.h"
#include "ui/keyeditor/CompositeControls.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTreeWidget>

namespace vexlo::ui {

namespace {

constexpr const char* kPressMark = "\u2193";
constexpr const char* kReleaseMark = "  \u2191";
constexpr int kColumnCount = 3;

} // namespace

MacroPageView::MacroPageView(FindControl find, const settings::Texts* texts)
    : find_(std::move(find))
    , texts_(texts)
{
}

QString MacroPageView::Text(std::string_view key, int index) const
{
    return texts_ ? QString::fromStdString(texts_->GetText(key, index)) : QString(settings::kMissingText);
}

void MacroPageView::Build()
{
    for (int id = composite::kMacroAdd; id <= composite::kEventBottom; ++id)
        if (auto* button = qobject_cast<QAbstractButton*>(find_(id)))
            button->setEnabled(false);
    if (QWidget* delay = find_(composite::kRecordDelay))
        delay->setEnabled(false);
    if (auto* list = qobject_cast<QComboBox*>(find_(composite::kMacroList))) {
        list->setEditable(false);
        list->setEnabled(false);
    }
    if (auto* count = qobject_cast<QLineEdit*>(find_(composite::kRepeatCount)))
        count->setReadOnly(true);
    if (auto* actions = qobject_cast<QTreeWidget*>(find_(composite::kActionList))) {
        actions->setColumnCount(kColumnCount);
        actions->setRootIsDecorated(false);
        actions->setSelectionMode(QAbstractItemView::NoSelection);
        actions->setEditTriggers(QAbstractItemView::NoEditTriggers);
        actions->header()->setSectionResizeMode(QHeaderView::Stretch);
        actions->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
}

void MacroPageView::Show(const session::KeyEditor& editor)
{
    const auto& macros = editor.Macros();
    const int shown = editor.ShownMacroPosition();
    if (auto* list = qobject_cast<QComboBox*>(find_(composite::kMacroList))) {
        const QSignalBlocker quiet(list);
        list->clear();
        for (const macros::MacroRecord& macro : macros)
            list->addItem(QString::fromStdString(session::Utf16ToUtf8(macro.name)));
        list->setCurrentIndex(shown);
    }
    if (auto* count = qobject_cast<QLineEdit*>(find_(composite::kRepeatCount)))
        count->setText(
            QString::number(editor.Macro() ? editor.Macro()->repeatCount : macros::kMinRepeatCount));
    auto* actions = qobject_cast<QTreeWidget*>(find_(composite::kActionList));
    if (!actions)
        return;
    actions->clear();
    if (shown < 0 || !texts_)
        return;
    QList<QTreeWidgetItem*> rows;
    const QColor grey = actions->palette().color(QPalette::Disabled, QPalette::Text);
    for (const macros::MacroEvent& event : macros[std::size_t(shown)].events) {
        auto* row = new QTreeWidgetItem({ QString::fromStdString(keys::KeyName(event.keyCode, *texts_)),
            QString::fromUtf8(event.action == macros::kActionPress ? kPressMark : kReleaseMark),
            QString::number(event.delay) });
        row->setForeground(0, grey);
        row->setForeground(1, grey);
        rows.push_back(row);
    }
    actions->addTopLevelItems(rows);
}

void MacroPageView::ApplyTexts(int index)
{
    if (auto* actions = qobject_cast<QTreeWidget*>(find_(composite::kActionList)))
        actions->setHeaderLabels({ Text(settings::textkey::MACRO_KEYS_TISHI, index),
            Text(settings::textkey::MACRO_ACTION_TISHI, index),
            Text(settings::textkey::MACRO_DELAY_MS, index) });
}

} // namespace vexlo::ui
