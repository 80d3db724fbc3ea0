#include "session/KeyEditor.h"

#include "keys/KeyTables.h"
#include "profiles/ConfigImage.h"

#include <mutex>

namespace vexlo::session {

namespace {

int IndexIn(int value, int count)
{
    return value >= 0 && value < count ? value : 0;
}

} // namespace

KeyEditor::KeyEditor(const KeyEditorEnvironment& environment)
    : env_(environment)
{
}

int KeyEditor::Open(int controlId)
{
    const keys::KeyIndex index = keys::KeyIndexOfControl(controlId);
    if (index < 0)
        return -1;
    choice_ = EditorChoice {};
    choice_.entryIndex = index;
    controlId_ = controlId;
    macroOnly_ = controlId == kMacroOnlyControlId;
    {
        std::lock_guard lock(env_.image.CfgLock);
        const int profile = env_.activeProfile();
        const keys::KeyEntry entry = env_.image.Entry(profile, index);
        const bool known = entry.kind < keys::kAssignKindCount;
        choice_.shownKind = known ? entry.kind : uint16_t(keys::KIND_DEFAULT);
        initialValue_ = entry.value;
        initialAux_ = entry.aux;
        if (choice_.shownKind == keys::KIND_MACRO)
            choice_.macro = MacroChoice { entry.value, entry.aux };
        else if (!env_.image.macros.empty())
            choice_.macro
                = MacroChoice { env_.image.macros.front().id, env_.image.macros.front().repeatCount };
        if (choice_.shownKind == keys::KIND_MACRO && env_.image.macros.empty())
            choice_.macro.reset();
    }
    if (macroOnly_)
        choice_.shownKind = keys::KIND_MACRO;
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
    if (Page() == EditorPage::SingleKey)
        EnterSingleKeyPage();
    dirty_ = false;
    ++openCount_;
    return index;
}

void KeyEditor::Close()
{
    dirty_ = false;
    if (openCount_ > 0)
        --openCount_;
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
    if (!IsOpen() || (macroOnly_ && page != EditorPage::Macro))
        return;
    uint16_t kind = keys::KIND_KEY;
    switch (page) {
    case EditorPage::SingleKey:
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
    if (choice_.shownKind == kind)
        return;
    choice_.shownKind = kind;
    dirty_ = true;
}

void KeyEditor::Clear()
{
    if (!IsOpen() || macroOnly_)
        return;
    ShowPage(EditorPage::SingleKey);
    if (choice_.shownKind != keys::KIND_KEY)
        return;
    // Clearing a chosen key is a change of its own: Apply becomes available for it.
    dirty_ = dirty_ || choice_.capturedCode != 0 || choice_.mode != CaptureMode::Keyboard;
    choice_.capturedCode = 0;
    choice_.shownKind = keys::KIND_DEFAULT;
    choice_.mode = CaptureMode::Keyboard;
}

void KeyEditor::SetCaptureMode(CaptureMode mode)
{
    if (!IsOpen() || Page() != EditorPage::SingleKey)
        return;
    choice_.mode = mode;
    choice_.shownKind = keys::KIND_KEY;
}

void KeyEditor::SelectMouse(int index)
{
    if (index >= 0 && index < keys::kMouseCount)
        choice_.mouseIndex = index;
}

void KeyEditor::SelectMedia(int index)
{
    if (index >= 0 && index < keys::kMediaCount)
        choice_.mediaIndex = index;
}

void KeyEditor::SelectFunction(int index)
{
    if (index >= 0 && index < keys::kFunctionCount)
        choice_.functionIndex = index;
}

bool KeyEditor::CaptureKey(keys::KeyCode code)
{
    if (!CapturesKeys() || choice_.mode != CaptureMode::Keyboard || code == 0)
        return false;
    choice_.capturedCode = code;
    choice_.shownKind = keys::KIND_KEY;
    dirty_ = true;
    return true;
}

std::optional<keys::KeyEntry> KeyEditor::Apply()
{
    if (!IsOpen())
        return std::nullopt;
    const std::optional<keys::KeyEntry> stored = StoreEditorEntry(env_.image, env_.activeProfile(), choice_);
    if (!stored)
        return std::nullopt;
    dirty_ = false;
    env_.assignmentsChanged();
    return stored;
}

} // namespace vexlo::session
