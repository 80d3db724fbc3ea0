// SPDX-License-Identifier: GPL-3.0-or-later

#include "KeyEditorDialog.h"

#include "ui/autoprofile/AutoProfileDialog.h"
#include "ui/autoprofile/AutoProfileView.h"
#include "ui/mainwindow/NoKeyboardPanel.h"
#include "ui/mainwindow/ProfileManagerView.h"
#include "ui/profiles/CVexlo_DlgProfile.h"
#include "ui/tray/CAboutDlg.h"
#include "ui/tray/TrayIcons.h"
#include "ui/widgets/ImageSlider.h"

#include <QAccessible>
#include <QMenu>
#include <functional>
#include <set>

namespace vexlo::ui::test {
namespace {

// Roles a person acts on: each must tell its name.
bool Interactive(QAccessible::Role role)
{
    // Entries of lists, tables and trees count too, so a named view with nameless rows still
    // fails. Roles not listed, such as plain text, may go without a name.
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::MenuItem:
    case QAccessible::ListItem:
    case QAccessible::Cell:
    case QAccessible::TreeItem:
    case QAccessible::PageTab:
    case QAccessible::Link:
        return true;
    default:
        return false;
    }
}

QString Describe(QAccessibleInterface* item)
{
    // Entries such as list cells may have no QObject of their own; the parent's object name then
    // tells where they are, or "?" when there is none.
    QObject* object = item->object();
    QString where = object
        ? QString("%1 \"%2\"").arg(object->metaObject()->className(), object->objectName())
        : QString("item of %1")
              .arg(item->parent() && item->parent()->object() ? item->parent()->object()->objectName()
                                                              : QString("?"));
    return QString("role %1, %2").arg(int(item->role())).arg(where);
}

// Calls `visit` with every shown item under `root`, as assistive tools walk them.
void ForEachShown(
    QAccessibleInterface* root, const std::function<void(QAccessibleInterface*)>& visit, int depth = 0)
{
    // The depth limit ends the walk even if the tree leads back into itself; items nested deeper
    // are not visited. `root` itself is never passed to `visit`.
    if (!root || depth > 12)
        return;
    for (int i = 0; i < root->childCount(); ++i) {
        QAccessibleInterface* child = root->child(i);
        // A hidden item is skipped together with everything under it.
        if (!child || !child->isValid() || child->state().invisible)
            continue;
        visit(child);
        ForEachShown(child, visit, depth + 1);
    }
}

// Every shown interactive element of `window` whose accessible name is empty.
QStringList UnnamedControls(QWidget& window)
{
    QStringList unnamed;
    ForEachShown(QAccessible::queryAccessibleInterface(&window), [&](QAccessibleInterface* item) {
        // A name made only of blanks counts as no name.
        if (Interactive(item->role()) && item->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << Describe(item);
    });
    return unnamed;
}

// The widget that stands for `w` in the Tab chain: an editable list for its edit field.
QWidget* ChainMember(QWidget* w)
{
    // Climbs as long as the parent hands its focus to `w`, so the inner field and its outer
    // control compare as one widget. Null goes in and comes out as null, which lets callers pass
    // focusWidget() unchecked.
    while (w && w->parentWidget() && !w->isWindow() && w->parentWidget()->focusProxy() == w)
        w = w->parentWidget();
    return w;
}

// The controls Tab should reach: shown, enabled, taking focus by Tab, and no part of another
// control that takes focus.
std::set<QWidget*> TabStops(QWidget& window)
{
    std::set<QWidget*> stops;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        // findChildren also returns what belongs to child dialogs; those are windows of their own
        // with their own Tab chain, so they are left out.
        if (w->window() != &window || !w->isVisibleTo(&window) || !w->isEnabled()
            || !(w->focusPolicy() & Qt::TabFocus))
            continue;
        bool part = false;
        // Any focus policy on an ancestor below the window makes `w` a part of that ancestor, even
        // one that takes focus by click alone.
        for (QWidget* up = w->parentWidget(); up && up != &window; up = up->parentWidget())
            part = part || up->focusPolicy() != Qt::NoFocus;
        if (!part)
            stops.insert(ChainMember(w));
    }
    return stops;
}

void Activate(QWidget& window)
{
    window.show();
    window.activateWindow();
    // QApplication::focusWidget() is null while no window of the application is active, so the key
    // presses that follow depend on this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

// Presses Tab until the focus comes back to where it began; the controls it stopped at, in
// order. A press that leaves the focus where it is (a link inside a label) is no stop.
std::vector<QWidget*> TabChain(QWidget& window, int limit = 400)
{
    std::vector<QWidget*> chain;
    // May be null when nothing has the focus; the walk then has no place to come back to and ends
    // by one of the other limits.
    QWidget* start = ChainMember(QApplication::focusWidget());
    int stayed = 0;
    for (int i = 0; i < limit && stayed < 3; ++i) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_Tab);
        QWidget* now = ChainMember(QApplication::focusWidget());
        // The focus has gone to nothing or to another window, so the round is broken off here.
        if (!now || now->window() != &window)
            break;
        // Until the first stop is found the focus is compared with the start, later with the last
        // stop. Three presses in a row that move nothing end the walk.
        if (!chain.empty() ? now == chain.back() : now == start) {
            ++stayed;
            continue;
        }
        stayed = 0;
        // The start is added when the focus returns to it, not at the beginning. With A focused
        // and B and C after it, the presses give B, C, A: each control once, the start last.
        chain.push_back(now);
        if (now == start)
            break;
    }
    return chain;
}

// Presses Tab until `target` has the focus; false when it never gets it.
bool TabTo(QWidget& window, QWidget* target)
{
    // Presses nothing when `target` already has the focus. The 400 presses are a bound for windows
    // where Tab never gets there.
    for (int i = 0; i < 400 && QApplication::focusWidget() != target; ++i)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_Tab);
    return QApplication::focusWidget() == target;
}

QString FocusName()
{
    return QApplication::focusWidget() ? QApplication::focusWidget()->accessibleName() : QString();
}

QStringList Names(const std::set<QWidget*>& widgets)
{
    QStringList names;
    for (QWidget* w : widgets)
        names << QString("%1 \"%2\"").arg(w->metaObject()->className(), w->objectName());
    // The set is ordered by address, which changes from run to run; sorting keeps the failure text
    // the same.
    names.sort();
    return names;
}

// Each shown window: names on every control, and Tab reaches every control and comes back.
void ExpectAccessible(QWidget& window, const char* what)
{
    SCOPED_TRACE(what);
    Activate(window);
    const QStringList unnamed = UnnamedControls(window);
    EXPECT_TRUE(unnamed.isEmpty()) << "controls without a name:\n  " << unnamed.join("\n  ").toStdString();

    // Gives TabChain a starting control inside this window, so that it can tell when the round is
    // complete.
    if (!QApplication::focusWidget() || QApplication::focusWidget()->window() != &window)
        QTest::keyClick(&window, Qt::Key_Tab);
    const std::set<QWidget*> stops = TabStops(window);
    const std::vector<QWidget*> chain = TabChain(window);
    ASSERT_FALSE(chain.empty()) << "Tab reaches nothing";
    EXPECT_EQ(chain.back(), ChainMember(QApplication::focusWidget()));
    const std::set<QWidget*> reached(chain.begin(), chain.end());
    std::set<QWidget*> missed;
    // Checked in one direction: a stop that TabStops did not expect is no failure, an expected one
    // that Tab misses is.
    for (QWidget* w : stops)
        if (!reached.count(w))
            missed.insert(w);
    EXPECT_TRUE(missed.empty()) << "Tab never reaches:\n  " << Names(missed).join("\n  ").toStdString();
    // A chain that circles without meeting its start holds repeats. If Tab goes from A to B and
    // then between B and C, the chain grows to 400 entries but `reached` holds two.
    EXPECT_EQ(chain.size(), reached.size()) << "Tab did not come back to where it began";
}

// Adds nothing to the base fixture, but gives these tests a suite name of their own.
class AccessibleWindows : public KeyEditorDialog { };

TEST_F(AccessibleWindows, EveryControlOfTheMainWindowHasANameAndTabReachesIt)
{
    // Names and Tab stops are taken from what is shown at that moment, so the window is walked
    // again once the panel is on.
    ExpectAccessible(*window_, "lighting panel off");
    PanelOn();
    ExpectAccessible(*window_, "lighting panel on");
}

TEST_F(AccessibleWindows, WithoutAKeyboardTabGoesRoundTheButtonsAboveThePanelOnly)
{
    ASSERT_TRUE(window_->SendMessage(WM_KEYBOARD_REMOVED, 0));
    Activate(*window_);
    ASSERT_TRUE(window_->noKeyboardPanel()->isVisible());
    // Puts the focus on a first control, so the walk below starts from a place it can return to.
    QTest::keyClick(window_.get(), Qt::Key_Tab);
    std::vector<QWidget*> chain = TabChain(*window_);
    const std::set<QWidget*> reached(chain.begin(), chain.end());
    // Compared for equality, unlike in ExpectAccessible: one stop more would be a control under
    // the panel.
    EXPECT_EQ(reached,
        (std::set<QWidget*> {
            window_->Button(IDC_HELP), window_->Button(IDC_MINIMIZE), window_->Button(IDC_CLOSE) }));
    EXPECT_EQ(chain.size(), reached.size());
}

// The objects of the shown items of `window`.
std::set<QObject*> ShownItems(QWidget& window)
{
    std::set<QObject*> shown;
    ForEachShown(QAccessible::queryAccessibleInterface(&window), [&](QAccessibleInterface* item) {
        // Items without a QObject are left out, as the callers compare by object.
        if (item->object())
            shown.insert(item->object());
    });
    return shown;
}

TEST_F(AccessibleWindows, WithoutAKeyboardTheControlsUnderThePanelLeaveTheAccessibilityTree)
{
    ASSERT_TRUE(window_->SendMessage(WM_KEYBOARD_REMOVED, 0));
    Activate(*window_);
    NoKeyboardPanel* panel = window_->noKeyboardPanel();
    ASSERT_TRUE(panel->isVisible());
    const std::set<QObject*> above
        = { window_->Button(IDC_HELP), window_->Button(IDC_MINIMIZE), window_->Button(IDC_CLOSE) };
    QStringList covered;
    int inPanel = 0;
    for (QObject* object : ShownItems(*window_)) {
        // An object that is no widget casts to null, for which isAncestorOf answers false; it then
        // counts as covered unless it is listed in `above`.
        if (object == panel || panel->isAncestorOf(qobject_cast<QWidget*>(object)))
            ++inPanel;
        else if (!above.count(object))
            covered << QString("%1 \"%2\"").arg(object->metaObject()->className(), object->objectName());
    }
    EXPECT_TRUE(covered.isEmpty()) << "covered but told:\n  " << covered.join("\n  ").toStdString();
    EXPECT_GT(inPanel, 2) << "the panel, its title and its text";

    // With the keyboard back, so are the controls.
    window_->ReportKeyboardPresence(true);
    ASSERT_FALSE(panel->isVisible());
    const std::set<QObject*> shown = ShownItems(*window_);
    EXPECT_TRUE(shown.count(window_->Button(IDC_PROFILE1)));
    EXPECT_TRUE(shown.count(window_->Control("CONTROL_DengStaPic")));
    EXPECT_FALSE(shown.count(panel));
}

TEST_F(AccessibleWindows, TheLightingAndMulticolourSwitchesAreTogglesThatTellTheirState)
{
    PanelOn();
    Activate(*window_);
    // The first mode that offers the multicolour switch.
    for (int code = 0; code < 32 && !window_->Control("CONTROL_FYSJSStaPic")->isVisibleTo(window_.get());
         ++code)
        if (const int position = session_->Lighting().ModeTable().PositionOf(code); position >= 0)
            session_->Lighting().OnModeSelected(position);
    for (const char* key : { "CONTROL_FYSJSStaPic", "CONTROL_DengStaPic" }) {
        SCOPED_TRACE(key);
        QWidget* toggle = window_->Control(key);
        ASSERT_NE(toggle, nullptr);
        ASSERT_TRUE(toggle->isVisibleTo(window_.get()));
        QAccessibleInterface* item = QAccessible::queryAccessibleInterface(toggle);
        ASSERT_NE(item, nullptr);
        // Qt has Button and PushButton as two names for one role, so this is a role Interactive()
        // accepts.
        EXPECT_EQ(item->role(), QAccessible::Button);
        EXPECT_TRUE(item->state().checkable);
        // Two clicks check both directions, on and off, whichever state the switch starts in.
        for (int click = 0; click < 2; ++click) {
            const bool before = item->state().checked;
            QTest::mouseClick(toggle, Qt::LeftButton);
            EXPECT_TRUE(item->state().checkable);
            EXPECT_NE(item->state().checked, before) << "click " << click;
        }
    }
}

TEST_F(AccessibleWindows, EveryPageOfTheKeyEditorHasNamesAndATabChain)
{
    ClickKey(kKeyA);
    ASSERT_TRUE(editor_->isVisible());
    const struct {
        int page;
        const char* name;
    } pages[] = { { id::kSingleKeyPage, "key page" }, { id::kMacroPage, "macro page" },
        { id::kMediaPage, "multimedia page" }, { id::kFunctionPage, "function page" } };
    for (const auto& page : pages) {
        // The page has to be opened first, since ExpectAccessible sees only shown controls.
        Click(page.page);
        ExpectAccessible(*editor_, page.name);
    }
}

TEST_F(AccessibleWindows, TheProfileManagerRulesAndAboutHaveNamesAndTabChains)
{
    window_->OnCommand(IDC_PROFILES);
    CVexlo_DlgProfile& manager = window_->profileManager().Dialog();
    ASSERT_TRUE(manager.isVisible());
    ExpectAccessible(manager, "profile manager");
    manager.close();

    window_->autoProfile().OpenRules();
    AutoProfileDialog* rules = window_->autoProfile().Dialog();
    ASSERT_NE(rules, nullptr);
    ExpectAccessible(*rules, "rules");
    rules->close();

    window_->OnCommand(ID_TRAY_ABOUT);
    ASSERT_NE(window_->aboutBox(), nullptr);
    ExpectAccessible(*window_->aboutBox(), "about");
}

TEST_F(AccessibleWindows, TabThenEnterOrSpacePressesAnImageButtonAsAClickDoes)
{
    Activate(*window_);
    ASSERT_TRUE(TabTo(*window_, window_->Button(IDC_HELP)));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(helpRequests_, 1);

    // Button numbers and profile numbers both count up from the first: IDC_PROFILE1 + 1 is the
    // second button and selects profile 1, the first being 0.
    ASSERT_TRUE(TabTo(*window_, window_->Button(IDC_PROFILE1 + 1)));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(keyboard_->ActiveProfile(), 1);
    EXPECT_TRUE(window_->Button(IDC_PROFILE1 + 1)->isSelected());
    EXPECT_TRUE(window_->isVisible()); // Enter and Escape still neither apply nor close the window
    QTest::keyClick(window_.get(), Qt::Key_Escape);
    EXPECT_TRUE(window_->isVisible());
}

TEST_F(AccessibleWindows, ArrowKeysWalkTheKeyGridAndSpaceOpensTheKey)
{
    Activate(*window_);
    ASSERT_TRUE(TabTo(*window_, window_->Button(kKeyA)));
    // The name gives the key's label, then a comma, then what the key does. The walk below
    // compares just the label.
    EXPECT_EQ(FocusName(), "A, factory function");
    const struct {
        Qt::Key arrow;
        const char* lands;
    } walk[] = { { Qt::Key_Right, "S" }, { Qt::Key_Right, "D" }, { Qt::Key_Up, "E" }, { Qt::Key_Up, "3" },
        { Qt::Key_Down, "W" }, { Qt::Key_Down, "S" }, { Qt::Key_Down, "Z" }, { Qt::Key_Right, "X" },
        { Qt::Key_Up, "S" }, { Qt::Key_Left, "A" }, { Qt::Key_Up, "Q" }, { Qt::Key_Up, "1" },
        { Qt::Key_Right, "2" }, { Qt::Key_Up, "F1" }, { Qt::Key_Down, "2" }, { Qt::Key_Left, "1" },
        { Qt::Key_Down, "Q" }, { Qt::Key_Down, "A" } };
    // Between two keys above or below: the left one; Up from 2 is F1, not a G key beside the rows.
    for (const auto& step : walk) {
        // Each arrow goes to the key the last step landed on, so the table is one path and its
        // order matters. Up and Down need not undo each other: Up from E lands on 3, but Down from
        // 3 lands on W, the left one of the two keys below.
        QTest::keyClick(QApplication::focusWidget(), step.arrow);
        EXPECT_EQ(FocusName().section(',', 0, 0).toStdString(), step.lands)
            << "after " << step.arrow << " at " << QApplication::focusWidget()->objectName().toStdString();
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(editor_->isVisible());
    // The walk ends on A, where it began, so Space must open that key.
    EXPECT_EQ(session_->Editor().ControlId(), kKeyA);
}

TEST_F(AccessibleWindows, NamesFollowTheKeysAssignmentAndTheSlidersPosition)
{
    ClickKey(kKeyA);
    Tap(kEvB);
    Click(id::kOk);
    // The second part now names the new assignment where an untouched key says "factory function".
    EXPECT_EQ(window_->Button(kKeyA)->accessibleName(), "A, sends B");
    EXPECT_EQ(window_->Button(kKeyA)->accessibleDescription(), "A - assigned (key: B)");
    EXPECT_EQ(window_->Button(IDC_REPORT1)->accessibleName(), "Report rate, 1000 Hz");

    PanelOn();
    auto* brightness = qobject_cast<ImageSlider*>(window_->Control("CONTROL_LightSlider"));
    ASSERT_NE(brightness, nullptr);
    Activate(*window_);
    ASSERT_TRUE(TabTo(*window_, brightness));
    // Home goes to the lowest position from wherever the slider stood, which makes the next Right
    // a known step from 0 to 1.
    QTest::keyClick(brightness, Qt::Key_Home);
    EXPECT_EQ(brightness->accessibleName(), "Brightness, 0 of 5");
    QTest::keyClick(brightness, Qt::Key_Right);
    EXPECT_EQ(brightness->accessibleName(), "Brightness, 1 of 5");
    // The name, the session's view and the accessible value must all tell the same position, here
    // 1.
    EXPECT_EQ(session_->Lighting().View().brightnessPosition, 1);
    QAccessibleInterface* slider = QAccessible::queryAccessibleInterface(brightness);
    ASSERT_NE(slider->valueInterface(), nullptr);
    EXPECT_EQ(slider->valueInterface()->currentValue().toInt(), 1);
    EXPECT_EQ(slider->role(), QAccessible::Slider);
}

TEST_F(AccessibleWindows, EscapeLeavesACellEditThenClosesEveryDialogAsCancelDoes)
{
    // The 9 matches the id of the macro stored below, which ties key A to it.
    const keys::KeyEntry playsMacro { keys::KIND_MACRO, 1, 9, 0, 0 };
    {
        profiles::ConfigImage& image = session_->Context().Image();
        // The block ends the lock before the key is clicked; editor code that takes CfgLock on
        // this thread could otherwise wait forever.
        std::lock_guard lock(image.CfgLock);
        macros::MacroRecord macro;
        macro.id = 9;
        macro.name = u"Salute";
        // The first number of an event is the one the action list shows in column 2: 30 for the
        // press in row 0.
        macro.events = { { 30, 0x01E, macros::kActionPress }, { 0, 0x01E, macros::kActionRelease } };
        image.macros = { macro };
        image.SetEntry(keyboard_->ActiveProfile(), kIndexA, playsMacro);
    }
    ClickKey(kKeyA);
    Activate(*editor_);
    auto* actions = qobject_cast<QTreeWidget*>(editor_->Control(id::kActionList));
    ASSERT_NE(actions, nullptr);
    actions->setCurrentItem(actions->topLevelItem(0));
    actions->editItem(actions->topLevelItem(0), 2);
    // The line edit exists only while a cell is being edited, so finding it proves that the edit
    // was opened.
    auto* pause = actions->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(pause, nullptr);
    pause->selectAll();
    QTest::keyClicks(pause, "500");
    QTest::keyClick(pause, Qt::Key_Escape); // leaves the cell, not the dialog
    // Lets queued work from closing the cell edit run before the dialog is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(editor_->isVisible());
    // The typed 500 was dropped and the cell shows the stored 30 again.
    EXPECT_EQ(actions->topLevelItem(0)->text(2), "30");

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(editor_->isVisible());
    EXPECT_FALSE(session_->Editor().IsOpen());
    // Escape left the key's entry as it was set up, with nothing of the edit applied.
    EXPECT_EQ(Entry(kIndexA), playsMacro);

    window_->OnCommand(IDC_PROFILES);
    window_->autoProfile().OpenRules();
    window_->OnCommand(ID_TRAY_ABOUT);
    for (QWidget* dialog :
        { static_cast<QWidget*>(window_->aboutBox()), static_cast<QWidget*>(window_->autoProfile().Dialog()),
            static_cast<QWidget*>(&window_->profileManager().Dialog()) }) {
        SCOPED_TRACE(dialog->objectName().toStdString());
        // All three dialogs are open at once, so each is made active first; otherwise Escape would
        // go to whichever held the focus.
        Activate(*dialog);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_FALSE(dialog->isVisible());
    }
}

} // namespace
} // namespace vexlo::ui::test
