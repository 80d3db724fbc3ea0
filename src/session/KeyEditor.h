// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "keys/KeyEntry.h"
#include "macros/MacroRecord.h"
#include "session/KeyEditorEntry.h"

namespace vexlo::session {

class ImageTransfer;
class KeyButtons;
class LightingPanel;
class MacroEditor;
class MacroRecorder;
class SessionContext;

// The G9 button; opening the editor from it is the macro-only mode (main-window button 1007
// opens the editor for it).
inline constexpr int kMacroOnlyControlId = 1143;

// The editor's pages, by the page buttons 1028..1031.
enum class EditorPage { SingleKey, Macro, Media, Function };

// The composite key editor's state for one opening, without widgets: which entry it edits,
// the page shown, the key captured or the list entries chosen, and Apply. The dialog shows
// this state and forwards its buttons here. Every operation that changes the state reports
// KeyEditor; Apply also reports the key buttons and ApplyState. The window's thread only.
class KeyEditor {
public:
    KeyEditor(SessionContext& context, KeyButtons& keys, LightingPanel& lighting, ImageTransfer& transfer,
        MacroEditor& macros, MacroRecorder& recorder);

    // Opens for a main-window button: -1 (and nothing changes) when the button has no entry;
    // otherwise the entry index. Reads the entry of the active profile and the macro list
    // under CfgLock and loads the page of the entry's kind; kinds 1, 3, 5, 6 (and unknown
    // ones) open the single-key page with no key chosen. The G9 button (1143) opens the macro
    // page alone (macro-only mode). The macro editor loads the image's macros, showing the
    // entry's macro (the first when gone) for a macro assignment and in macro-only mode, none
    // otherwise. While open, profile switches are refused.
    int Open(int controlId);
    // The dialog closed (OK, Cancel or CloseIfOpen): a recording stops, the macro editor drops
    // its copy, dirty is cleared, the open count drops.
    void Close();

    // Page buttons. The single-key page acts only when another page (or a kept kind 1, 3, 5,
    // 6) is shown, and the shown kind becomes 2; the others when their page is not shown. A
    // switch sets dirty, and every page but the macro page stops a recording. The first time
    // the macro page is shown by its button, an entry of value 0 shows the first macro. In
    // macro-only mode only the macro page exists.
    void ShowPage(EditorPage page);
    // Clear (1032): the single-key page with no key chosen, keyboard mode (the default).
    void Clear();
    // The keyboard (1185) or mouse (1186) check box: shown kind 2, dirty unchanged.
    void SetCaptureMode(CaptureMode mode);
    // List selections (1187, 1128, 1129); out-of-range indices are ignored. Dirty unchanged.
    void SelectMouse(int index);
    void SelectMedia(int index);
    void SelectFunction(int index);
    // A key captured on the single-key page in keyboard mode: shown kind 2, dirty set.
    // Returns false (nothing changes) on another page, in mouse mode or for code 0.
    bool CaptureKey(keys::KeyCode code);

    // A macro chosen in the macro list: shown, and in macro-only mode from then on the macro
    // G9 plays (dirty set).
    void PickMacro(int position);

    // Apply (1015) and the first step of OK: stops a recording, commits the macro editor's
    // list into the image, stores the entry the pages stand for in the
    // active profile's table (see StoreEditorEntry), clears dirty, marks the edit pending and
    // rebuilds the key buttons' tool tips (and, with the lighting panel off, their assigned
    // marks). In macro-only mode G9 keeps its entry unless it held a macro or a macro was
    // picked (PickMacro); then only edited macros make the edit pending. Returns the entry
    // G9 or the key holds; nullopt when the editor is closed or the active profile is
    // unknown (nothing stored, nothing reported).
    std::optional<keys::KeyEntry> Apply();

    bool IsOpen() const { return openCount_ > 0; }
    int OpenCount() const { return openCount_; }
    keys::KeyIndex EntryIndex() const { return choice_.entryIndex; }
    int ControlId() const { return controlId_; }
    bool MacroOnly() const { return macroOnly_; }
    uint16_t ShownKind() const { return choice_.shownKind; }
    EditorPage Page() const;
    keys::KeyCode CapturedCode() const { return choice_.capturedCode; }
    CaptureMode Mode() const { return choice_.mode; }
    int MouseIndex() const { return choice_.mouseIndex; }
    int MediaIndex() const { return choice_.mediaIndex; }
    int FunctionIndex() const { return choice_.functionIndex; }
    // The macro a kind-4 Apply stores (see MacroEditor::Choice); none when the list is empty.
    std::optional<MacroChoice> Macro() const;
    int32_t InitialValue() const { return initialValue_; }
    uint16_t InitialAux() const { return initialAux_; }
    // The dialog's Apply button is enabled exactly while this is set (or the macro page's).
    bool Dirty() const;
    // Key capture runs exactly while this holds (the single-key page of an open editor).
    bool CapturesKeys() const { return IsOpen() && Page() == EditorPage::SingleKey; }
    const EditorChoice& Choice() const { return choice_; }

private:
    class ChangeWatch;
    void EnterSingleKeyPage();

    SessionContext& context_;
    KeyButtons& keys_;
    LightingPanel& lighting_;
    ImageTransfer& transfer_;
    MacroEditor& macroEditor_;
    MacroRecorder& recorder_;
    EditorChoice choice_;
    int controlId_ = 0;
    bool macroOnly_ = false;
    uint16_t initialKind_ = keys::KIND_DEFAULT;
    int32_t initialValue_ = 0;
    uint16_t initialAux_ = 0;
    bool macroPicked_ = false;
    bool dirty_ = false;
    bool macroPageShownByButton_ = false;
    int openCount_ = 0;
};

} // namespace vexlo::session
