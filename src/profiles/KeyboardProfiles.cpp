// SPDX-License-Identifier: GPL-3.0-or-later

#include "profiles/KeyboardProfiles.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <new>
#include <vector>

#include "device/CommandSet.h"
#include "keys/KeymapCodec.h"
#include "macros/MacroArea.h"
#include "profiles/ProfileCache.h"
#include "profiles/ProfileFile.h"
#include "settings/AtomicFile.h"

namespace vexlo::profiles {

namespace {

constexpr int kHighestProfileNumber = 3;

// Reads the macros of the keyboard's area. An area without its marker holds none; macros
// that are damaged inside the area are left out. False when a read fails.
bool ReadKeyboardMacros(
    device::DeviceLink& link, const std::u16string& namePrefix, std::vector<macros::MacroRecord>& records)
{
    std::vector<uint8_t> area;
    if (!ReadKeyboardMacroArea(link, area))
        return false;
    if (macros::HasMacroAreaMarker(area))
        records = macros::DecodeMacroArea(area, namePrefix).macros;
    return true;
}

} // namespace

bool ReadKeyboardMacroArea(device::DeviceLink& link, std::vector<uint8_t>& area, std::size_t maxSize)
{
    area.assign(macros::kMacroAreaHeaderSize, 0);
    if (device::CmdReadMacros(link, area) != device::kCommandOk)
        return false;
    if (!macros::HasMacroAreaMarker(area))
        return true;
    const std::size_t stated = ReadU16(area, macros::kMacroAreaSizeOffset);
    area.resize(std::max(macros::kMacroAreaHeaderSize, std::min(stated, maxSize)));
    return device::CmdReadMacros(link, area) == device::kCommandOk;
}

int ExportKeyboardProfiles(device::DeviceLink& link, const std::filesystem::path& path,
    const std::u16string& macroNamePrefix, std::error_code* fileError)
{
    const int current = device::GetCurrentProfile(link);
    if (current < 0 || current > kHighestProfileNumber)
        return 0;
    try {
        std::array<keys::KeymapBuffer, device::kProfileCount> keymaps {};
        for (int p = 0; p < device::kProfileCount; ++p)
            if (device::CmdReadKeymap(link, p, keymaps[static_cast<std::size_t>(p)]) != device::kCommandOk)
                return 0;
        std::vector<macros::MacroRecord> records;
        if (!ReadKeyboardMacros(link, macroNamePrefix, records))
            return 0;

        std::vector<uint8_t> file(kImageBlockSize + records.size() * kMacroRecordBytes);
        BuildProfileHeader(file, static_cast<uint16_t>(records.size()), 0);
        WriteDeviceBlock(file);
        const keys::KeymapBuffer factory = link.DefaultKeymap();
        for (int p = 0; p < device::kProfileCount; ++p) {
            keys::KeyTable table;
            keys::DecodeKeymapBlock(keymaps[static_cast<std::size_t>(p)], factory, table);
            keys::WriteKeyTable(table, std::span(file).subspan(EntryOffset(p, 0)).first<kKeyTableSize>());
        }
        ClearKeyTable(file, kKeyTableCount - 1, false);
        for (std::size_t m = 0; m < records.size(); ++m)
            macros::WriteMacroRecord(records[m],
                std::span(file).subspan(kImageBlockSize + m * kMacroRecordBytes).first<kMacroRecordBytes>());
        return settings::WriteFileAtomically(path, file, fileError) ? 1 : 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

RefreshResult RefreshFromKeyboard(device::DeviceLink& link, ConfigImage& config,
    const settings::UserDataFolder& data, const settings::AppPaths& paths,
    const std::u16string& macroNamePrefix, bool keepApplyState,
    const std::function<void(int profile)>& showAssignments)
{
    RefreshResult result;
    const std::filesystem::path cachePath = GetProfileCachePath(data, paths, 0);
    result.profile = device::GetCurrentProfile(link);
    result.cachePath = cachePath;
    const bool exported = result.profile >= 0
        && ExportKeyboardProfiles(link, cachePath, macroNamePrefix, &result.cacheError) == 1;

    std::lock_guard lock(config.CfgLock);
    config.ReleaseAll();
    if (exported)
        result.fromKeyboard = LoadProfileFile(config, cachePath) == 1;
    else
        CreateEmptyProfile(config);
    if (!config.hasImage())
        CreateEmptyProfile(config);
    if (showAssignments)
        showAssignments(result.profile);
    result.disableApply = !keepApplyState;
    return result;
}

} // namespace vexlo::profiles
