// SPDX-License-Identifier: GPL-3.0-or-later
// Title rules and the texts they are matched against: patterns that used to freeze or crash
// the program are refused or matched in bounded time, globs keep their shell meaning, and
// what comes from outside is bounded before it is matched.
#include <gtest/gtest.h>

#include "session/AutoProfileRules.h"
#include "session/FocusReport.h"
#include "session/TitlePattern.h"

namespace vexlo::session::test {
namespace {

// Leaves every field but the title at its default, so a match can come only from the title.
FocusedWindow Titled(std::string title)
{
    FocusedWindow w;
    w.title = std::move(title);
    return w;
}

TEST(TitleRules, PatternsThatFrozeOrCrashedAreRefusedWithRe2sReasonOrMatchInBoundedTime)
{
    // Long enough for a backtracking matcher to hang on the nested repetitions below. No clock is
    // read: unbounded matching would show as a test that does not finish.
    const std::string longRun(100'000, 'a');
    struct Case {
        const char* pattern;
        std::string title;
        const char* refusal; // part of the reason, or nullptr when the pattern is usable
        bool matches = false;
    };
    // RE2 has no look-around or backreferences, so those patterns are refused. It allows at most
    // 1000 repetitions, also multiplied through nesting: 100 * 100 * 100 is a million. `\pL{1000}`
    // keeps to that count but compiles to too large a program. In the `\b` pair every `a*` may be
    // empty, so the end of the run of a's is enough: it is a word boundary, while the end after
    // "!" is not.
    const Case cases[] = {
        { R"(( eee eeeeeog.d.,(|){3,}(|3.+\){4,}|){35}.,bt))", " eee eeeeeog.d.,x" + longRun, nullptr },
        { R"(( eee eeeeeog.d.,(|){3,}(|3.+\){4,}|){35}.,bt))", " eee eeeeeog.d.,x,bt", nullptr, true },
        { R"((a*\ba*\ba*\ba****\ba*\ba*\ba*))", longRun, "bad repetition operator" },
        { R"((a*\ba*\ba*\ba*\ba*\ba*\ba*)$)", longRun + "!", nullptr },
        { R"((a*\ba*\ba*\ba*\ba*\ba*\ba*)$)", longRun, nullptr, true },
        { R"(\2222222222222222222)", "x", nullptr }, // an octal code, then digits
        { R"(\9999999999999999999)", "x", "invalid escape sequence" },
        { R"((a)\1)", "aa", "invalid escape sequence" },
        { "Doom(?= Eternal)", "Doom Eternal", "invalid perl operator" },
        { "(?<!Ultimate )Doom", "Doom", "invalid perl operator" },
        { "a{1001}", "a", "invalid repetition size" },
        { "((a{100}){100}){100}", "a", "invalid repetition size" },
        { R"(\pL{1000})", "a", "pattern too large" },
        { "(a+)+$", longRun + "!", nullptr },
        { "(x+x+)+y", std::string(50'000, 'x'), nullptr },
        { "^(a|aa)+$", longRun, nullptr, true },
    };
    for (const Case& c : cases) {
        const AutoProfileRule rule { FocusMatch::TitleRegex, c.pattern, 0, true };
        // A new list for each case, so an accepted rule has index 0 and Choose can return only 0
        // or, without a match, -1.
        AutoProfileRules rules;
        std::string error;
        const bool added = rules.Add(rule, &error);
        if (c.refusal) {
            EXPECT_FALSE(added) << c.pattern;
            EXPECT_NE(error.find("bad regular expression"), std::string::npos) << error;
            EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
            // A refused rule must not stay behind, or later indexes would count a rule that cannot
            // match.
            EXPECT_TRUE(rules.Rules().empty()) << c.pattern;
            continue;
        }
        ASSERT_TRUE(added) << c.pattern << ": " << error;
        EXPECT_EQ(rules.Choose(Titled(c.title)).rule, c.matches ? 0 : -1) << c.pattern;
    }
}

TEST(TitleRules, AStoredPatternRe2RefusesIsKeptAsWrittenWithItsReason)
{
    AutoProfileRules rules;
    std::string error;
    ASSERT_TRUE(rules.Add({ FocusMatch::TitleRegex, "Doom", 0, true }, &error));
    EXPECT_FALSE(rules.Replace(0, { FocusMatch::TitleRegex, "Doom(?=x)", 1, true }, &error));
    EXPECT_NE(error.find("invalid perl operator: (?="), std::string::npos) << error;
    EXPECT_EQ(rules.Rules()[0].rule.pattern, "Doom") << "a refused replacement changes nothing";
    // The old rule must still match, so its compiled form survived along with its text.
    EXPECT_EQ(rules.Choose(Titled("Doom")).rule, 0);

    // A copy of the rules shares what was compiled and matches the same.
    const AutoProfileRules copy = rules;
    EXPECT_EQ(copy.Rules()[0].title, rules.Rules()[0].title);
    // A regular expression may match anywhere in the title, so "Doom" finds "Doom II". A glob has
    // to cover the whole title.
    EXPECT_EQ(copy.Choose(Titled("Doom II")).rule, 0);
}

TEST(TitleRules, GlobsKeepTheirShellMeaningInLinearTime)
{
    const std::string longRun(200'000, 'a');
    struct Case {
        const char* glob;
        std::string title;
        bool matches;
    };
    // Letter case is ignored, beyond ASCII too: "CAFÉ*" takes "café au lait". "Doom ?" fails on
    // "Doom 64" because `?` takes the 6 and nothing is left for the 4. `!` and `^` both negate a
    // class, a `]` right after the opening bracket is a member, and a bracket that is never closed
    // stands for itself. Characters special only to regular expressions stay literal. The
    // many-star globs would make a backtracking matcher try countless ways to split the title.
    const Case cases[] = {
        { "*YouTube*", "cats - youtube - Browser", true },
        { "*YouTube", "YouTube - Browser", false },
        { "Doom ?", "Doom 3", true },
        { "Doom ?", "Doom 64", false },
        { "caf?", "café", true }, // ? is one character, not one byte
        { "CAFÉ*", "café au lait", true },
        { "Level [0-9]", "Level 7", true },
        { "Level [!0-9]", "Level 7", false },
        { "Level [^0-9]", "Level X", true },
        { "[]x]", "]", true },
        { "[[:digit:]][[:alpha:]]", "1a", true },
        { "a[-]b", "a-b", true },
        { R"(\*\?\[)", "*?[", true },
        { R"(*\*)", "star *", true },
        { "[unclosed", "[unclosed", true },
        { "a.b+c(d)|e^$", "a.b+c(d)|e^$", true },
        { "*", "two\nlines", true },
        { "**********b", longRun, false },
        { "*a*a*a*a*a*a*a*a*a*a*a*b", longRun, false },
        { "*a*a*a*a*a*a*a*a*a*a*a*a", longRun, true },
    };
    for (const Case& c : cases) {
        AutoProfileRules rules;
        std::string error;
        ASSERT_TRUE(rules.Add({ FocusMatch::TitleGlob, c.glob, 0, true }, &error)) << c.glob << ": " << error;
        EXPECT_EQ(rules.Choose(Titled(c.title)).rule, c.matches ? 0 : -1) << c.glob;
    }
    std::string error;
    // Checks a rule without adding it to a list. The range is reversed, since 'z' sorts after 'a'.
    EXPECT_FALSE(CheckPattern({ FocusMatch::TitleGlob, "[z-a]", 0, true }, &error));
    // The message must quote the glob as it was typed, not a pattern derived from it.
    EXPECT_NE(error.find("bad glob pattern \"[z-a]\": invalid character class range"), std::string::npos)
        << error;
}

TEST(FocusBounds, OutsideTextsBecomeValidUtf8OfBoundedLength)
{
    const std::string limit(kMaxFocusTextBytes, 'x');
    struct Case {
        const char* what;
        std::string text;
        std::string bounded;
    };
    // Each byte that cannot belong to a character becomes its own U+FFFD, so ED A0 80 gives three,
    // while E2 82 is the valid start of a cut character and gives one. At the limit, whole
    // characters are dropped: limit - 1 plus a two-byte é would be limit + 1, so limit - 1 bytes
    // remain. A replacement takes three bytes, so limit - 2 plus FF is also one too many.
    const Case cases[] = {
        { "valid text is kept", "Mozilla Firefox \xE2\x80\x94 caf\xC3\xA9 \xF0\x9F\x8E\xAE",
            "Mozilla Firefox \xE2\x80\x94 caf\xC3\xA9 \xF0\x9F\x8E\xAE" },
        { "a stray byte", "a\xC3(b", "a\xEF\xBF\xBD(b" },
        { "a lone continuation byte", "\x80", "\xEF\xBF\xBD" },
        { "an overlong form", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD" },
        { "a surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" },
        { "above U+10FFFF", "\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" },
        { "a character cut at the end", "ab\xE2\x82", "ab\xEF\xBF\xBD" },
        { "the limit is kept", limit, limit },
        { "longer is cut", limit + "yyy", limit },
        { "never inside a character", limit.substr(1) + "\xC3\xA9", limit.substr(1) },
        { "a replacement that does not fit is dropped", limit.substr(2) + "\xFF", limit.substr(2) },
        { "a megabyte", std::string(1 << 20, 'z'), std::string(kMaxFocusTextBytes, 'z') },
    };
    for (const Case& c : cases)
        EXPECT_EQ(BoundFocusText(c.text), c.bounded) << c.what;

    FocusedWindow window;
    window.appId = "app\xFF";
    // Must stay longer than kMaxFocusTextBytes, or the size check below would fail.
    window.instance = std::string(5000, 'i');
    window.executable = "exe";
    window.title = std::string(1 << 20, 't');
    window.pid = 42;
    // Each text is bounded on its own, so an overlong title takes nothing from the short fields;
    // the pid passes through unchanged.
    const FocusedWindow bounded = BoundFocusedWindow(window);
    EXPECT_EQ(bounded.appId, "app\xEF\xBF\xBD");
    EXPECT_EQ(bounded.instance.size(), kMaxFocusTextBytes);
    EXPECT_EQ(bounded.executable, "exe");
    EXPECT_EQ(bounded.title.size(), kMaxFocusTextBytes);
    EXPECT_EQ(bounded.pid, 42);
}

TEST(FocusBounds, AFocusReportIsBoundedOnBothSides)
{
    FocusedWindow sent;
    sent.appId = "game\xC3";
    sent.title = std::string(kMaxFocusReportBytes, 'x') + "\xC3\xA9";
    // The explicit length of 10 (3 + 1 + 6) keeps the embedded NUL, which a plain literal would
    // end at. Texts in the body end at a NUL, so the encoder must stop there or "hidden" would
    // spill into the message.
    sent.executable = std::string("exe\0hidden", 10);
    const std::vector<uint8_t> message = EncodeFocusReport(sent);
    const auto length = FocusReportBodyLength(message);
    ASSERT_TRUE(length);
    // The decoder takes the body alone, so the header is skipped here.
    const auto received = DecodeFocusReportBody(std::span(message).subspan(kFocusReportHeaderBytes));
    ASSERT_TRUE(received);
    EXPECT_EQ(received->appId, "game\xEF\xBF\xBD");
    // The body holds three texts, each given a third of the report less one byte for its NUL: a
    // report limit of 300 would leave 99. The é at the end lies far beyond the cut.
    EXPECT_EQ(received->title, std::string(kMaxFocusReportBytes / 3 - 1, 'x'));
    EXPECT_EQ(received->executable, "exe");

    // A body written by another client is bounded as it is read.
    const std::string body = std::string("app\0", 4) + "t\xED\xA0\x80" + '\0' + "exe" + '\0';
    // Built by hand in the order appId, title, executable, so the encoder's bounding plays no part
    // and the decoder has to do it. The three surrogate bytes grow to three replacements, nine
    // bytes.
    const auto raw
        = DecodeFocusReportBody(std::span(reinterpret_cast<const uint8_t*>(body.data()), body.size()));
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->title, "t\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

} // namespace
} // namespace vexlo::session::test
