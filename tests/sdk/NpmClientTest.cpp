// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/CliRunner.h"
#include "sdk/ServedSdk.h"

#include <signal.h>

#include <nlohmann/json.hpp>
#include <regex>

#include "lighting/LightingRecord.h"

namespace vexlo::sdk::test {
namespace {

using nlohmann::json;

// The server driven by a client nobody here wrote: the JavaScript library openrgb-sdk,
// installed by the build (npm, version and checksums pinned in tests/sdk/npm/) and run by
// node against vexloctl serve on a keyboard served as a hidraw tree.
class NpmClientTest : public cli::test::CliTest {
protected:
    ~NpmClientTest() override
    {
        if (tree)
            tree->Stop();
    }

    std::unique_ptr<sim::SimHidrawTree> tree;
};

TEST_F(NpmClientTest, TwoClientsListReadModesSetAnEffectAndPaintKeys)
{
    ASSERT_TRUE(std::filesystem::exists(VEXLO_NODE)) << "node is missing: scripts/deps.sh installs nodejs";
    ASSERT_TRUE(std::filesystem::exists(std::filesystem::path(VEXLO_NODE_MODULES) / "openrgb-sdk"))
        << "the client library is missing from " << VEXLO_NODE_MODULES << ": the build installs it with npm";

    auto served = sim::SimKeyboard::Create(device::kModel5004.vendorId, device::kModel5004.productId);
    served->SetActiveProfile(2);
    tree = std::make_unique<sim::SimHidrawTree>((root / "tree").string());
    tree->AddKeyboard(served);
    std::string error;
    ASSERT_TRUE(tree->Start(&error)) << error;

    const Running server = Start({ "serve", "--port", "0" }, { { "VEXLO_HIDRAW_ROOT", tree->Root() } });
    std::uint16_t port = 0;
    ASSERT_TRUE(Eventually([&] {
        std::smatch match;
        const std::string out = cli::test::ReadWholeFile(server.out);
        if (std::regex_search(out, match, std::regex("port ([0-9]+)")))
            port = std::uint16_t(std::stoi(match[1]));
        return port != 0;
    }));

    program = VEXLO_NODE;
    const cli::test::RunResult client
        = Run({ std::string(VEXLO_SOURCE_DIR) + "/tests/sdk/npm/client-test.js", std::to_string(port) },
            { { "NODE_PATH", VEXLO_NODE_MODULES } });
    ::kill(server.pid, SIGTERM);
    const cli::test::RunResult served_ = Wait(server);
    ASSERT_EQ(client.code, 0) << client.err << "\nserver:\n" << served_.err;
    EXPECT_EQ(served_.code, 0) << served_.err;
    const json report = json::parse(client.out);

    const json& device = report["device"];
    EXPECT_EQ(report["protocolVersion"], 5);
    EXPECT_EQ(device["type"], kDeviceTypeKeyboard);
    EXPECT_EQ(device["version"], "0108");
    EXPECT_EQ(device["zones"].size(), 1u);
    EXPECT_EQ(device["zones"][0]["type"], kZoneTypeMatrix);
    EXPECT_EQ(device["zones"][0]["height"], 6);
    EXPECT_EQ(device["zones"][0]["width"], 21);
    const std::size_t ledCount = device["ledSlots"].size();
    EXPECT_EQ(device["zones"][0]["ledsCount"], ledCount);
    std::vector<std::string> modeNames;
    for (const json& mode : device["modes"])
        modeNames.push_back(mode["name"]);
    for (const char* name : { "Wave", "Breathing", "Static", "Direct" })
        EXPECT_NE(std::find(modeNames.begin(), modeNames.end(), name), modeNames.end()) << name;
    const json& breathing
        = device["modes"][std::find(modeNames.begin(), modeNames.end(), "Breathing") - modeNames.begin()];
    EXPECT_EQ(breathing["flags"],
        json({ "speed", "brightness", "modeSpecificColor", "randomColor", "automaticSave" }));
    EXPECT_EQ(breathing["speedMax"], 5);
    EXPECT_EQ(breathing["brightnessMax"], 5);

    for (const auto& [version, seen] : report["versions"].items()) {
        EXPECT_EQ(seen["protocolVersion"], std::stoi(version));
        EXPECT_EQ(seen["modes"].size(), modeNames.size()) << "version " << version;
        EXPECT_EQ(seen["leds"], ledCount) << "version " << version;
        EXPECT_EQ(seen["zoneLeds"], ledCount) << "version " << version;
    }

    const json& seenByB = report["seenByB"];
    EXPECT_EQ(seenByB["name"], "Breathing");
    EXPECT_EQ(seenByB["speed"], 4);
    EXPECT_EQ(seenByB["brightness"], 3);
    EXPECT_EQ(seenByB["colorMode"], kColourModeSpecific);
    EXPECT_EQ(seenByB["colors"], json::parse(R"([{"red":0,"green":128,"blue":255}])"));
    EXPECT_EQ(report["afterLeds"]["activeMode"], "Direct");
    EXPECT_EQ(report["afterLeds"]["firstColors"],
        json::parse(R"([{"red":1,"green":2,"blue":3},{"red":1,"green":254,"blue":7}])"));

    // The keyboard's memory: the active profile's record, then its key colours.
    const std::vector<std::uint8_t> record = served->LightingRecord(2);
    EXPECT_EQ(record[lighting::RecordOffset::Mode], 20);
    EXPECT_EQ(record[lighting::RecordOffset::Brightness], 3);
    EXPECT_EQ(record[lighting::RecordOffset::Speed], 1); // slider position 4
    EXPECT_EQ(record[lighting::RecordOffset::Multicolour], 0);
    EXPECT_EQ(std::vector<std::uint8_t>(record.begin() + 5, record.begin() + 8),
        (std::vector<std::uint8_t> { 0, 128, 255 }));
    const std::vector<std::uint8_t> page = served->KeyColours(2);
    for (std::size_t i = 0; i < ledCount; ++i) {
        const int slot = device["ledSlots"][i];
        const std::vector<std::uint8_t> expected = i == 0
            ? std::vector<std::uint8_t> { 1, 2, 3 }
            : std::vector<std::uint8_t> { std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i * 7 % 256) };
        EXPECT_EQ(std::vector<std::uint8_t>(page.begin() + slot * 3, page.begin() + slot * 3 + 3), expected)
            << "LED " << i << " (" << device["ledNames"][i] << ")";
    }
    EXPECT_EQ(served->WritesOutsideTransaction(), 0u);
}

} // namespace
} // namespace vexlo::sdk::test
