// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard's stable name: serial first, else the USB port path, never the hidraw number.
#include "device/KeyboardName.h"
#include "device/hidraw/HidrawBackend.h"

#include "device/HidrawTestTree.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vexlo;
using namespace vexlo::device;
using vexlo::sim::SimInterface;
using vexlo::test::HidrawTestTree;

namespace {

// Checks that a keyboard keeps its name when its hidraw number changes. MakeKeyboardName is tested
// alone with a table of serials and ports; StableKeyboardName is tested on a served tree, where it
// finds these facts from an interface path. CommandPathOf turns a node into that path by
// enumerating, and has to be called again after plugging because nodes can move.
struct NameCase {
    const char* what;
    UsbPlace place;
    bool shared;
    const char* name;
};

TEST(KeyboardName, SerialElsePortElseModel)
{
    // Blank serials count as missing. Unsafe characters become '_' one for one, so "../x y/" gives
    // ".._x_y_"; dots are kept unless the serial consists of nothing else.
    const NameCase cases[] = {
        { "serial", { "A1B2C3", "1-3.2" }, false, "0c45-5004-sn-A1B2C3" },
        { "blank serial", { "  \t", "1-3.2" }, false, "0c45-5004-usb-1-3.2" },
        { "serial another keyboard has too", { "0000", "1-3.2" }, true, "0c45-5004-usb-1-3.2" },
        { "nothing known", { "", "" }, false, "0c45-5004" },
        { "unsafe characters", { "../x y/", "" }, false, "0c45-5004-sn-.._x_y_" },
        { "only dots", { "..", "" }, false, "0c45-5004-sn-__" },
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(MakeKeyboardName(0x0C45, 0x5004, c.place, c.shared), c.name) << c.what;
}

std::string CommandPathOf(HidBackend& backend, const std::string& node)
{
    std::vector<HidInterfaceInfo> list;
    EXPECT_TRUE(backend.Enumerate(list));
    // The '#' belongs to the comparison: without it hidraw1 would also match hidraw10.
    for (const HidInterfaceInfo& info : list)
        if (info.path.rfind(node + "#", 0) == 0)
            return info.path;
    return {};
}

TEST(KeyboardName, SameAfterReturningOnAnotherHidrawNumber)
{
    HidrawTestTree t;
    auto second = sim::SimKeyboard::Create(kModel5000.vendorId, kModel5000.productId);
    t.tree->AddKeyboard(second);
    t.Serve();

    const std::string firstNode = t.tree->NodePath(0, SimInterface::Command);
    const std::string before = StableKeyboardName(*t.backend, CommandPathOf(*t.backend, firstNode));
    EXPECT_EQ(before, "0c45-5004-usb-" + sim::SimHidrawTree::UsbPort(0));
    EXPECT_EQ(t.backend->UsbPlaceOf(CommandPathOf(*t.backend, firstNode)).port, "1-1");

    // Both go; the second comes back first and takes the lowest numbers, as the kernel gives.
    t.keyboard->Unplug();
    second->Unplug();
    second->Plug();
    t.keyboard->Plug();
    const std::string returned = t.tree->NodePath(0, SimInterface::Command);
    // Guards the test itself: if the node had not changed, equal names would prove nothing.
    ASSERT_NE(returned, firstNode);
    EXPECT_EQ(t.tree->NodePath(1, SimInterface::Command), firstNode);
    EXPECT_EQ(StableKeyboardName(*t.backend, CommandPathOf(*t.backend, returned)), before);
}

TEST(KeyboardName, SerialWhenUniqueAmongKeyboardsPresent)
{
    HidrawTestTree t;
    auto second = sim::SimKeyboard::Create(kModel5004.vendorId, kModel5004.productId);
    t.tree->AddKeyboard(second);
    t.tree->SetSerial(0, "KB-0001");
    t.tree->SetSerial(1, "KB-0002");
    t.Serve();
    const std::string firstPath = CommandPathOf(*t.backend, t.tree->NodePath(0, SimInterface::Command));
    const std::string secondPath = CommandPathOf(*t.backend, t.tree->NodePath(1, SimInterface::Command));
    EXPECT_EQ(StableKeyboardName(*t.backend, firstPath), "0c45-5004-sn-KB-0001");
    EXPECT_EQ(StableKeyboardName(*t.backend, secondPath), "0c45-5004-sn-KB-0002");

    // A maker that gives every unit the same serial: the port tells them apart.
    t.tree->SetSerial(1, "KB-0001");
    second->Unplug();
    second->Plug();
    // Looked up anew because the second keyboard has been away and its node may differ from the
    // one in secondPath.
    const std::string again = CommandPathOf(*t.backend, t.tree->NodePath(1, SimInterface::Command));
    // The first keyboard was not touched, yet its name changes: a serial counts only while no
    // other keyboard present has the same one.
    EXPECT_EQ(StableKeyboardName(*t.backend, firstPath), "0c45-5004-usb-1-1");
    EXPECT_EQ(StableKeyboardName(*t.backend, again), "0c45-5004-usb-1-2");
    // A path that is not among the interfaces gives an empty name, not one built from the ids in
    // its text.
    EXPECT_EQ(StableKeyboardName(*t.backend, "/nowhere/hidraw7#vid_0c45&pid_5004&mi_00"), "");
}

} // namespace
