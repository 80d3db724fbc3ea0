// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/keyeditor/MacroPageView.h"

#include "keys/KeyName.h"
#include "keys/KeyTables.h"
#include "session/ConfigSession.h"
#include "session/TextConversion.h"
#include "settings/TextKeys.h"
#include "settings/Texts.h"
#include "ui/keyeditor/ActionCellDelegate.h"
#include "ui/keyeditor/CompositeControls.h"
#include "ui/skin/CPngButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <utility>

namespace vexlo::ui {

namespace {

namespace id = composite;

// A press shows as a down arrow, a release as an up arrow behind two spaces, which sets releases
// apart from presses in the action column. The same strings serve as the choices of the action
// cell editor, see ApplyTexts.
constexpr const char* kPressMark = "\u2193";
constexpr const char* kReleaseMark = "  \u2191";
constexpr int kColumnCount = 3;

// The buttons that act on the shown macro's events, enabled exactly while a macro is shown.
constexpr std::array kEventButtons = { id::kMacroRecord, id::kEventDelete, id::kEventsClear, id::kEventTop,
    id::kEventUp, id::kEventDown, id::kEventBottom };

// A value other than kActionPress reads as a release, so there is no third mark for an unknown
// action.
QString MarkOf(uint16_t action)
{
    return QString::fromUtf8(action == macros::kActionPress ? kPressMark : kReleaseMark);
}

} // namespace

// Just stores its arguments; the controls may not exist yet, so the lookups wait for Build. The
// session is asked for again at each use instead of being kept, so a null result turns an edit or
// a Show into nothing, and a changed session is picked up at the next call. Edits go to the
// session's macro editor and recorder, and Show reads the result back from them, so the controls
// hold no macro data of their own.
MacroPageView::MacroPageView(
    FindControl find, const settings::Texts* texts, CurrentSession session, QObject* parent)
    : QObject(parent)
    , find_(std::move(find))
    , texts_(texts)
    , session_(std::move(session))
{
}

QString MacroPageView::Text(std::string_view key, int index) const
{
    return texts_ ? QString::fromStdString(texts_->GetText(key, index)) : QString(settings::kMissingText);
}

void MacroPageView::Build()
{
    auto* actions = qobject_cast<QTreeWidget*>(find_(id::kActionList));
    if (actions) {
        actions->setColumnCount(kColumnCount);
        actions->setRootIsDecorated(false);
        actions->setSelectionMode(QAbstractItemView::SingleSelection);
        // The first click on a row selects it; a click on the row already selected, or a double
        // click, opens the cell editor.
        actions->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::DoubleClicked);
        // The key column takes the room the action and pause columns leave; those are as
        // wide as their titles (their cells are short: a mark, a number).
        actions->header()->setStretchLastSection(false);
        actions->header()->setSectionResizeMode(QHeaderView::Stretch);
        actions->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
        actions->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
        actions->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The hooks run long after Build, so each one asks for the session at the time of the edit
        // and drops the edit when there is none.
        ActionCellDelegate::Hooks hooks;
        // A recording ends as soon as a pause is edited. Otherwise the typed digits could be
        // recorded as key events, and the new rows would make ShowRows rebuild the list under the
        // open cell editor.
        hooks.pauseEditStarts = [this] {
            if (session::ConfigSession* s = session_())
                s->Recorder().Stop();
        };
        hooks.keyChosen = [this](int row, int position) {
            if (session::ConfigSession* s = session_())
                s->Macros().EditKey(row, position);
        };
        hooks.actionChosen = [this](int row, int action) {
            if (session::ConfigSession* s = session_())
                s->Macros().EditAction(row, uint16_t(action));
        };
        hooks.pauseEdited = [this](int row, const QString& digits) {
            if (session::ConfigSession* s = session_())
                s->Macros().EditPause(row, digits.toStdString());
        };
        // The list is the parent and so deletes the delegate; setItemDelegate alone would not take
        // ownership. The pointer is kept because ApplyTexts renews the choices on a language
        // change.
        delegate_ = new ActionCellDelegate(std::move(hooks), actions);
        actions->setItemDelegate(delegate_);
        // Carries the user's choice of row to the macro editor, with -1 when no row is current.
        // ShowRows blocks the list's signals while it sets the current row itself, so its own
        // changes do not come back through here.
        connect(actions, &QTreeWidget::currentItemChanged, this, [this, actions](QTreeWidgetItem* item) {
            if (session::ConfigSession* s = session_())
                s->Macros().SelectRow(item ? actions->indexOfTopLevelItem(item) : -1);
        });
    }
    if (auto* list = qobject_cast<QComboBox*>(find_(id::kMacroList))) {
        list->setEditable(true);
        // The typed text names the shown macro; it never becomes an item of its own.
        list->setInsertPolicy(QComboBox::NoInsert);
        // Completing a typed name to a longer one would make renaming to a prefix impossible.
        list->setCompleter(nullptr);
        list->lineEdit()->setMaxLength(int(settings::kTextBufferChars) - 1);
        // textEdited fires for typing but not for setText, so a name written by ShowMacroList does
        // not count as a pending rename.
        connect(list->lineEdit(), &QLineEdit::textEdited, this,
            [this](const QString& text) { typedName_ = text; });
        // Comes on Enter and on loss of focus. A second call for the same name does nothing, as
        // the first one has emptied typedName_.
        connect(list->lineEdit(), &QLineEdit::editingFinished, this, &MacroPageView::CommitTypedName);
    }
    if (auto* count = qobject_cast<QLineEdit*>(find_(id::kRepeatCount))) {
        count->setReadOnly(false);
        connect(count, &QLineEdit::textEdited, this,
            [this](const QString& text) { OnRepeatEdited(text, false); });
        // This signal carries no text, so the field is read here. It is the call that may correct
        // a field left empty.
        connect(
            count, &QLineEdit::editingFinished, this, [this, count] { OnRepeatEdited(count->text(), true); });
    }
}

// Without a pending name this returns at once, so callers can run it before any action without
// checking first.
void MacroPageView::CommitTypedName()
{
    if (!typedName_)
        return;
    // The name is taken out before Rename runs, so a Show during the rename sees nothing pending
    // and may write the field. It is also dropped when there is no session, and cannot reach a
    // later one.
    const QString name = *std::exchange(typedName_, std::nullopt);
    session::ConfigSession* s = session_();
    if (!s)
        return;
    s->Macros().Rename(session::Utf8ToUtf16(name.toStdString()));
    // The field shows the name the macro got, also when it is unchanged or a default one.
    ShowMacroList();
}

// Runs for each typed character and once more when the field is left. The macro editor turns the
// text into a number, and the field is rewritten only when it reads differently: if 007 is typed
// and the editor keeps 7, the field changes to 7.
void MacroPageView::OnRepeatEdited(const QString& text, bool finished)
{
    session::ConfigSession* s = session_();
    // An emptied field is corrected only when the user leaves it, so a new number can be typed.
    if (!s || (text.isEmpty() && !finished))
        return;
    // Leaving the field unchanged is not an edit: with a count of 5 and the text 5, SetRepeatText
    // is not called.
    if (finished && text == QString::number(s->Macros().RepeatCount()))
        return;
    const int value = s->Macros().SetRepeatText(text.toStdString());
    auto* count = qobject_cast<QLineEdit*>(find_(id::kRepeatCount));
    // setText moves the cursor to the end, so a text that already matches is left alone. It does
    // not fire textEdited, so this method is not entered again.
    if (count && count->text() != QString::number(value))
        count->setText(QString::number(value));
}

// The index is kept because Show needs it later for the Record button, whose text changes with the
// recorder's state. The choices are renewed before Show runs.
void MacroPageView::ApplyTexts(int index)
{
    languageIndex_ = index;
    if (auto* actions = qobject_cast<QTreeWidget*>(find_(id::kActionList)))
        actions->setHeaderLabels({ Text(settings::textkey::MACRO_KEYS_TISHI, index),
            Text(settings::textkey::MACRO_ACTION_TISHI, index),
            Text(settings::textkey::MACRO_DELAY_MS, index) });
    if (delegate_ && texts_) {
        QStringList names;
        // The names keep the order of NewKeyList, so the position of a choice is its place in that
        // table.
        for (const keys::NewKey& key : keys::NewKeyList)
            names << QString::fromStdString(keys::KeyName(key.code, *texts_));
        delegate_->SetChoices(names, { MarkOf(macros::kActionPress), MarkOf(macros::kActionRelease) });
    }
    // -2 is no macro's index and also differs from -1, so ShowRows sees a change and rebuilds the
    // rows even when the events are the same.
    shownMacro_ = -2; // key names change with the language
    Show();
}

// Brings the list's items, its current entry and its name field in line with the macro editor. It
// uses the session without a check: both callers, Show and CommitTypedName, have returned already
// when there is none.
void MacroPageView::ShowMacroList()
{
    const session::MacroEditor& editor = session_()->Macros();
    auto* list = qobject_cast<QComboBox*>(find_(id::kMacroList));
    if (!list)
        return;
    // Refilling the list and setting its index would otherwise signal as if a macro had been
    // chosen.
    const QSignalBlocker quiet(list);
    QStringList names;
    for (const macros::MacroRecord& macro : editor.Macros())
        names << QString::fromStdString(session::Utf16ToUtf8(macro.name));
    QStringList current;
    for (int i = 0; i < list->count(); ++i)
        current << list->itemText(i);
    // The items are compared by text and refilled only on a difference, which covers added,
    // deleted, renamed and reordered macros alike.
    if (current != names) {
        list->clear();
        list->addItems(names);
    }
    if (list->currentIndex() != editor.Selected())
        list->setCurrentIndex(editor.Selected());
    // With no macro selected the index is negative, so the name is empty and names is not indexed.
    const QString shownName = editor.Selected() >= 0 ? names[editor.Selected()] : QString();
    // What the user is typing stays until the macro editor has taken it.
    if (!typedName_ && list->lineEdit()->text() != shownName)
        list->lineEdit()->setText(shownName);
}

// Works in two steps: it rebuilds the items if the events or the macro changed, then makes the
// editor's row current. A mere change of row skips the rebuild, which would destroy an open cell
// editor. Like ShowMacroList, it relies on the caller having checked the session.
void MacroPageView::ShowRows()
{
    const session::MacroEditor& editor = session_()->Macros();
    auto* actions = qobject_cast<QTreeWidget*>(find_(id::kActionList));
    if (!actions)
        return;
    // clear() and setCurrentItem() would otherwise fire currentItemChanged, and the handler in
    // Build would overwrite the macro editor's row with the list's passing state.
    const QSignalBlocker quiet(actions);
    const auto& rows = editor.Actions().Rows();
    // The macro index is compared too, because two macros can hold equal events and switching
    // between them must still count as a change.
    if (rows != shownRows_ || editor.Selected() != shownMacro_) {
        actions->clear();
        QList<QTreeWidgetItem*> items;
        // The disabled text colour goes to the key and action cells; the pause cell keeps the
        // normal one.
        const QColor grey = actions->palette().color(QPalette::Disabled, QPalette::Text);
        for (const macros::MacroEvent& event : rows) {
            auto* item = new QTreeWidgetItem(
                { texts_ ? QString::fromStdString(keys::KeyName(event.keyCode, *texts_)) : QString(),
                    MarkOf(event.action), QString::number(event.delay) });
            // The cell texts depend on the language, so the delegate's columns also carry plain
            // numbers: the key's list position here and the action below.
            item->setData(
                ActionCellDelegate::kKeyColumn, Qt::UserRole, int(keys::ListPositionOf(event.keyCode)));
            item->setData(ActionCellDelegate::kActionColumn, Qt::UserRole, int(event.action));
            item->setForeground(ActionCellDelegate::kKeyColumn, grey);
            item->setForeground(ActionCellDelegate::kActionColumn, grey);
            // Items of a tree widget are not editable by default; without this flag the edit
            // triggers set in Build open nothing.
            item->setFlags(item->flags() | Qt::ItemIsEditable);
            items.push_back(item);
        }
        actions->addTopLevelItems(items);
        shownRows_ = rows;
        shownMacro_ = editor.Selected();
    }
    // Looked up after the rebuild, since clear() deleted the earlier items. A negative row gives
    // no item.
    const int selected = editor.Actions().Selected();
    QTreeWidgetItem* item = selected >= 0 ? actions->topLevelItem(selected) : nullptr;
    if (actions->currentItem() != item) {
        actions->setCurrentItem(item);
        if (item)
            actions->scrollToItem(item);
    }
    // Current and selected are separate states in Qt, so a row could stay highlighted although
    // none is current.
    if (!item)
        actions->clearSelection();
}

// Can be called at any time and as often as wanted: it reads the state and writes the controls.
// Without a session the controls stay as they are.
void MacroPageView::Show()
{
    session::ConfigSession* s = session_();
    if (!s)
        return;
    const session::MacroEditor& editor = s->Macros();
    const session::MacroRecorder& recorder = s->Recorder();
    ShowMacroList();
    ShowRows();
    const bool recording = recorder.Recording();
    const bool shown = editor.Selected() >= 0;
    // Locked during a recording, so the user cannot switch, add or delete macros while events
    // arrive. The Record button is not among them, as it must stay usable to stop.
    for (int controlId : { id::kMacroList, id::kMacroAdd, id::kMacroDelete })
        if (QWidget* w = find_(controlId))
            w->setEnabled(!recording);
    for (int controlId : kEventButtons)
        if (QWidget* w = find_(controlId))
            w->setEnabled(shown);
    if (auto* record = qobject_cast<CPngButton*>(find_(id::kMacroRecord))) {
        record->setText(Text(recorder.ButtonTextKey(), languageIndex_));
        record->SetSelected(recording);
    }
    // The tick follows the recorder's option, not the click itself, and just the value 1 ticks the
    // box.
    if (auto* option = qobject_cast<QCheckBox*>(find_(id::kRecordDelay)))
        option->setChecked(recorder.DelayOption() == 1);
    auto* count = qobject_cast<QLineEdit*>(find_(id::kRepeatCount));
    const QString repeat = QString::number(editor.RepeatCount());
    // A focused field that was just emptied is left empty. Otherwise a refresh would put the old
    // number back before the user typed the first new digit.
    if (count && count->text() != repeat && !(count->hasFocus() && count->text().isEmpty()))
        count->setText(repeat);
}

// True tells the dialog that the click is dealt with and needs only a refresh; false lets the
// dialog try its own buttons. The first four cases return directly, while the event buttons break
// out to the shared focus step below.
bool MacroPageView::OnButton(int controlId)
{
    session::ConfigSession* s = session_();
    if (!s)
        return false;
    session::MacroEditor& editor = s->Macros();
    switch (controlId) {
    case id::kMacroAdd:
        editor.Add();
        return true;
    case id::kMacroDelete:
        editor.Delete();
        return true;
    case id::kMacroRecord:
        s->Recorder().Toggle();
        return true;
    case id::kRecordDelay:
        s->Recorder().FlipDelayOption();
        return true;
    case id::kEventDelete:
        editor.DeleteRow();
        break;
    case id::kEventsClear:
        editor.ClearRows();
        break;
    case id::kEventTop:
        editor.MoveRow(session::RowMove::Top);
        break;
    case id::kEventUp:
        editor.MoveRow(session::RowMove::Up);
        break;
    case id::kEventDown:
        editor.MoveRow(session::RowMove::Down);
        break;
    case id::kEventBottom:
        editor.MoveRow(session::RowMove::Bottom);
        break;
    default:
        return false;
    }
    // The event buttons leave the focus on the list, so the keys keep moving in it.
    if (QWidget* actions = find_(id::kActionList))
        actions->setFocus(Qt::OtherFocusReason);
    return true;
}

bool MacroPageView::OnListChosen(int controlId, int index)
{
    if (controlId != id::kMacroList)
        return false;
    // Must come before PickMacro: Rename is given no index, so after the switch the typed name
    // would go to the newly chosen macro.
    CommitTypedName();
    if (session::ConfigSession* s = session_())
        s->Editor().PickMacro(index);
    return true;
}

} // namespace vexlo::ui
