// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>
#include <filesystem>
#include <string>

#include "session/KeyColourPage.h"
#include "session/SessionView.h"

namespace vexlo::session {

class KeyButtons;
class SessionContext;

inline constexpr int kUserModeCount = 10;
inline constexpr std::size_t kKeyColourBytesWritten = 432; // 8 transfers of 54 bytes

// The user mode of the lighting panel: the key-colour pages of the three profiles, the ten
// named modes of each profile's colour file, the paint and base colours, the paint tool,
// and painting single keys. View changes are reported as UserModes. Blocks for the
// key-colour writes it makes.
class UserModes {
public:
    UserModes(SessionContext& context, KeyButtons& keys);

    const UserModeView& View() const { return view_; }
    const std::array<KeyColourPage, 3>& KeyColourTable() const { return keyColourTable_; }
    int PaintTool() const { return paintTool_; }

    // The user chose mode index (0..9; others are ignored) in the list.
    void OnUserModeSelected(int index);
    // Stores the name of the selected user mode, then shows it in the list. A name with a
    // line break is refused (USER_MODE_NAME_REFUSED), a failed write is reported
    // (USER_MODE_NAME_NOT_SAVED); either way the list keeps the stored name.
    void OnUserModeRenamed(const std::string& name);
    void OnPaintColourChosen(Colour colour);
    // Recolours every key marked with the base colour, in the file and on the keyboard.
    void OnBaseColourChosen(Colour colour);
    // Tool 0 paints with the paint colour, tool 1 marks with the base colour.
    void OnToolChosen(int tool);

    // Loads the selected user mode of the shown profile (or of profile) into the key-colour
    // table and the base marks; writes the page to the keyboard when write is set.
    void LoadUserMode(bool write = true);
    void LoadUserModeOf(int profile, bool write);
    // Reloads the ten names of the shown profile; FillUserModeList then loads its mode.
    void ReloadUserModeNames();
    void FillUserModeList();
    // Copies the selected mode, colours and tool onto the view (or the base colour only).
    void RefreshUserControls();
    void ShowBaseColour();
    // Rewrites the shown profile's colour file from the program's template.
    void ResetUserColourFile();
    // The key buttons show the shown profile's page; base marks from every page.
    void ShowKeyColours();
    void RecomputeBaseMarks();
    // Paints one key with the tool (colour or base mark), on the keyboard and in the file.
    // Returns false when the control is no key button.
    bool PaintKey(int controlId);

private:
    std::filesystem::path ColourFileOf(int profile) const;
    void WriteKeyColourPage(int profile);
    void SaveUserModeSettings();
    void SaveKeyColour(int slot, Colour colour, bool mark);
    void Changed();

    SessionContext& context_;
    KeyButtons& keys_;
    std::array<KeyColourPage, 3> keyColourTable_ {};
    int userModeIndex_ = 0;
    int paintTool_ = 0;
    Colour paintColour_ = 0;
    Colour baseColour_ = 0;
    UserModeView view_;
};

} // namespace vexlo::session
