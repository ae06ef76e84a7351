#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "cHeldOutput.h"

namespace {

// Where the run's lines land when some of its streams are its own files.
TEST(cHeldOutput, BarredStreamsGetNothingAndRefusalsTakeTheFreeOne) {
    struct Case {
        std::uint32_t barred;
        const char* output;  // what standard output receives in all
        const char* error;   // what standard error receives in all
        bool reportStream;   // a refusal of the report has somewhere to go
    };
    const Case cases[] = {
        {0, "held\nlater\n", "aside\n", true},
        {kStandardError, "held\nlater\naside\n", "", true},
        {kStandardOutput, "", "aside\n", true},
        {kStandardOutput | kStandardError, "", "", false},
    };
    for (const Case& c : cases) {
        std::ostringstream output;
        std::ostringstream error;
        {
            cHeldOutput report(output, error);
            report.Hold();
            output << "held\n";
            EXPECT_EQ(output.str(), "") << "a held line went out";
            report.Bar(c.barred);
            output << "later\n";
            report.SayAside("aside");
            EXPECT_EQ(report.ReportStream() != nullptr, c.reportStream) << c.barred;
        }
        EXPECT_EQ(output.str(), c.output) << "barred " << c.barred;
        EXPECT_EQ(error.str(), c.error) << "barred " << c.barred;
        // The streams have their own buffers back.
        output << "after";
        error << "after";
        EXPECT_EQ(output.str(), std::string(c.output) + "after");
        EXPECT_EQ(error.str(), std::string(c.error) + "after");
    }
}

TEST(cHeldOutput, UnreleasedLinesEndWithTheHold) {
    std::ostringstream output;
    std::ostringstream error;
    {
        cHeldOutput report(output, error);
        report.Hold();
        output << "held\n";
    }
    EXPECT_EQ(output.str(), "");
    output << "after\n";
    EXPECT_EQ(output.str(), "after\n");
}

}  // namespace
