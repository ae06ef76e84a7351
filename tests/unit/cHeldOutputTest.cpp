#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "cHeldOutput.h"

namespace {

// Where the run's lines land when some of its streams are its own files:
// standard output's report goes to standard error when standard output is
// barred, in the order written; a barred stream gets nothing; barring is
// for good, whatever order the streams are barred in; and the streams have
// their own buffers back afterwards.
TEST(cHeldOutput, BarredStreamsGetNothingAndTheReportTakesStandardError) {
    struct Case {
        std::uint32_t first;   // barred after the first line
        std::uint32_t second;  // barred after the second line
        const char* output;    // what standard output receives in all
        const char* error;     // what standard error receives in all
    };
    const Case cases[] = {
        {0, 0, "one\ntwo\nthree\n", "hint\n"},
        {kStandardError, 0, "one\ntwo\nthree\n", ""},
        {kStandardOutput, 0, "one\n", "two\nhint\nthree\n"},
        {kStandardOutput, kStandardError, "one\n", "two\n"},
        {kStandardError, kStandardOutput, "one\ntwo\n", ""},
        {kStandardOutput | kStandardError, 0, "one\n", ""},
    };
    for (const Case& c : cases) {
        std::ostringstream output;
        std::ostringstream error;
        {
            cHeldOutput report(output, error);
            output << "one\n";
            report.Bar(c.first);
            output << "two\n";
            report.Bar(c.second);
            error << "hint\n";
            output << "three\n";
            EXPECT_EQ(report.IsBarred(kStandardOutput),
                      ((c.first | c.second) & kStandardOutput) != 0);
        }
        EXPECT_EQ(output.str(), c.output) << "barred " << c.first << ", " << c.second;
        EXPECT_EQ(error.str(), c.error) << "barred " << c.first << ", " << c.second;
        output << "after";
        error << "after";
        EXPECT_EQ(output.str(), std::string(c.output) + "after");
        EXPECT_EQ(error.str(), std::string(c.error) + "after");
    }
}

}  // namespace
