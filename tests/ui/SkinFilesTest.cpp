// SPDX-License-Identifier: GPL-3.0-or-later

#include "UiTestMain.h"

#include "settings/IniFile.h"
#include "settings/TextKeys.h"
#include "ui/keyeditor/CompositeControls.h"
#include "ui/mainwindow/MainControls.h"
#include "ui/skin/SkinPictureNames.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <algorithm>
#include <gtest/gtest.h>
#include <set>

namespace vexlo::ui {
namespace {

// Cross-checks the skin ini files of the source tree, the pictures in the built program directory
// and the tables compiled into the program, so that a key or picture missing on one side shows up
// as a test failure. The ini files are loaded afresh from the sources, while pictures are opened
// from the build output, which must therefore exist before these tests run. The tests only read
// and share no changing state, so their order does not matter. Most failures print the key or file
// concerned.
const QString kBuiltSkins = QString(VEXLO_PROGRAM_DIR) + "/Skins";

// Only names the file; the callers load it and search the resulting document.
settings::IniFile SourceIni(const char* name)
{
    return settings::IniFile(std::string(VEXLO_SOURCE_DIR) + "/data/Skins/" + name);
}

TEST(SkinFiles, EveryMainWindowKeyIsInTheMainSkin)
{
    const auto doc = SourceIni("Main.ini").Load();
    std::vector<std::string> keys;
    for (const MainControl& c : MainControls())
        keys.push_back(c.skinKey);
    for (const ArrowSpec& a : kFlipArrows)
        keys.push_back(a.key);
    // Guards against a table that has shrunk or become empty, since the loop below would then pass
    // while checking little or nothing. At least 115 keys are expected.
    ASSERT_GE(keys.size(), 105u + 9u + 1u);
    for (const std::string& key : keys)
        EXPECT_TRUE(doc.Find("BUTTONINFO", key).has_value()) << key;
    // Each arrow needs two more entries in the second section, one for its up picture and one for
    // its down picture, besides its own place in BUTTONINFO.
    for (const ArrowSpec& a : kFlipArrows) {
        EXPECT_TRUE(doc.Find("BUTTONINFO2", a.upOffsetKey).has_value()) << a.upOffsetKey;
        EXPECT_TRUE(doc.Find("BUTTONINFO2", a.downOffsetKey).has_value()) << a.downOffsetKey;
    }
    // Only the presence of the keys is tested here; whether the named pictures open is left to the
    // picture test.
    for (const char* key : { "Main", "Mask", "Link" })
        EXPECT_TRUE(doc.Find("SCREEN", key).has_value()) << key;
}

TEST(SkinFiles, EveryKeyEditorControlIsInTheCompositeSkinWithItsTexts)
{
    const auto doc = SourceIni("Composite.ini").Load();
    std::set<int> ids;
    for (const CompositeControl& c : CompositeControls()) {
        EXPECT_TRUE(doc.Find("BUTTONINFO", c.skinKey).has_value()) << c.skinKey;
        // insert reports false in second when the id is already in the set, so two controls
        // sharing an id fail here and the repeated id is printed.
        EXPECT_TRUE(ids.insert(c.controlId).second) << c.controlId;
        // A control may go without a text or tool tip, so an empty key passes; any other key must
        // be listed in kTextKeys.
        for (const std::string_view key : { c.textKey, c.toolTipKey })
            EXPECT_TRUE(key.empty()
                || std::find(settings::kTextKeys.begin(), settings::kTextKeys.end(), key)
                    != settings::kTextKeys.end())
                << key;
    }
    // The cast from a plain counter relies on the PictureSet values running from 0 to
    // kPictureSetCount - 1 without gaps. Names are compared through string_view because comparing
    // two char pointers would compare addresses.
    for (int s = 0; s < kPictureSetCount; ++s)
        for (const char* file : PictureSetFiles(PictureSet(s)))
            EXPECT_TRUE(std::find_if(kSkinPictureNames.begin(), kSkinPictureNames.end(),
                            [file](const char* name) { return std::string_view(name) == file; })
                != kSkinPictureNames.end())
                << file;
}

TEST(SkinFiles, TheOtherDialogsHaveTheirKeys)
{
    // These keys are spelled out by hand instead of being taken from a program table, so this test
    // covers a new key only once it is added here.
    const struct {
        const char* file;
        std::vector<const char*> keys;
    } dialogs[] = {
        { "Profile.ini",
            { "CONTROL_OK", "CONTROL_CANCEL", "FUNC_ADD", "FUNC_LOAD", "FUNC_DELETE", "CONTROL2_APPLY",
                "PROGRAM_LIST" } },
        { "Composite.ini",
            { "CONTROL_MASK", "CONTROL_TITLE", "CONTROL_OSK", "CONTROL_CLEAR", "CONTROL_MEDIA",
                "CONTROL_MACRO", "CONTROL_KEY", "CONTROL_FUNCTION", "CONTROL_OK", "CONTROL_CANCEL",
                "FUNC_MACRO_DELETE", "FUNC_MACRO_ADD", "FUNC_MACRO_UP_TOP", "FUNC_MACRO_UP",
                "FUNC_MACRO_DOWN", "FUNC_MACRO_DOWN_BOTTOM", "FUNC_MACRO_DELETE2", "FUNC_MACRO_CLEAR",
                "FUNC_MACRO_RECORD", "FUNC_MACRO_RECORD_DELAY", "FUNC_MACRO_LIST2", "FUNC_MACRO_CYCLES",
                "FUNC_MACRO_CYCLES_PROMPT", "TISHI_SINGLE_STATIC", "MARCO_NAME_SETTING", "KEY_SETTING",
                "MEDIA_SETTING_TISHI", "FUNCTION_KEY_SETTING_TISHI", "FUNC_MACRO_RECORD_DELAY2",
                "FUNC_KEY_INPUT", "FUNC_MEDIA_SELECT", "FUNC_MACRO_LIST", "FUNC_FUNCTION_SELECT",
                "FUNC_KEY_RADIO_KB", "FUNC_KEY_RADIO_KB_STATIC", "FUNC_KEY_RADIO_MOU",
                "FUNC_KEY_RADIO_MOU_STATIC" } },
    };
    for (const auto& d : dialogs) {
        const auto doc = SourceIni(d.file).Load();
        EXPECT_TRUE(doc.Find("SCREEN", "Main").has_value()) << d.file;
        for (const char* key : d.keys)
            EXPECT_TRUE(doc.Find("BUTTONINFO", key).has_value()) << d.file << " " << key;
    }
}

TEST(SkinFiles, EveryPictureIsProducedByTheBuildAndDecodes)
{
    std::vector<std::string> names(kSkinPictureNames.begin(), kSkinPictureNames.end());
    for (const char* ini : { "Main.ini", "Composite.ini", "Profile.ini" }) {
        const auto doc = SourceIni(ini).Load();
        // Mask is optional, so a key that is absent is skipped. A missing Main would be skipped
        // too, but the key tests above already fail for that.
        for (const char* key : { "Main", "Mask" })
            if (auto v = doc.Find("SCREEN", key))
                names.push_back(*v);
    }
    // The entries may carry a directory part; only the file name is kept because everything is
    // looked up in the one built skin directory.
    for (const char* file : kMainPictureFiles)
        names.push_back(QFileInfo(file).fileName().toStdString());
    for (const std::string& name : names) {
        const QString path = QDir(kBuiltSkins).filePath(QString::fromStdString(name));
        // QImage is null both when the file is absent and when it cannot be decoded, so this
        // single check covers both.
        EXPECT_FALSE(QImage(path).isNull()) << path.toStdString();
    }
}

TEST(SkinFiles, StatePicturesMatchTheirBackground)
{
    // Buttons are cut from the state pictures at their own place, so each set must have the
    // size of its dialog's background.
    const struct {
        // Several sets share one ini: the five Composite.ini rows are all measured against the
        // same background.
        const char* ini;
        const char* set;
    } sets[] = { { "Main.ini", "main" }, { "Composite.ini", "key" }, { "Composite.ini", "macro" },
        { "Composite.ini", "macro2" }, { "Composite.ini", "media" }, { "Composite.ini", "function" },
        { "Profile.ini", "Profile" } };
    for (const auto& s : sets) {
        const auto main = SourceIni(s.ini).Load().Find("SCREEN", "Main");
        // Stops the test before the optional is dereferenced below.
        ASSERT_TRUE(main.has_value());
        const QImage background(QDir(kBuiltSkins).filePath(QString::fromStdString(*main)));
        const QImage normal(QDir(kBuiltSkins).filePath(QString(s.set) + "_normal.jpg"));
        EXPECT_EQ(normal.size(), background.size()) << s.set;
    }
}

// Spread of the grey levels inside a rectangle of a picture (0 for a flat area).
int GreySpread(const QImage& image, const QRect& rect)
{
    // The limits start reversed so that the first pixel replaces both. Greys of 100, 115 and 130
    // give 130 - 100 = 30. The rectangle has to lie inside the picture and hold at least one
    // pixel.
    int low = 255, high = 0;
    // QRect's bottom and right are the last row and column inside the rectangle, hence the
    // inclusive comparisons.
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const int grey = qGray(image.pixel(x, y));
            low = std::min(low, grey);
            high = std::max(high, grey);
        }
    }
    return high - low;
}

TEST(SkinFiles, MacroPageButtonsShowOnlyInTheMacroPictures)
{
    // The page background of the key editor is cut from the set of the page shown: the
    // single-key, multimedia and function pages must not show the macro page's buttons.
    const auto doc = SourceIni("Composite.ini").Load();
    // Record carries its red dot in the macro pictures; Add and Delete draw their captions from
    // the language file over a plain button face.
    for (const char* key : { "FUNC_MACRO_ADD", "FUNC_MACRO_DELETE", "FUNC_MACRO_RECORD" }) {
        const auto value = doc.Find("BUTTONINFO", key);
        ASSERT_TRUE(value.has_value()) << key;
        const QStringList v = QString::fromStdString(*value).split(',');
        // Exactly four fields are required before they are indexed as x, y, width and height.
        ASSERT_EQ(v.size(), 4);
        // The button's middle, away from its rounded border.
        const QRect inner
            = QRect(v[0].toInt(), v[1].toInt(), v[2].toInt(), v[3].toInt()).adjusted(8, 6, -8, -6);
        for (const char* set : { "key", "media", "function", "macro" }) {
            const QImage picture(QDir(kBuiltSkins).filePath(QString(set) + "_normal.jpg"));
            ASSERT_FALSE(picture.isNull()) << set;
            // The margins take 16 pixels off the width and 12 off the height, so a button of 60 by
            // 24 is judged by its inner 44 by 12.
            const int spread = GreySpread(picture, inner);
            // The red dot must give a spread above 60, while pages without the button must stay
            // below 12, which leaves room for slight JPEG variation in a flat area. The other two
            // buttons are not judged in the macro set, because their face is plain there as well.
            if (QString(set) == "macro" && QString(key) == "FUNC_MACRO_RECORD")
                EXPECT_GT(spread, 60) << key << " " << set;
            else if (QString(set) == "macro")
                continue;
            else
                EXPECT_LT(spread, 12) << key << " " << set;
        }
    }
}

} // namespace
} // namespace vexlo::ui
