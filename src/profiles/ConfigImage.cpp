// SPDX-License-Identifier: GPL-3.0-or-later

#include "profiles/ConfigImage.h"

#include <utility>

namespace vexlo::profiles {

namespace {

bool ValidEntry(int table, keys::KeyIndex key)
{
    return table >= 0 && table < kKeyTableCount && key >= 0 && key < kEntriesPerTable;
}

} // namespace

ConfigImage::ConfigImage()
    : image(kImageBlockSize)
{
    BuildEmptyImage(image);
}

ConfigImage::ConfigImage(const ConfigImage& other)
    : image(other.image)
    , macros(other.macros)
    , keyPaths(other.keyPaths)
    , keyPathBytes(other.keyPathBytes)
{
}

ConfigImage& ConfigImage::operator=(const ConfigImage& other)
{
    if (this != &other) {
        image = other.image;
        macros = other.macros;
        keyPaths = other.keyPaths;
        keyPathBytes = other.keyPathBytes;
    }
    return *this;
}

void ConfigImage::ReleaseTexts()
{
    for (KeyPathSlot& slot : keyPaths)
        slot = KeyPathSlot {};
    keyPathBytes = 0;
}

void ConfigImage::ReleaseMacros()
{
    std::vector<macros::MacroRecord>().swap(macros);
}

void ConfigImage::ReleaseImageBlock()
{
    std::vector<uint8_t>().swap(image);
}

void ConfigImage::ReleaseAll()
{
    ReleaseTexts();
    ReleaseMacros();
    ReleaseImageBlock();
}

keys::KeyEntry ConfigImage::Entry(int table, keys::KeyIndex key) const
{
    if (!hasImage() || !ValidEntry(table, key))
        return {};
    return keys::ReadKeyEntry(std::span(image).subspan(EntryOffset(table, key)).first<kEntrySize>());
}

void ConfigImage::SetEntry(int table, keys::KeyIndex key, const keys::KeyEntry& entry)
{
    if (!hasImage() || !ValidEntry(table, key))
        return;
    keys::WriteKeyEntry(entry, std::span(image).subspan(EntryOffset(table, key)).first<kEntrySize>());
}

keys::KeyTable ConfigImage::Table(int table) const
{
    keys::KeyTable entries {};
    if (hasImage() && ValidEntry(table, 0))
        keys::ReadKeyTable(std::span(image).subspan(EntryOffset(table, 0)).first<kKeyTableSize>(), entries);
    return entries;
}

void ConfigImage::SetTable(int table, const keys::KeyTable& entries)
{
    if (hasImage() && ValidEntry(table, 0))
        keys::WriteKeyTable(entries, std::span(image).subspan(EntryOffset(table, 0)).first<kKeyTableSize>());
}

void ConfigImage::SetKeyPath(int globalEntry, std::u16string text)
{
    if (globalEntry < 0 || globalEntry >= kTotalEntries)
        return;
    ClearKeyPath(globalEntry);
    // A file stores the text up to its terminator; a zero inside would cut it there.
    if (const std::size_t end = text.find(u'\0'); end != std::u16string::npos)
        text.resize(end);
    KeyPathSlot& slot = keyPaths[static_cast<std::size_t>(globalEntry)];
    slot.length = static_cast<uint32_t>(text.size() * 2 + 2);
    slot.text = std::move(text);
    keyPathBytes += slot.length;
}

void ConfigImage::ClearKeyPath(int globalEntry)
{
    if (globalEntry < 0 || globalEntry >= kTotalEntries)
        return;
    KeyPathSlot& slot = keyPaths[static_cast<std::size_t>(globalEntry)];
    keyPathBytes -= slot.length;
    slot = KeyPathSlot {};
}

} // namespace vexlo::profiles
