// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/KeyboardReads.h"

#include <array>

#include "cli/CliContext.h"
#include "device/CommandSet.h"
#include "device/DeviceLink.h"
#include "keys/KeymapCodec.h"
#include "macros/MacroArea.h"
#include "profiles/KeyboardProfiles.h"
#include "session/TextConversion.h"
#include "settings/TextKeys.h"
#include "settings/Texts.h"

namespace vexlo::cli {

int ReadKeyTable(CliContext& cli, int profile, keys::KeyTable& table)
{
    if (const int read = cli.ReadFactoryKeymap(); read != kExitDone)
        return read;
    device::DeviceLink& link = cli.Link();
    keys::KeymapBuffer block {};
    if (device::CmdReadKeymap(link, profile, block) != device::kCommandOk)
        return kExitKeyboardFailed;
    const keys::KeymapBuffer factory = link.DefaultKeymap();
    keys::DecodeKeymapBlock(block, factory, table);
    return kExitDone;
}

int ReadMacros(CliContext& cli, std::vector<macros::MacroRecord>& list)
{
    std::vector<std::uint8_t> area;
    if (!profiles::ReadKeyboardMacroArea(cli.Link(), area))
        return kExitKeyboardFailed;
    list.clear();
    if (macros::HasMacroAreaMarker(area)) {
        const std::u16string prefix
            = session::Utf8ToUtf16(cli.Texts().GetText(settings::textkey::MACRO_NEW_PREFIX));
        list = macros::DecodeMacroArea(area, prefix).macros;
    }
    return kExitDone;
}

int ExportKeyboardTo(CliContext& cli, const std::filesystem::path& path, std::string_view what)
{
    const int failedBefore = cli.FailedExchanges();
    const std::u16string prefix
        = session::Utf8ToUtf16(cli.Texts().GetText(settings::textkey::MACRO_NEW_PREFIX));
    std::error_code error;
    if (profiles::ExportKeyboardProfiles(cli.Link(), path, prefix, &error) == 1)
        return kExitDone;
    if (cli.FailedExchanges() > failedBefore)
        return kExitKeyboardFailed;
    return cli.Fail(kExitBadFile, "cannot write " + std::string(what) + ": " + cli.FileError(path, error));
}

} // namespace vexlo::cli
