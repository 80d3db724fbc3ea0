// SPDX-License-Identifier: GPL-3.0-or-later

#include "session/KeyEditor.h"

#include "keys/KeyTables.h"
#include "profiles/ConfigImage.h"
#include "session/EditRecording.h"
#include "session/ImageTransfer.h"
#include "session/KeyButtons.h"
#include "session/LightingPanel.h"
#include "session/MacroEditor.h"
#include "session/MacroRecorder.h"
#include "session/SessionContext.h"

#include <mutex>

namespace vexlo::session {

namespace {

// Holds the state of the key editor while it is open and turns it into a stored key entry. Open
// copies the active profile's entry into choice_, the page, list and capture operations change
// choice_ and dirty_, and Apply commits the macro list before it hands choice_ to
// StoreEditorEntry. These operations run under a ChangeWatch, which compares the state before and
// after and reports a change only when the choice, the dirty state or the open count differs. A
// stored list index outside its list is shown as entry 0.
int IndexIn(int value, int count)
{
    return value >= 0 && value < count ? value : 0;
}

} // namespace

// Reports KeyEditor when an operation changed what the dialog shows.
class KeyEditor::ChangeWatch {
public:
    // Takes the snapshot to compare with. Watches can nest, as when Clear calls ShowPage, and each
    // one compares with the state at its own start.
    explicit ChangeWatch(KeyEditor& editor)
        : editor_(editor)
        , batch_(editor.context_)
        , choice_(editor.choice_)
        , dirty_(editor.Dirty())
        , openCount_(editor.openCount_)
    {
    }
    ~ChangeWatch()
    {
        if (editor_.choice_ != choice_ || editor_.Dirty() != dirty_ || editor_.openCount_ != openCount_)
            editor_.context_.Changed(SessionChange::KeyEditor);
    }
    ChangeWatch(const ChangeWatch&) = delete;
    ChangeWatch& operator=(const ChangeWatch&) = delete;

private:
    KeyEditor& editor_;
    // Members are destroyed after the destructor's body has run, so the batch is still open when
    // the destructor reports the change.
    SessionContext::Batch batch_;
    EditorChoice choice_;
    bool dirty_;
    int openCount_;
};

KeyEditor::KeyEditor(SessionContext& context, KeyButtons& keys, LightingPanel& lighting,
    ImageTransfer& transfer, MacroEditor& macros, MacroRecorder& recorder)
    : context_(context)
    , keys_(keys)
    , lighting_(lighting)
    , transfer_(transfer)
    , macroEditor_(macros)
    , recorder_(recorder)
{
}

int KeyEditor::Open(int controlId)
{
    const keys::KeyIndex index = keys::KeyIndexOfControl(controlId);
    // Checked before anything is touched, so a control without an entry leaves the current state
    // as it was.
    if (index < 0)
        return -1;
    const ChangeWatch watch(*this);
    const int profile = context_.ActiveProfile();
    choice_ = EditorChoice {};
    choice_.entryIndex = index;
    controlId_ = controlId;
    macroOnly_ = controlId == kMacroOnlyControlId;
    {
        profiles::ConfigImage& image = context_.Image();
        std::lock_guard lock(image.CfgLock);
        // A negative profile gives a blank entry instead of a table read. The lock covers just
        // this read and is released before the macro editor loads.
        const keys::KeyEntry entry = profile < 0 ? keys::KeyEntry {} : image.Entry(profile, index);
        const bool known = entry.kind < keys::kAssignKindCount;
        // A kind outside the known range is shown as the default, while initialKind_ keeps the
        // kind as it was read.
        choice_.shownKind = known ? entry.kind : uint16_t(keys::KIND_DEFAULT);
        initialKind_ = entry.kind;
        initialValue_ = entry.value;
        initialAux_ = entry.aux;
    }
    if (macroOnly_)
        choice_.shownKind = keys::KIND_MACRO;
    const bool showsMacro = choice_.shownKind == keys::KIND_MACRO;
    macroEditor_.Load(showsMacro ? std::optional<int32_t>(initialValue_) : std::nullopt);
    recorder_.Reset();
    macroPageShownByButton_ = false;
    macroPicked_ = false;
    switch (choice_.shownKind) {
    case keys::KIND_KEY:
        choice_.capturedCode = keys::KeyCode(initialValue_);
        break;
    case keys::KIND_MEDIA:
        choice_.mediaIndex = IndexIn(initialValue_, keys::kMediaCount);
        break;
    case keys::KIND_FUNCTION:
        choice_.functionIndex = IndexIn(initialValue_, keys::kFunctionCount);
        break;
    default:
        break;
    }
    // Runs after the switch because it derives the mode from capturedCode, which the switch fills
    // in for a key entry.
    if (Page() == EditorPage::SingleKey)
        EnterSingleKeyPage();
    dirty_ = false;
    ++openCount_;
    context_.SetKeyEditorOpen(true);
    return index;
}

void KeyEditor::Close()
{
    const ChangeWatch watch(*this);
    recorder_.Stop();
    dirty_ = false;
    if (openCount_ > 0)
        --openCount_;
    // Openings are counted: the macro editor's copy and the context's open flag go when the count
    // reaches 0, and a surplus Close leaves it at 0.
    if (openCount_ == 0) {
        macroEditor_.Unload();
        context_.SetKeyEditorOpen(false);
    }
}

std::optional<MacroChoice> KeyEditor::Macro() const
{
    return macroEditor_.Choice();
}

bool KeyEditor::Dirty() const
{
    return dirty_ || macroEditor_.Dirty();
}

EditorPage KeyEditor::Page() const
{
    switch (choice_.shownKind) {
    case keys::KIND_MACRO:
        return EditorPage::Macro;
    case keys::KIND_MEDIA:
        return EditorPage::Media;
    case keys::KIND_FUNCTION:
        return EditorPage::Function;
    default:
        return EditorPage::SingleKey;
    }
}

// Derives the mode from capturedCode: a code found in MouseList selects mouse mode and its row,
// anything else keyboard mode. A mouse assignment is stored as an ordinary key code, so this
// search is what tells the two apart.
void KeyEditor::EnterSingleKeyPage()
{
    choice_.mode = CaptureMode::Keyboard;
    for (int i = 0; i < keys::kMouseCount; ++i) {
        if (keys::MouseList[std::size_t(i)].code == choice_.capturedCode) {
            choice_.mode = CaptureMode::Mouse;
            choice_.mouseIndex = i;
        }
    }
}

void KeyEditor::ShowPage(EditorPage page)
{
    const ChangeWatch watch(*this);
    if (!IsOpen() || (macroOnly_ && page != EditorPage::Macro))
        return;
    if (page != EditorPage::Macro)
        recorder_.Stop();
    uint16_t kind = keys::KIND_KEY;
    switch (page) {
    case EditorPage::SingleKey:
        // Tests the kind and not Page(), because the kept kinds 1, 3, 5 and 6 also show the
        // single-key page and must still turn into a key entry here. capturedCode survives a visit
        // to another page, so the earlier key is shown again on return.
        if (choice_.shownKind == keys::KIND_DEFAULT || choice_.shownKind == keys::KIND_KEY)
            return;
        choice_.shownKind = keys::KIND_KEY;
        EnterSingleKeyPage();
        dirty_ = true;
        return;
    case EditorPage::Macro:
        kind = keys::KIND_MACRO;
        break;
    case EditorPage::Media:
        kind = keys::KIND_MEDIA;
        break;
    case EditorPage::Function:
        kind = keys::KIND_FUNCTION;
        break;
    }
    // Asking for the page already shown is no edit, so dirty_ stays as it is.
    if (choice_.shownKind == kind)
        return;
    choice_.shownKind = kind;
    dirty_ = true;
    // The flag is reset by Open, so the first macro is offered once per opening. A macro that is
    // already selected is left alone.
    if (page == EditorPage::Macro && !macroPageShownByButton_) {
        macroPageShownByButton_ = true;
        if (initialValue_ == 0 && macroEditor_.Selected() < 0 && !macroEditor_.Macros().empty())
            macroEditor_.Select(0);
    }
}

void KeyEditor::Clear()
{
    const ChangeWatch watch(*this);
    if (!IsOpen() || macroOnly_)
        return;
    // Leaves another page first, which sets dirty_. If the default was already shown, ShowPage
    // returns early, the kind is still the default and nothing is left to clear.
    ShowPage(EditorPage::SingleKey);
    if (choice_.shownKind != keys::KIND_KEY)
        return;
    // Clearing a chosen key is a change of its own: Apply becomes available for it.
    dirty_ = dirty_ || choice_.capturedCode != 0 || choice_.mode != CaptureMode::Keyboard;
    // These resets come after the dirty test, which has to read the old code and mode.
    choice_.capturedCode = 0;
    choice_.shownKind = keys::KIND_DEFAULT;
    choice_.mode = CaptureMode::Keyboard;
}

void KeyEditor::SetCaptureMode(CaptureMode mode)
{
    const ChangeWatch watch(*this);
    if (!IsOpen() || Page() != EditorPage::SingleKey)
        return;
    choice_.mode = mode;
    // Ticking a mode replaces a default or kept kind by a key entry. In keyboard mode with no code
    // captured, BuildEditorEntry still turns that into the default.
    choice_.shownKind = keys::KIND_KEY;
}

void KeyEditor::SelectMouse(int index)
{
    const ChangeWatch watch(*this);
    if (index >= 0 && index < keys::kMouseCount)
        choice_.mouseIndex = index;
}

// Records the row without switching pages. BuildEditorEntry reads it when the media kind is the
// one shown; the mouse and function rows work the same way.
void KeyEditor::SelectMedia(int index)
{
    const ChangeWatch watch(*this);
    if (index >= 0 && index < keys::kMediaCount)
        choice_.mediaIndex = index;
}

void KeyEditor::SelectFunction(int index)
{
    const ChangeWatch watch(*this);
    if (index >= 0 && index < keys::kFunctionCount)
        choice_.functionIndex = index;
}

bool KeyEditor::CaptureKey(keys::KeyCode code)
{
    const ChangeWatch watch(*this);
    if (!CapturesKeys() || choice_.mode != CaptureMode::Keyboard || code == 0)
        return false;
    choice_.capturedCode = code;
    choice_.shownKind = keys::KIND_KEY;
    dirty_ = true;
    return true;
}

void KeyEditor::PickMacro(int position)
{
    const ChangeWatch watch(*this);
    if (!IsOpen())
        return;
    macroEditor_.Select(position);
    // With an ordinary key the pick leaves dirty_ alone. For the macro button the pick itself is
    // the assignment, and macroPicked_ lets Apply store it even when the entry held another kind.
    if (macroOnly_) {
        macroPicked_ = true;
        dirty_ = true;
    }
}

std::optional<keys::KeyEntry> KeyEditor::Apply()
{
    if (!IsOpen())
        return std::nullopt;
    const ChangeWatch watch(*this);
    const int profile = context_.ActiveProfile();
    if (profile < 0)
        return std::nullopt;
    recorder_.Stop();
    // Read before ClearDirty below wipes it; the macro-only branch needs it to decide whether an
    // edit is pending.
    const bool macrosEdited = macroEditor_.Dirty();
    // The macro list and the assignment the editor stores are one step of the undo history.
    EditRecording recording(context_);
    keys::KeyEntry before;
    {
        std::lock_guard lock(context_.Image().CfgLock);
        // Kept to tell afterwards whether the assignment really changed. The lock is released here
        // because StoreEditorEntry takes it itself.
        before = context_.Image().Entry(profile, choice_.entryIndex);
    }
    macroEditor_.Commit();
    macroEditor_.ClearDirty();
    // Taken after Commit, so that the entry refers to the list now in the image.
    choice_.macro = macroEditor_.Choice();
    // The macro button only manages macros: G9 changes when the user gave it one.
    if (macroOnly_ && initialKind_ != keys::KIND_MACRO && !macroPicked_) {
        dirty_ = false;
        if (macrosEdited)
            transfer_.MarkAssignmentsChanged();
        recording.Finish(EditStepName { EditStepName::Kind::Macros, profile, -1, {} });
        std::lock_guard lock(context_.Image().CfgLock);
        return context_.Image().Entry(profile, choice_.entryIndex);
    }
    const std::optional<keys::KeyEntry> stored = StoreEditorEntry(context_.Image(), profile, choice_);
    // The undo step is named after the key only if its entry differs from before. Applying an
    // unchanged key after editing macros is named as a macro step.
    const bool assigned = stored && !macroOnly_ && *stored != before;
    recording.Finish(assigned
            ? EditStepName { EditStepName::Kind::Assignment, profile, choice_.entryIndex, *stored }
            : EditStepName { EditStepName::Kind::Macros, profile, -1, {} });
    if (!stored)
        return std::nullopt;
    // Lets a later Apply in the same opening see the stored kind. InitialValue() and InitialAux()
    // keep what was read on opening.
    initialKind_ = stored->kind;
    dirty_ = false;
    transfer_.MarkAssignmentsChanged();
    // The assignment face shows only with the panel off; switching the panel off rebuilds it.
    if (lighting_.PanelOn())
        keys_.RefreshToolTips(profile);
    else
        keys_.RefreshAssignments(profile);
    return stored;
}

} // namespace vexlo::session
