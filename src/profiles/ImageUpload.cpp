// SPDX-License-Identifier: GPL-3.0-or-later

#include "profiles/ImageUpload.h"

#include "device/CommandSet.h"
#include "macros/MacroArea.h"

namespace vexlo::profiles {

std::optional<ImageUpload> EncodeImageUpload(const ConfigImage& image, std::vector<int> profiles,
    std::size_t capacity, const keys::KeymapBuffer& defaultKeymap)
{
    const macros::MacroAreaSizes sizes = macros::MacroAreaSize(image.macros);
    if (sizes.withoutNames > capacity)
        return std::nullopt;
    ImageUpload upload;
    upload.withNames = sizes.withNames <= capacity;
    upload.macroArea.resize(upload.withNames ? sizes.withNames : sizes.withoutNames);
    if (!macros::EncodeMacroArea(image.macros, upload.macroArea, upload.withNames))
        return std::nullopt;
    const keys::MacroIdToPositionFn macroPosition = macros::MacroPositionsOf(image.macros);
    for (const int profile : profiles) {
        keys::KeymapBuffer block = defaultKeymap;
        keys::EncodeKeymapBlock(image.Table(profile), defaultKeymap, macroPosition, block);
        upload.keymaps.push_back(block);
    }
    upload.profiles = std::move(profiles);
    return upload;
}

device::CommandStatus SendImageUpload(device::DeviceLink& link, const ImageUpload& upload)
{
    const device::CommandStatus begun = device::CmdBegin(link);
    device::CmdWriteMacros(link, upload.macroArea);
    device::CommandStatus last = device::kCommandNoReply;
    for (std::size_t i = 0; i < upload.profiles.size(); ++i)
        last = device::CmdWriteKeymap(link, upload.profiles[i], upload.keymaps[i]);
    const device::CommandStatus ended = device::CmdEnd(link);
    // A transaction the keyboard did not open or close is not written, whatever the writes said.
    if (last == device::kCommandOk && begun != device::kCommandOk)
        return begun;
    if (last == device::kCommandOk && ended != device::kCommandOk)
        return ended;
    return last;
}

} // namespace vexlo::profiles
