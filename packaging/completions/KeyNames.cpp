// SPDX-License-Identifier: GPL-3.0-or-later
// vexlo_keynames PROGRAM_FOLDER keys|targets
// Prints, one a line, the key names vexloctl takes, as the language file of PROGRAM_FOLDER
// names them: "keys" the keys of the keyboard view and G1..G9 (what 'assign KEY' takes),
// "targets" the assignment targets (what 'assign KEY key:NAME' takes). The shell completions
// are made from this at build time.
#include "keys/KeyName.h"
#include "keys/KeyTables.h"
#include "settings/Language.h"
#include "settings/Texts.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

using namespace vexlo;

int main(int argc, char** argv)
{
    const std::string_view list = argc == 3 ? argv[2] : "";
    if (list != "keys" && list != "targets") {
        std::fputs("usage: vexlo_keynames PROGRAM_FOLDER keys|targets\n", stderr);
        return 2;
    }
    const std::filesystem::path languageFile = settings::LanguageFilePath(argv[1], 0);
    if (!std::filesystem::is_regular_file(languageFile)) {
        std::fprintf(stderr, "vexlo_keynames: no language file %s\n", languageFile.c_str());
        return 1;
    }
    const settings::Texts texts(argv[1]);
    auto print = [](const std::string& name) { std::printf("%s\n", name.c_str()); };
    if (list == "keys") {
        for (const keys::MainKey& key : keys::MainKeyList)
            print(keys::KeyName(key.code, texts));
        for (int n = 1; n <= keys::kMacroKeyButtons; ++n)
            std::printf("G%d\n", n);
    } else {
        for (const keys::NewKey& key : keys::NewKeyList)
            print(keys::KeyName(key.code, texts));
    }
    return 0;
}
