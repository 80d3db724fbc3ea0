// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds hostile profile files to the validator and the loader. Half of the inputs are used
// as they are; the other half become a well-formed image block whose header, text-carrying
// entries and body come from the input, so that the loader's pool and macro paths are
// reached. After a load the image must be consistent, and a file that loaded completely
// must save and load back to the same image.
#include "../WorkFolder.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../FuzzCheck.h"
#include "profiles/ProfileFile.h"

namespace {

namespace fs = std::filesystem;
using namespace vexlo::profiles;

const fs::path& Folder()
{
    static const vexlo::fuzz::WorkFolder folder("vexlo-profile-fuzz");
    return folder.Path();
}

std::vector<uint8_t> ShapeInput(const uint8_t* data, size_t size)
{
    if (size < 4 || (data[0] & 1) == 0)
        return std::vector<uint8_t>(data, data + size);
    std::vector<uint8_t> file(kImageBlockSize);
    BuildEmptyImage(file);
    const uint16_t macroCount = data[1] % 3;
    const uint32_t poolSize = static_cast<uint32_t>(data[2] | (data[3] << 8));
    BuildProfileHeader(file, macroCount, poolSize);
    size_t at = 4;
    // Triples of (entry, kind, offset) make text-carrying entries.
    while (at + 5 <= size && data[at] != 0xFF) {
        const int entry = (data[at] | (data[at + 1] << 8)) % kTotalEntries;
        WriteU16(file, EntryOffset(entry) + kEntryKind, (data[at + 2] & 1) ? 3 : 6);
        WriteU32(file, EntryOffset(entry) + kEntryValue,
            static_cast<uint32_t>(data[at + 3] | (data[at + 4] << 8)));
        at += 5;
    }
    file.insert(file.end(), data + std::min(at, size), data + size);
    return file;
}

using vexlo::fuzz::Check;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes = ShapeInput(data, size);
    const fs::path input = Folder() / "input.vxl";
    {
        std::ofstream out(input, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    const int valid = ValidateProfileFile(input, [](std::string_view, const fs::path&) {});
    Check(valid == 0 || valid == 1);

    ConfigImage config;
    config.ReleaseAll();
    const int loaded = LoadProfileFile(config, input);
    Check(config.hasImage());
    uint64_t textBytes = 0;
    for (const KeyPathSlot& slot : config.keyPaths) {
        Check(slot.length == (slot.empty() ? 0 : slot.text.size() * 2 + 2));
        textBytes += slot.length;
    }
    Check(textBytes == config.keyPathBytes);

    if (loaded == 1) {
        const fs::path copy = Folder() / "copy.vxl";
        Check(SaveProfileFile(config, copy) == 1);
        ConfigImage again;
        again.ReleaseAll();
        Check(LoadProfileFile(again, copy) == 1);
        Check(again.image == config.image);
        Check(again.macros == config.macros);
        Check(again.keyPathBytes == config.keyPathBytes);
    }
    return 0;
}
