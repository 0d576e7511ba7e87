// The decimal text that the data exchange writes into edits and reads back.
#include "ui/dialogs/dataexchange.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

// Checks reading and writing of decimal text against exact values. Each parse row holds a text,
// whether it must be accepted, and the number expected; rejected rows carry a 0 that is not
// compared. The formatting test then joins both directions by parsing what was written.
struct ParseCase {
    std::string text;
    bool parses;
    double value;
};

class ParseDouble : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseDouble, ReadsDecimalNumbersOnly) {
    const ParseCase& c = GetParam();
    const std::optional<double> value = fw::parseDouble(QString::fromStdString(c.text));
    // An assertion rather than an expectation, because the value is dereferenced below and an
    // empty optional must not be.
    ASSERT_EQ(value.has_value(), c.parses) << '"' << c.text << '"';
    if (c.parses) {
        // Exact equality is meant: the nearest double is required, and infinities compare equal to
        // themselves.
        EXPECT_EQ(*value, c.value) << '"' << c.text << '"';
    }
}

constexpr double kInf = std::numeric_limits<double>::infinity();

// Numbers out of range still parse: 1e400 and ten thousand nines become infinity, while a 1 after
// 400 zeros becomes 0. The words for infinity and not-a-number are refused all the same. Blanks
// are allowed around a number but not inside it, and a digit is needed on at least one side of the
// point.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseDouble,
    ::testing::Values(ParseCase{"0", true, 0.0}, ParseCase{"1000", true, 1000.0}, ParseCase{" 12.5\t", true, 12.5},
                      ParseCase{"+3", true, 3.0}, ParseCase{"-1", true, -1.0}, ParseCase{".5", true, 0.5},
                      ParseCase{"5.", true, 5.0}, ParseCase{"1e3", true, 1000.0}, ParseCase{"25E-2", true, 0.25},
                      ParseCase{"0.30000000000000004", true, 0.30000000000000004}, ParseCase{"1e400", true, kInf},
                      ParseCase{"-1e400", true, -kInf}, ParseCase{"0.0001e-400", true, 0.0},
                      ParseCase{std::string(10000, '9'), true, kInf},
                      ParseCase{"0." + std::string(400, '0') + "1", true, 0.0}, ParseCase{"", false, 0},
                      ParseCase{"   ", false, 0}, ParseCase{"abc", false, 0}, ParseCase{"12abc", false, 0},
                      ParseCase{"1,5", false, 0}, ParseCase{"1 000", false, 0}, ParseCase{".", false, 0},
                      ParseCase{"1e", false, 0}, ParseCase{"--1", false, 0}, ParseCase{"+-1", false, 0},
                      ParseCase{"inf", false, 0}, ParseCase{"-infinity", false, 0}, ParseCase{"nan", false, 0},
                      ParseCase{"0x10", false, 0}, ParseCase{"\xd9\xa1\xd9\xa2", false, 0},  // Arabic-Indic digits
                      ParseCase{std::string(10000, 'x'), false, 0}));

TEST(FormatDouble, WritesTheShortestTextThatReadsBackTheSame) {
    struct Case {
        double value;
        const char* text;
    };
    // The length follows the value: 0.1 + 0.2 needs 17 digits to be told from 0.3, while a third
    // needs only 16.
    const Case cases[] = {{1.0, "1"},
                          {0.0, "0"},
                          {1000.0, "1000"},
                          {0.1, "0.1"},
                          {-0.5, "-0.5"},
                          {1e20, "1e+20"},
                          {0.1 + 0.2, "0.30000000000000004"},
                          {1.0 / 3.0, "0.3333333333333333"}};
    for (const Case& c : cases) {
        EXPECT_EQ(fw::formatDouble(c.value), QString::fromLatin1(c.text));
        // The optional equals the number only if it holds a value, so a text that failed to parse
        // would fail here too.
        EXPECT_EQ(fw::parseDouble(fw::formatDouble(c.value)), c.value) << c.text;
    }
}

}  // namespace
