/*
 * Checks how switches are told from plain arguments and how leftovers are reported. ParseSwitchArg
 * judges one argument; cCommandLine takes switches from the front of argv until one fails that
 * judgement, and everything from there on is plain. Callers look a switch up by letter in either
 * case and mark it used, and the report then names repeated switches and those never marked. The
 * command line points into argv, so each test keeps its Args object alive beside it.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cCommandLine.h"

namespace {

// Builds argv from a list, with a program name in front.
class Args {
public:
    // The pointers refer to the strings held in texts_, so they are taken only once that vector is
    // complete, and it must not change afterwards.
    explicit Args(std::vector<std::string> args) : texts_(std::move(args)) {
        pointers_.push_back("quorvex");
        for (const std::string& text : texts_) {
            pointers_.push_back(text.c_str());
        }
    }
    // Counts the program name too, so an empty list gives 1.
    std::int32_t Count() const { return static_cast<std::int32_t>(pointers_.size()); }
    const char* const* Vector() const { return pointers_.data(); }

private:
    std::vector<std::string> texts_;
    std::vector<const char*> pointers_;
};

std::string Report(const cCommandLine& commandLine) {
    std::ostringstream out;
    commandLine.ReportSwitchWarnings(out);
    return out.str();
}

struct SwitchCase {
    const char* arg;
    bool isSwitch;
    char letter;
    const char* value;  // nullptr: no value
};

// A switch is a slash or dash, an ASCII letter, and then either the end or a colon with at least
// one character after it. So "/b::" has the value ":", while "/b:" is rejected. Rejected texts of
// three characters, such as "/bb", leave the outputs alone; longer ones with a wrong third byte,
// such as "/bx:1", do not.
TEST(ParseSwitchArg, RecognisesWellFormedSwitchesOnly) {
    // letter 0: the outputs are left untouched. A rejected argument with a
    // letter wrote that letter and "no value" before its third byte failed.
    const SwitchCase cases[] = {
        {"/b", true, 'b', nullptr},     {"-B:12", true, 'b', "12"},
        {"/b::", true, 'b', ":"},       {"/Z:x y", true, 'z', "x y"},
        {"-v:2", true, 'v', "2"},       {"/b:  ", true, 'b', "  "},
        {"", false, 0, nullptr},        {"/", false, 0, nullptr},
        {"-", false, 0, nullptr},       {"/1", false, 0, nullptr},
        {"//", false, 0, nullptr},      {"/b:", false, 0, nullptr},
        {"/bb", false, 0, nullptr},     {"/bx:1", false, 'b', nullptr},
        {"-Qx:1", false, 'q', nullptr}, {"/b;12", false, 'b', nullptr},
        {"b:12", false, 0, nullptr},    {"/\xC4:1", false, 0, nullptr},
        {"/[:1", false, 0, nullptr},    {"in.bin", false, 0, nullptr},
    };
    for (const SwitchCase& c : cases) {
        // Start values that no case expects as a result, so an output left alone can be told from
        // one that was written.
        char letter = '?';
        const char* value = "untouched";
        EXPECT_EQ(ParseSwitchArg(c.arg, &letter, &value), c.isSwitch) << "arg '" << c.arg << "'";
        if (c.letter == 0) {
            EXPECT_EQ(letter, '?') << c.arg;
            EXPECT_STREQ(value, "untouched") << c.arg;
            continue;
        }
        EXPECT_EQ(letter, c.letter) << c.arg;
        if (c.value == nullptr) {
            EXPECT_EQ(value, nullptr) << c.arg;
        } else {
            ASSERT_NE(value, nullptr) << c.arg;
            EXPECT_STREQ(value, c.value) << c.arg;
        }
    }
    // The outputs are optional.
    EXPECT_TRUE(ParseSwitchArg("/q:1"));
}

TEST(cCommandLine, OnlyProgramNameGivesNothing) {
    Args args({});
    cCommandLine commandLine(args.Count(), args.Vector());
    for (char c = 'a'; c <= 'z'; ++c) {
        EXPECT_FALSE(commandLine.GetSwitchValue(c)) << c;
    }
    EXPECT_EQ(commandLine.GetArgCount(), 0);
    EXPECT_FALSE(commandLine.HasSwitchWarnings());
    EXPECT_EQ(Report(commandLine), "");
}

TEST(cCommandLine, SwitchesStopAtTheFirstPlainArgument) {
    // The "/c:1" is well formed but stands after "in.bin", so it counts as plain and switch c is
    // not given.
    Args args({"/b:10", "-X:4003", "in.bin", "/c:1", "out.bmp"});
    cCommandLine commandLine(args.Count(), args.Vector());
    const char* value = nullptr;
    ASSERT_TRUE(commandLine.GetSwitchValue('B', &value));
    EXPECT_STREQ(value, "10");
    ASSERT_TRUE(commandLine.GetSwitchValue('x', &value));
    EXPECT_STREQ(value, "4003");
    EXPECT_FALSE(commandLine.GetSwitchValue('c'));
    ASSERT_EQ(commandLine.GetArgCount(), 3);
    EXPECT_STREQ(commandLine.GetArg(0), "in.bin");
    EXPECT_STREQ(commandLine.GetArg(1), "/c:1");
    EXPECT_STREQ(commandLine.GetArg(2), "out.bmp");
}

TEST(cCommandLine, MalformedSwitchBecomesFirstPlainArgument) {
    // "/b:" has a colon with no value, which ends the switches there. The valid "/c:2" behind it
    // becomes plain too, which makes three plain arguments.
    Args args({"/b:1", "/b:", "/c:2", "out"});
    cCommandLine commandLine(args.Count(), args.Vector());
    ASSERT_EQ(commandLine.GetArgCount(), 3);
    EXPECT_STREQ(commandLine.GetArg(0), "/b:");
    EXPECT_FALSE(commandLine.GetSwitchValue('c'));
}

TEST(cCommandLine, ArgumentTextsAreNotCopied) {
    Args args({"/b:7", "in", "out"});
    cCommandLine commandLine(args.Count(), args.Vector());
    const char* value = nullptr;
    ASSERT_TRUE(commandLine.GetSwitchValue('b', &value));
    // The value is the caller's own text, three bytes in: past the slash, the letter and the
    // colon. Element 0 is the program name, so the switch is element 1.
    EXPECT_EQ(value, args.Vector()[1] + 3);
    EXPECT_EQ(commandLine.GetArg(0), args.Vector()[2]);
}

TEST(cCommandLine, SwitchWithoutValueIsGivenWithNone) {
    Args args({"/b", "in", "out"});
    cCommandLine commandLine(args.Count(), args.Vector());
    const char* value = "untouched";
    ASSERT_TRUE(commandLine.GetSwitchValue('b', &value));
    // A switch given without a value sets the output to null, whereas an absent switch does not
    // touch it. The return value tells whether the switch was given, the pointer whether it had a
    // value.
    EXPECT_EQ(value, nullptr);
    EXPECT_EQ(commandLine.GetArgCount(), 2);
}

TEST(cCommandLine, AbsentSwitchLeavesValueOutputAlone) {
    Args args({"/b:1", "in", "out"});
    cCommandLine commandLine(args.Count(), args.Vector());
    const char* value = "untouched";
    EXPECT_FALSE(commandLine.GetSwitchValue('x', &value));
    EXPECT_STREQ(value, "untouched");
}

TEST(cCommandLine, FirstOccurrenceWinsAndRepeatsAreReported) {
    Args args({"/b:1", "/B:2", "-b:3", "in", "out"});
    cCommandLine commandLine(args.Count(), args.Vector());
    const char* value = nullptr;
    ASSERT_TRUE(commandLine.GetSwitchValue('b', &value));
    EXPECT_STREQ(value, "1");
    EXPECT_TRUE(commandLine.HasSwitchWarnings());
    // Not marked: repeated and ignored.
    EXPECT_EQ(Report(commandLine),
              "Repeated options: /b. First occurence used!\nIgnored options options: /b");
    // Marking takes b off the ignored list, but the repeat is still reported, so there are
    // warnings even when every given switch is used.
    commandLine.MarkSwitchUsed('b');
    EXPECT_TRUE(commandLine.HasSwitchWarnings());
    EXPECT_EQ(Report(commandLine), "Repeated options: /b. First occurence used!\n");
}

TEST(cCommandLine, ReportListsLettersAlphabeticallyWithSlashes) {
    // The letters come out of order and in mixed case. After b is marked, b is only repeated, m is
    // both repeated and ignored and so stands in both lists, and c, q and z are only ignored.
    Args args({"-z:1", "/q", "/b:1000", "/B:2000", "-m:1", "/M:2", "/c:5", "in", "out"});
    cCommandLine commandLine(args.Count(), args.Vector());
    commandLine.MarkSwitchUsed('b');
    EXPECT_EQ(Report(commandLine),
              "Repeated options: /b, /m. First occurence used!\n"
              "Ignored options options: /c, /m, /q, /z");
}

TEST(cCommandLine, MarkingTwiceLowersTheUnusedCountOnce) {
    Args args({"/b:1", "/c:1", "in", "out"});
    cCommandLine commandLine(args.Count(), args.Vector());
    commandLine.MarkSwitchUsed('b');
    // Same letter in the other case. If this lowered the count of unused switches a second time,
    // it would reach zero and hide that c is still unused.
    commandLine.MarkSwitchUsed('B');
    EXPECT_TRUE(commandLine.HasSwitchWarnings());  // c is still unused
    commandLine.MarkSwitchUsed('c');
    EXPECT_FALSE(commandLine.HasSwitchWarnings());
    EXPECT_EQ(Report(commandLine), "");
    // Marking a letter that was never given changes nothing.
    commandLine.MarkSwitchUsed('x');
    // Marking x must not make it look as if it had been given.
    EXPECT_FALSE(commandLine.GetSwitchValue('x'));
    EXPECT_FALSE(commandLine.HasSwitchWarnings());
}

TEST(cCommandLine, NonLettersAreNeverGiven) {
    Args args({"/b:1", "in", "out"});
    cCommandLine commandLine(args.Count(), args.Vector());
    // The bracket, backquote and brace are the ASCII neighbours of the letter ranges: '[' follows
    // 'Z', '`' precedes 'a' and '{' follows 'z'. A range check off by one would let them through.
    for (char c : {'1', '[', '`', '{', '\0'}) {
        EXPECT_FALSE(commandLine.GetSwitchValue(c)) << static_cast<int>(c);
        commandLine.MarkSwitchUsed(c);
    }
    // Switch b was never marked, so its warning must survive the marks made with non-letters.
    EXPECT_TRUE(commandLine.HasSwitchWarnings());
}

}  // namespace
