/*
 * Exercises the helpers the codecs stand on: exceptions rethrown by kind, numbers as text,
 * splitting on a separator, and a buffer that either owns its memory or wraps memory from outside.
 * The tests share no state, so they can run in whatever order.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "basic/buffer.h"
#include "basic/exception.h"
#include "basic/number.h"
#include "basic/tokenizer.h"

namespace {

TEST(ArchiveBasic, CloneAndRaiseKeepTheKindAndMessage)
{
    basic::format_exception original("bad zip item header");
    std::unique_ptr<basic::cloneable_exception> copy(original.clone());
    try {
        copy->raise();
        FAIL();
    } catch (const basic::format_exception& e) {
        EXPECT_STREQ(e.what(), "bad zip item header");
    }
}

TEST(ArchiveBasic, NumbersAreWrittenAndReadInAnyBase)
{
    // The width of 3 counts the sign, and the zero fill goes between sign and digit.
    EXPECT_EQ(basic::write(-5, 10, 3, '0'), "-05");
    EXPECT_EQ(basic::write(255, 16, 1, ' '), "ff");
    // Zero has no digit of its own: three spaces come out here, and the "0" below is fill.
    EXPECT_EQ(basic::write(0, 10, 3, ' '), "   ");
    EXPECT_EQ(basic::write(0, 10, 1, '0'), "0");
    EXPECT_EQ(basic::read("32", 10), 32);
    // Reading stops at the first character that is no digit, so 0 can also mean unreadable text.
    EXPECT_EQ(basic::read("32x", 10), 32);
    EXPECT_EQ(basic::read("x32", 10), 0);
    EXPECT_EQ(basic::from_digit('f', 16), 15);
    EXPECT_EQ(basic::from_digit('9', 8), 0);
}

TEST(ArchiveBasic, TokenizerKeepsEmptyParts)
{
    basic::tokenizer pair("2,32", ',');
    ASSERT_EQ(pair.count(), 2u);
    EXPECT_EQ(pair[0], "2");
    EXPECT_EQ(pair[1], "32");
    EXPECT_EQ(basic::tokenizer("", ',').count(), 0u);
    basic::tokenizer comma(",", ',');
    ASSERT_EQ(comma.count(), 2u);
    EXPECT_TRUE(comma[0].empty() && comma[1].empty());
}

TEST(ArchiveBasic, BufferResetKeepsContentsOnlyForTheSameCount)
{
    basic::buffer<int> b(3);
    b[0] = 7;
    b.reset(3);
    EXPECT_EQ(b[0], 7);
    b.resize(5);
    EXPECT_EQ(b[0], 7);
    int outside[2] = {1, 2};
    basic::buffer<int> wrapped(outside, 2);
    // Wrapped memory holds two elements and cannot grow to four.
    EXPECT_THROW(wrapped.reset(4), basic::exception);
    EXPECT_THROW(wrapped = b, basic::exception);
}

TEST(ArchiveBasic, StdExceptionKindsMapBackToStandardExceptions)
{
    EXPECT_THROW(basic::std_exception(basic::std_type::bad_alloc, "").raise(), std::bad_alloc);
    EXPECT_THROW(basic::std_exception(basic::std_type::overflow_error, "x").raise(), std::overflow_error);
    // Kind 0 matches no standard exception, so the object throws itself.
    EXPECT_THROW(basic::std_exception(0, "x").raise(), basic::std_exception);
}

}  // namespace
