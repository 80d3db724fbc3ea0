// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vexlo::sdk {

// A colour as the protocol carries it (red, green, blue and a padding byte).
struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    bool operator==(const Rgb&) const = default;
};

// One lighting mode as clients see and send it. Speed, brightness and direction are
// meaningful only where the flags say so.
struct ModeData {
    std::string name;
    std::int32_t value = 0; // echoed back by clients of protocol 0..5
    std::uint32_t flags = 0;
    std::uint32_t speedMin = 0;
    std::uint32_t speedMax = 0;
    std::uint32_t brightnessMin = 0;
    std::uint32_t brightnessMax = 0;
    std::uint32_t coloursMin = 0;
    std::uint32_t coloursMax = 0;
    std::uint32_t speed = 0;
    std::uint32_t brightness = 0;
    std::uint32_t direction = 0;
    std::uint32_t colourMode = 0;
    std::vector<Rgb> colours;

    bool operator==(const ModeData&) const = default;
};

struct ZoneData {
    std::string name;
    std::int32_t type = 0;
    std::uint32_t ledsMin = 0;
    std::uint32_t ledsMax = 0;
    std::uint32_t ledsCount = 0;
    std::uint32_t matrixHeight = 0; // 0: no matrix map
    std::uint32_t matrixWidth = 0;
    std::vector<std::uint32_t> matrix; // row by row: LED index or kNoLed
    std::uint32_t flags = 0;
};

struct LedData {
    std::string name;
    std::uint32_t value = 0;
};

// A whole controller as REQUEST_CONTROLLER_DATA describes it.
struct ControllerDescription {
    std::int32_t type = 0;
    std::string name;
    std::string vendor;
    std::string description;
    std::string version;
    std::string serial;
    std::string location;
    std::int32_t activeMode = 0;
    std::vector<ModeData> modes;
    std::vector<ZoneData> zones;
    std::vector<LedData> leds;
    std::vector<Rgb> colours; // one per LED
    std::uint32_t flags = 0;
};

} // namespace vexlo::sdk
