// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/keyeditor/Vexlo_DlgComposite.h"

#include "keys/KeyName.h"
#include "keys/KeyTables.h"
#include "session/ConfigSession.h"
#include "session/KeyEditorPlacement.h"
#include "session/OnScreenKeyboard.h"
#include "settings/TextKeys.h"
#include "settings/Texts.h"
#include "ui/common/SessionSignals.h"
#include "ui/common/WindowPrompts.h"
#include "ui/keyeditor/CompositeWidgets.h"
#include "ui/keyeditor/InputEventClock.h"
#include "ui/keyeditor/KeyCaptureField.h"
#include "ui/keyeditor/KeyCaptureGrab.h"
#include "ui/keyeditor/MacroRecordGrab.h"
#include "ui/skin/CPngButton.h"
#include "ui/widgets/AccessibleWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalBlocker>

#include <algorithm>
#include <cstdlib>

namespace vexlo::ui {

namespace {

namespace id = composite;
using session::EditorPage;

// The buttons the macro-only mode greys out with the macro2 pictures.
constexpr std::array kMacroOnlyGreyed
    = { id::kSingleKeyPage, id::kMediaPage, id::kFunctionPage, id::kTitle, id::kClear };

// Tells whether a control belongs on the shown page. MacroOnly gives false here because that
// answer depends on the editor's mode, not on the page; Refresh tests for it before calling.
bool OnPage(PageOf page, EditorPage shown)
{
    switch (page) {
    case PageOf::Always:
        return true;
    case PageOf::SingleKey:
        return shown == EditorPage::SingleKey;
    case PageOf::Macro:
        return shown == EditorPage::Macro;
    case PageOf::Media:
        return shown == EditorPage::Media;
    case PageOf::Function:
        return shown == EditorPage::Function;
    case PageOf::MacroOnly:
        return false;
    }
    return false;
}

// What belongs to each page: its page background, its page button and the control a click
// on the page background focuses.
struct PageFacts {
    EditorPage page;
    PictureSet background;
    int button;
    int mainControl;
};
// Searched by page, not indexed by its value, so the order is free except for the first row, which
// FactsOf uses as its fallback. A new page needs a row here and a case in OnPage.
constexpr std::array<PageFacts, 4> kPages = { {
    { EditorPage::SingleKey, PictureSet::Key, id::kSingleKeyPage, id::kKeyName },
    { EditorPage::Macro, PictureSet::Macro, id::kMacroPage, id::kMacroList },
    { EditorPage::Media, PictureSet::Media, id::kMediaPage, id::kMediaList },
    { EditorPage::Function, PictureSet::Function, id::kFunctionPage, id::kFunctionList },
} };

// Controls without a text of their own, named for assistive tools by the caption beside them.
struct NamedBy {
    // The key is a view, so it must point to text that lives as long as the table, as the textkey
    // constants do.
    int controlId;
    std::string_view textKey;
};
constexpr NamedBy kNamedByCaption[] = {
    { id::kKeyName, settings::textkey::SINGLE_KEY },
    { id::kKeyboardMode, settings::textkey::IDS_MACRO_KB_KEY },
    { id::kMouseMode, settings::textkey::IDS_MACRO_MOU_KEY },
    { id::kMouseList, settings::textkey::IDS_MACRO_MOU_KEY },
    { id::kMediaList, settings::textkey::MULTI_MEDIA },
    { id::kFunctionList, settings::textkey::FUNCTION_KEY },
    { id::kMacroList, settings::textkey::MACRO_NAME_SETTING },
    { id::kActionList, settings::textkey::MACRO_SETTING },
    { id::kRecordDelay, settings::textkey::RECORD_DELAY },
    { id::kRepeatCount, settings::textkey::MACRO_CYCLES },
};

// A page without a row gets the single-key facts, so callers need no null check. The reference
// points into a constant table and stays valid.
const PageFacts& FactsOf(EditorPage page)
{
    for (const PageFacts& facts : kPages)
        if (facts.page == page)
            return facts;
    return kPages[0];
}

// Replaces the texts but keeps the position, as after a language change: with entry 3 current,
// clear() drops the index to -1 and entry 3 is set again under its new name. A list that had no
// current entry starts at 0. Signals are blocked so the refill is not taken for a choice by the
// user.
void SetItems(QComboBox* list, const QStringList& items)
{
    if (!list)
        return;
    const QSignalBlocker quiet(list);
    const int current = list->currentIndex();
    list->clear();
    list->addItems(items);
    list->setCurrentIndex(std::max(current, 0));
}

} // namespace

// The base reads the skin paths from env before env_ is moved from it; the initialisers after that
// must use env_. The controls are not built here but at the first opening, in OnInitDialog. From
// then on, clicks and list choices go to the session's editors, and Refresh writes their state
// back to the controls. The macro page gets a null session while the key editor is closed, so a
// late signal from its fields changes nothing.
Vexlo_DlgComposite::Vexlo_DlgComposite(CompositeEnv env, SessionSignals& changes, QWidget* mainWindow)
    : CBaseDialog(kDialogId, mainWindow, env.skinFile, env.skinFolder)
    , env_(std::move(env))
    , widgets_(new CompositeWidgets(*this))
    , macroPage_(new MacroPageView([this](int controlId) { return Control(controlId); }, env_.texts,
          [this] { return session_ && session_->Editor().IsOpen() ? session_ : nullptr; }, this))
    , grab_(new KeyCaptureGrab(*this))
    , recordGrab_(new MacroRecordGrab(*this,
          [this](keys::KeyCode code, bool press, bool autoRepeat, int64_t stamp) {
              // Without a session the key is passed on and delivered as usual.
              return session_ ? session_->Recorder().OnKeyEvent(code, press, autoRepeat, stamp)
                              : session::RecordVerdict::PassOn;
          }))
    , clock_(env_.clock ? env_.clock : new InputEventClock(this))
{
    setObjectName("KeyEditor");
    setStyleSheet(CompositeWidgets::DialogStyle());
    connect(widgets_, &CompositeWidgets::clicked, this, &Vexlo_DlgComposite::OnButton);
    connect(widgets_, &CompositeWidgets::listChosen, this, &Vexlo_DlgComposite::OnListChosen);
    // Escape closes as Cancel does, asking first when edits are not applied; Enter applies
    // nothing unless a control takes it.
    SetEnterDropped(true);
    // F1 opens help unless a macro is being recorded.
    SetHelpHandler([this] {
        if (!Recording() && env_.openHelp)
            env_.openHelp();
    });
    // Both signals run the same full Refresh, which reads everything from the session and may
    // therefore run more often than needed.
    connect(&changes, &SessionSignals::keyEditorChanged, this, &Vexlo_DlgComposite::Refresh);
    connect(&changes, &SessionSignals::macrosChanged, this, &Vexlo_DlgComposite::Refresh);
}

// The grabs are ended here, while the dialog they use as grabber is still whole; child objects are
// deleted later, in the base destructor.
Vexlo_DlgComposite::~Vexlo_DlgComposite()
{
    grab_->SetActive(false);
    recordGrab_->SetActive(false);
}

// Either the clock handed in with the environment or the dialog's own, so there is one to return
// in both cases.
const session::RecorderClock& Vexlo_DlgComposite::EventClock() const
{
    return *clock_;
}

bool Vexlo_DlgComposite::Recording() const
{
    return session_ && session_->Recorder().Recording();
}

// The dialog must close before the pointer changes, because closing also closes the old session's
// editor. The old session must therefore still exist during this call. Setting the same session
// again leaves an open dialog alone; null is allowed.
void Vexlo_DlgComposite::SetSession(session::ConfigSession* session)
{
    if (session != session_)
        CloseIfOpen();
    session_ = session;
}

CPngButton* Vexlo_DlgComposite::Button(int controlId) const
{
    return widgets_->Button(controlId);
}

QWidget* Vexlo_DlgComposite::Control(int controlId) const
{
    return widgets_->Control(controlId);
}

QString Vexlo_DlgComposite::Text(std::string_view key, int index) const
{
    return env_.texts ? QString::fromStdString(env_.texts->GetText(key, index))
                      : QString(settings::kMissingText);
}

int Vexlo_DlgComposite::LanguageIndex() const
{
    return env_.languageIndex ? env_.languageIndex() : 0;
}

// Opens the session's editor for a control, then sets up, places and shows the dialog. Returns the
// editor's index, or -1 when there is no session, an editor is already open or the editor does not
// open for this control. The index comes back while the dialog is still on screen and says nothing
// about how it ends.
int Vexlo_DlgComposite::OpenForControl(int controlId, const QRect& anchor)
{
    if (!session_ || session_->Editor().IsOpen())
        return -1;
    const int index = session_->Editor().Open(controlId);
    if (index < 0)
        return -1;
    // Needs the editor open, as it reads the macro-only mode and the edited key from it. It must
    // also precede the placement, which uses the dialog's size.
    OnInitDialog();
    // The screen under the middle of the anchor decides. If that point lies on no screen, as with
    // a window dragged partly outside, the main window's screen is used, or the primary one
    // without a parent.
    const QScreen* screen = QGuiApplication::screenAt(anchor.center());
    if (!screen)
        screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    // With no screen at all, an area of the dialog's own size at the origin stands in.
    const QRect area = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), size());
    const session::ScreenPoint at
        = session::PlaceKeyEditor({ anchor.x(), anchor.y(), anchor.width(), anchor.height() }, width(),
            height(), { area.x(), area.y(), area.width(), area.height() }, session_->Editor().MacroOnly());
    move(at.x, at.y);
    // Returns at once, unlike exec(). The show event then turns on the key capture, which stayed
    // off while the dialog was hidden.
    open();
    return index;
}

// Runs at every opening, but the controls are built and connected only at the first. The skin, the
// on-screen keyboard and the texts are renewed each time, because the mode, the installed programs
// or the edited key may differ from the last opening.
void Vexlo_DlgComposite::OnInitDialog()
{
    CBaseDialog::OnInitDialog();
    if (!widgets_->Built()) {
        widgets_->Build(env_.programFolder);
        macroPage_->Build();
        // Needs the key name field that Build has just made.
        captureField_ = new KeyCaptureField(*qobject_cast<QLineEdit*>(Control(id::kKeyName)), *grab_);
        connect(captureField_, &KeyCaptureField::captured, this, [this](keys::KeyCode code) {
            if (session_)
                session_->Editor().CaptureKey(code);
        });
    }
    const bool macroOnly = session_ && session_->Editor().MacroOnly();
    SkinForMode(macroOnly);
    // Without a settings store the default program list is searched along PATH. getenv returns
    // null for an unset variable, hence the empty string in its place.
    onScreenKeyboard_ = env_.store
        ? session::FindOnScreenKeyboard(*env_.store)
        : session::FindProgram(session::SplitProgramList(session::kDefaultOnScreenKeyboards),
            std::getenv("PATH") ? std::getenv("PATH") : "");
    if (CPngButton* osk = Button(id::kOnScreenKeyboard))
        osk->setEnabled(onScreenKeyboard_.has_value());
    // Comes last: the texts depend on the mode, on the capture field and on whether a keyboard
    // program was found, and the call ends in a Refresh.
    OnLanguageChanged(LanguageIndex());
}

// Sets both directions, since the same dialog serves both modes: after a macro-only opening the
// next normal one gets the Key pictures back. The title button stays disabled in either mode; in
// normal mode the other four are enabled.
void Vexlo_DlgComposite::SkinForMode(bool macroOnly)
{
    for (int controlId : kMacroOnlyGreyed) {
        widgets_->SkinButton(controlId, macroOnly ? PictureSet::Macro2 : PictureSet::Key);
        Button(controlId)->setEnabled(!macroOnly && controlId != id::kTitle);
    }
    // Refresh skins the mask just when the page's background changes, so the current one is set
    // here.
    widgets_->SkinButton(id::kPageMask, maskSet_);
}

// The entries follow the order of the key tables, because a list's index is what the key editor
// receives as the choice. Sorting them by name would make a choice mean another function.
void Vexlo_DlgComposite::FillLists(int index)
{
    QStringList mouse, media, functions;
    for (const keys::MouseFunction& f : keys::MouseList)
        mouse << Text(f.nameKey, index);
    // KeyName needs the text table itself, so without one the media list stays empty.
    if (env_.texts)
        for (const keys::MediaFunction& f : keys::MediaList)
            media << QString::fromStdString(keys::KeyName(f.code, *env_.texts));
    for (const char* key : keys::FunctionList)
        functions << Text(key, index);
    SetItems(qobject_cast<QComboBox*>(Control(id::kMouseList)), mouse);
    SetItems(qobject_cast<QComboBox*>(Control(id::kMediaList)), media);
    SetItems(qobject_cast<QComboBox*>(Control(id::kFunctionList)), functions);
}

// Before the first opening there is nothing to translate; OnInitDialog calls this with the current
// language once the controls exist.
void Vexlo_DlgComposite::OnLanguageChanged(int index)
{
    if (!widgets_->Built())
        return;
    ApplyTexts(index);
    Refresh();
}

// Writes the general texts from the control table first and the special cases after them, so the
// order matters: the missing-keyboard tool tip and the heading with the key's name replace what
// the loop has set. Needs the built controls and the capture field.
void Vexlo_DlgComposite::ApplyTexts(int index)
{
    const bool macroOnly = session_ && session_->Editor().MacroOnly();
    for (const CompositeControl& c : CompositeControls()) {
        QWidget* w = Control(c.controlId);
        std::string_view key = c.textKey;
        // The heading is one control with two texts, chosen by the mode.
        if (c.controlId == id::kHeading && macroOnly)
            key = settings::textkey::MACRO_EDIT_TISHI;
        // Just labels and buttons take a text here; for another kind of widget the key has no
        // effect.
        if (!key.empty()) {
            if (auto* label = qobject_cast<QLabel*>(w))
                label->setText(Text(key, index));
            else if (auto* button = qobject_cast<QAbstractButton*>(w))
                button->setText(Text(key, index));
        }
        // The tool tip names what a button acts on ("Delete macro" beside "Delete action"),
        // so it is also the name a screen reader says.
        if (!c.toolTipKey.empty())
            if (auto* button = qobject_cast<CPngButton*>(w)) {
                button->SetToolTip(Text(c.toolTipKey, index), true);
                button->setAccessibleName(Text(c.toolTipKey, index));
            }
    }
    for (const NamedBy& named : kNamedByCaption)
        if (QWidget* w = Control(named.controlId))
            SetAccessibleCaption(*w, Text(named.textKey, index));
    // The editable part of the list is a widget of its own that takes the focus, so it needs the
    // name as well.
    if (auto* list = qobject_cast<QComboBox*>(Control(id::kMacroList)); list && list->lineEdit())
        list->lineEdit()->setAccessibleName(Text(settings::textkey::MACRO_NAME_SETTING, index));
    // Replaces the tool tip from the loop above to tell why the button is disabled.
    if (!onScreenKeyboard_)
        Button(id::kOnScreenKeyboard)
            ->SetToolTip(Text(settings::textkey::COMPOSITE_PROMPT_NO_OSK, index), true);
    captureField_->SetHints(
        Text(settings::textkey::KEY_CAPTURE_ARMED, index), Text(settings::textkey::KEY_CAPTURE_IDLE, index));
    setWindowTitle(
        Text(macroOnly ? settings::textkey::MACRO_EDIT_TISHI : settings::textkey::KEY_SETTING_TISHI, index));
    // The heading and the title name the key being edited: "Esc: Choose what this key does."
    // Keys without a name of their own (the G keys) keep the plain heading.
    const keys::KeyIndex edited
        = session_ && session_->Editor().IsOpen() ? session_->Editor().EntryIndex() : -1;
    // The last test looks at the first character of the name key, which is zero for an empty name.
    if (!macroOnly && edited >= 0 && edited < keys::kKeyInfoRows
        && *keys::KeyInfoTable[std::size_t(edited)].nameKey) {
        const QString key = Text(keys::KeyInfoTable[std::size_t(edited)].nameKey, index);
        const QString named = key + ": " + Text(settings::textkey::KEY_SETTING_TISHI, index);
        if (auto* heading = qobject_cast<QLabel*>(Control(id::kHeading)))
            heading->setText(named);
        setWindowTitle(named);
    }
    FillLists(index);
    macroPage_->ApplyTexts(index);
}

// Brings the whole dialog in line with the session's key editor. It changes no editor state, so it
// may follow any action or signal. Visibility comes first, then the page buttons and background,
// the single-key page's values, the macro page, and the keyboard capture last.
void Vexlo_DlgComposite::Refresh()
{
    // With the editor closed the controls keep their last state, but the capture must still be
    // updated so that it ends.
    if (!widgets_->Built() || !session_ || !session_->Editor().IsOpen()) {
        UpdateCapture();
        return;
    }
    const session::KeyEditor& editor = session_->Editor();
    const EditorPage page = editor.Page();
    for (const CompositeControl& c : CompositeControls()) {
        // The three hints give way in macro-only mode, even on the page they belong to.
        const bool hint = c.controlId == id::kSingleKeyHint || c.controlId == id::kMediaHint
            || c.controlId == id::kFunctionHint;
        // MacroOnly controls follow the mode alone. Any other control needs its page: the media
        // hint, for example, shows on the Media page while the mode is not macro-only, and nowhere
        // else.
        const bool shown = c.page == PageOf::MacroOnly
            ? editor.MacroOnly()
            : OnPage(c.page, page) && !(hint && editor.MacroOnly());
        Control(c.controlId)->setVisible(shown);
    }
    for (const PageFacts& facts : kPages)
        Button(facts.button)->SetSelected(facts.page == page);
    // The mask is skinned again only when the background differs, so a refresh on the same page
    // loads no pictures.
    if (FactsOf(page).background != maskSet_) {
        maskSet_ = FactsOf(page).background;
        widgets_->SkinButton(id::kPageMask, maskSet_);
    }

    const bool keyboardMode = editor.Mode() == session::CaptureMode::Keyboard;
    auto* keyName = qobject_cast<QLineEdit*>(Control(id::kKeyName));
    keyName->setEnabled(keyboardMode);
    // Stays empty in mouse mode, while the captured code is 0 and without a text table.
    keyName->setText(keyboardMode && editor.CapturedCode() != 0 && env_.texts
            ? QString::fromStdString(keys::KeyName(editor.CapturedCode(), *env_.texts))
            : QString());
    // The two boxes work as a pair: exactly one is ticked, according to the capture mode.
    qobject_cast<QCheckBox*>(Control(id::kKeyboardMode))->setChecked(keyboardMode);
    qobject_cast<QCheckBox*>(Control(id::kMouseMode))->setChecked(!keyboardMode);
    const struct {
        int controlId;
        int index;
    } lists[] = { { id::kMouseList, editor.MouseIndex() }, { id::kMediaList, editor.MediaIndex() },
        { id::kFunctionList, editor.FunctionIndex() } };
    for (const auto& l : lists) {
        auto* list = qobject_cast<QComboBox*>(Control(l.controlId));
        // Keeps the new index from being reported as a choice by the user and sent back to the
        // editor. The block ends with each pass of the loop.
        const QSignalBlocker quiet(list);
        list->setCurrentIndex(l.index);
    }
    Control(id::kMouseList)->setEnabled(!keyboardMode);
    Button(id::kApply)->setEnabled(editor.Dirty());
    macroPage_->Show();
    UpdateCapture();
}

// Decides from the present state who gets the keyboard. The capture field needs a visible dialog,
// an editor that captures keys and keyboard mode; the recording grab needs a visible dialog and a
// running recording. Visibility counts because a grab needs a shown widget. The capture field is
// null until the first opening, when Refresh can already arrive through a signal.
void Vexlo_DlgComposite::UpdateCapture()
{
    if (captureField_)
        captureField_->SetAllowed(isVisible() && session_ && session_->Editor().CapturesKeys()
            && session_->Editor().Mode() == session::CaptureMode::Keyboard);
    recordGrab_->SetActive(isVisible() && Recording());
    clock_->SetWatching(isVisible());
}

// Ends the captures without looking at the state, since Finish calls it while the dialog is
// visible and the editor open, when UpdateCapture could still allow them. The clock is left alone;
// hideEvent stops it.
void Vexlo_DlgComposite::StopCapture()
{
    if (captureField_)
        captureField_->SetAllowed(false);
    grab_->SetActive(false);
    recordGrab_->SetActive(false);
}

// A click passes three stations: a pending macro name is handed over, then the macro page may take
// the click, and what remains is handled here. Clicks that arrive with no editor open are dropped.
void Vexlo_DlgComposite::OnButton(int controlId)
{
    if (!session_ || !session_->Editor().IsOpen())
        return;
    session::KeyEditor& editor = session_->Editor();
    // The image buttons take no focus, so the name field may not have finished editing. Cancel is
    // left out, as it should not rename a macro on the way out.
    if (controlId != id::kCancel)
        macroPage_->CommitTypedName();
    if (macroPage_->OnButton(controlId)) {
        Refresh();
        return;
    }
    switch (controlId) {
    case id::kSingleKeyPage:
        editor.ShowPage(EditorPage::SingleKey);
        break;
    case id::kMacroPage:
        editor.ShowPage(EditorPage::Macro);
        break;
    case id::kMediaPage:
        editor.ShowPage(EditorPage::Media);
        break;
    case id::kFunctionPage:
        editor.ShowPage(EditorPage::Function);
        break;
    case id::kClear:
        editor.Clear();
        break;
    case id::kKeyboardMode:
        editor.SetCaptureMode(session::CaptureMode::Keyboard);
        break;
    case id::kMouseMode:
        editor.SetCaptureMode(session::CaptureMode::Mouse);
        break;
    case id::kOnScreenKeyboard:
        StartOnScreenKeyboard();
        break;
    case id::kApply:
        editor.Apply();
        break;
    // OK and Cancel return at once: the dialog has closed, so there is nothing to refresh.
    case id::kOk:
        OnOK();
        return;
    case id::kCancel:
        OnCancel();
        return;
    default:
        break;
    }
    // A check box clicked while already ticked must show ticked again, whatever changed.
    Refresh();
}

// The macro page is asked first; the other lists pass their index straight to the key editor. No
// Refresh is run here, as the list already shows the chosen entry.
void Vexlo_DlgComposite::OnListChosen(int controlId, int index)
{
    if (!session_ || !session_->Editor().IsOpen())
        return;
    session::KeyEditor& editor = session_->Editor();
    if (macroPage_->OnListChosen(controlId, index))
        return;
    if (controlId == id::kMouseList)
        editor.SelectMouse(index);
    else if (controlId == id::kMediaList)
        editor.SelectMedia(index);
    else if (controlId == id::kFunctionList)
        editor.SelectFunction(index);
}

// Does nothing when the last opening found no keyboard program; the button is disabled then as
// well.
void Vexlo_DlgComposite::StartOnScreenKeyboard()
{
    // Started as a program of its own with no arguments; no shell reads its name.
    if (onScreenKeyboard_ && session_)
        session_->Context().Prompts().StartProgram({ *onScreenKeyboard_, {}, {} });
}

// The typed name goes in first so that Apply includes it, and Apply must run before Finish closes
// the editor.
void Vexlo_DlgComposite::OnOK()
{
    macroPage_->CommitTypedName();
    if (session_ && session_->Editor().IsOpen())
        session_->Editor().Apply();
    Finish(true);
}

// Closes without asking. The question about unapplied edits is in reject, so the Cancel button and
// CloseIfOpen do not raise it.
void Vexlo_DlgComposite::OnCancel()
{
    Finish(false);
}

// Qt comes here for Escape and for the window's close button. Answering no keeps the dialog open
// with its edits. During a recording the question is skipped and the dialog closes directly.
void Vexlo_DlgComposite::reject()
{
    if (session_ && session_->Editor().IsOpen() && !Recording()) {
        // Handed over before Dirty() is asked, so the answer takes the typed name into account.
        macroPage_->CommitTypedName();
        if (session_->Editor().Dirty()
            && !AskYesNoOver(this, Text(settings::textkey::WINDOW_DISCARD_PROMPT, LanguageIndex())))
            return;
    }
    OnCancel();
}

// The common end for OK and Cancel. The keyboard is released first, while the dialog is still
// shown, then the session's editor is closed, and the base class ends the dialog with the matching
// result.
void Vexlo_DlgComposite::Finish(bool accepted)
{
    StopCapture();
    if (session_ && session_->Editor().IsOpen())
        session_->Editor().Close();
    if (accepted)
        CBaseDialog::OnOK();
    else
        CBaseDialog::OnCancel();
}

// Either sign is enough: a visible dialog, or an editor still open behind a hidden one. It does
// not ask, so edits not yet applied are not saved.
void Vexlo_DlgComposite::CloseIfOpen()
{
    if (isVisible() || (session_ && session_->Editor().IsOpen()))
        OnCancel();
}

void Vexlo_DlgComposite::mousePressEvent(QMouseEvent* event)
{
    // The page background is a disabled button: its clicks arrive here.
    const QWidget* mask = Control(id::kPageMask);
    // The mask's geometry and the event's position are both taken in the dialog's coordinates. On
    // the Media page, for example, a click inside it focuses the media list.
    if (mask && session_ && session_->Editor().IsOpen()
        && mask->geometry().contains(event->position().toPoint()))
        if (QWidget* main = Control(FactsOf(session_->Editor().Page()).mainControl))
            main->setFocus(Qt::MouseFocusReason);
    CBaseDialog::mousePressEvent(event);
}

void Vexlo_DlgComposite::showEvent(QShowEvent* event)
{
    CBaseDialog::showEvent(event);
    // The Refresh during opening ran while the dialog was hidden and left the capture off; now
    // that it is visible, the capture can start.
    UpdateCapture();
}

void Vexlo_DlgComposite::changeEvent(QEvent* event)
{
    // The event comes for gaining and for losing activation; only gaining it calls for a new grab.
    // Both grabs are asked, and one that is not active stays so.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        grab_->Regrab();
        recordGrab_->Regrab();
    }
    CBaseDialog::changeEvent(event);
}

// Covers hiding that does not come through Finish, so a hidden dialog does not keep the keyboard.
// The clock is stopped separately because StopCapture does not touch it.
void Vexlo_DlgComposite::hideEvent(QHideEvent* event)
{
    StopCapture();
    clock_->SetWatching(false);
    CBaseDialog::hideEvent(event);
}

} // namespace vexlo::ui
