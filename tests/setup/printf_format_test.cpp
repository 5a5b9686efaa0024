/*
 * Checks the gate that a printf format from a setup file has to pass before it is used with one
 * value. checkedPrintfFormat gets the format, the kind of value that will be passed and the
 * longest text that fits, and returns the format to store, or nothing when it is refused. The
 * result can differ from the input, as an 'l' is dropped for integers.
 */
#include "setup/printf_format.h"

#include <gtest/gtest.h>

namespace kvx {
namespace {

TEST(PrintfFormat, OneSafeConversionOfTheItemsKind)
{
    struct Case {
        const char* format;
        FormatKind kind;
        const char* expected;  // nullptr: refused
    };
    const Case cases[] = {
        {"%7.1f", FormatKind::Float, "%7.1f"},
        {"%7.1lf", FormatKind::Float, "%7.1lf"},
        {"%-+ #0e", FormatKind::Float, "%-+ #0e"},
        {"%g%%", FormatKind::Float, "%g%%"},
        {"%ld", FormatKind::Integer, "%d"},  // an int is passed
        {"%hhx", FormatKind::Integer, "%hhx"},
        {"V=%4u", FormatKind::Integer, "V=%4u"},
        {"%d", FormatKind::Float, nullptr},     // the wrong kind
        {"%f", FormatKind::Integer, nullptr},
        {"%s", FormatKind::Integer, nullptr},
        {"%n", FormatKind::Integer, nullptr},
        {"%*d", FormatKind::Integer, nullptr},
        {"%d%d", FormatKind::Integer, nullptr},  // two conversions
        {"abc", FormatKind::Integer, nullptr},   // none
        {"%41d", FormatKind::Integer, nullptr},  // too wide
        {"%.21f", FormatKind::Float, nullptr},   // too precise
        {"%Lf", FormatKind::Float, nullptr},
        {"%hf", FormatKind::Float, nullptr},
        {"%", FormatKind::Integer, nullptr},
        {"", FormatKind::Integer, nullptr},
        {"%d\t", FormatKind::Integer, nullptr},   // not printable
        {"V:%12.3f", FormatKind::Float, nullptr}, // longer than the slot
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // Seven characters is the slot used for every case: "%-+ #0e" fills it exactly and passes,
        // while "V:%12.3f" has eight and is refused.
        const auto checked = checkedPrintfFormat(c.format, c.kind, 7);
        if (c.expected) {
            ASSERT_TRUE(checked);
            EXPECT_EQ(*checked, c.expected);
        } else {
            EXPECT_FALSE(checked);
        }
    }
}

}  // namespace
}  // namespace kvx
