#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "lighting/LightingRecord.h"

namespace vexlo::session {

// One key of a user mode: its colour and whether it follows the base colour.
struct UserKeyColour {
    lighting::Colour colour = lighting::MakeColour(255, 0, 0);
    bool mark = true;
};

// The paint settings of one user mode.
struct UserModeSettings {
    int tool = 0;
    lighting::Colour baseColour = 0;
    lighting::Colour paintColour = 0;
};

// The session's access to one profile's user colour file (an INI file): reads give the
// documented defaults for anything missing or unreadable, writes fail silently.
class UserColourStore {
public:
    explicit UserColourStore(std::filesystem::path file);

    int PresentMode() const;                 // 0..9
    std::string ModeName(int mode) const;    // default "0"
    UserModeSettings Settings(int mode) const;
    UserKeyColour KeyColour(int mode, int slot) const;

    void SetPresentMode(int mode) const;
    void SetModeName(int mode, const std::string& name) const;
    void SetSettings(int mode, const UserModeSettings& settings) const;
    void SetKeyColour(int mode, int slot, const UserKeyColour& key) const;
    // Several keys in one rewrite of the file.
    void SetKeyColours(int mode, const std::vector<std::pair<int, UserKeyColour>>& keys) const;

    // Replaces target by a copy of the template (an empty file when the template is missing).
    static bool CopyTemplate(const std::filesystem::path& templateFile, const std::filesystem::path& target);

private:
    std::filesystem::path file_;
};

} // namespace vexlo::session
