// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "settings/TempDir.h"
#include "settings/Texts.h"

namespace vexlo::keys::test {

// A program folder in a fresh temporary folder, with the language file a test writes.
class LanguageTest : public ::testing::Test {
protected:
    void Language(std::string_view body) { settings::test::WriteBytes(folder_ / "Lang0409.ini", body); }

    settings::test::TempDir folder_;
    settings::Texts texts_ { folder_.path() };
};

} // namespace vexlo::keys::test
