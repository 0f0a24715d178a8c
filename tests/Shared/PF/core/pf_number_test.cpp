/*
 * Checks a number object that carries one value together with its kind, and reads it back as text,
 * as a truth value and as a float. Each conversion has a table whose rows go through the
 * constructor that the argument's type selects, and a loop that names the failing row with
 * SCOPED_TRACE. The other tests fix the lifetime of the text: it stays in one buffer between
 * calls, is long enough for huge doubles, and belongs to each copy separately.
 */
#include "pf_number.h"

#include "pf_numbertext.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

TEST(PF_Number, IsAFrameworkObject)
{
    PF_Number n(1);
    EXPECT_STREQ(n.ClassName(), "PF_Number");
    EXPECT_TRUE(n.IsSubClassOf("PF_Number"));
    EXPECT_TRUE(n.IsSubClassOf("PF_Object"));
}

TEST(PF_Number, EachKindWritesItsTextInTheCLocale)
{
    // The value fills all 64 bits, so a conversion through a 32-bit type would lose the upper half
    // of the expected digits.
    const uintptr_t address = 0x123456789abcdef0u;
    const struct {
        const char* name;
        // The argument's type decides the kind, which is why the narrow rows are cast: a bare 255
        // is an int and would give kInt32, not kUInt8. A long counts as kInt64.
        PF_Number number;
        int kind;
        const char* text;
    } cases[] = {
        {"true", PF_Number(true), PF_Number::kBool, "1"},
        {"false", PF_Number(false), PF_Number::kBool, "0"},
        {"int8", PF_Number(static_cast<signed char>(-128)), PF_Number::kInt8, "-128"},
        {"int16", PF_Number(static_cast<short>(-32768)), PF_Number::kInt16, "-32768"},
        {"int32", PF_Number(INT_MIN), PF_Number::kInt32, "-2147483648"},
        {"int64", PF_Number(LLONG_MIN), PF_Number::kInt64, "-9223372036854775808"},
        {"long", PF_Number(-5L), PF_Number::kInt64, "-5"},
        {"uint8", PF_Number(static_cast<unsigned char>(255)), PF_Number::kUInt8, "255"},
        {"uint16", PF_Number(static_cast<unsigned short>(65535)), PF_Number::kUInt16, "65535"},
        {"uint32", PF_Number(UINT_MAX), PF_Number::kUInt32, "4294967295"},
        {"uint64", PF_Number(ULLONG_MAX), PF_Number::kUInt64, "18446744073709551615"},
        {"float", PF_Number(-2.5f), PF_Number::kFloat, "-2.500000"},
        {"double", PF_Number(1234.0625), PF_Number::kDouble, "1234.062500"},
        {"pointer", PF_Number(reinterpret_cast<const void*>(address)), PF_Number::kPointer, "0x123456789abcdef0"},
        {"text", PF_Number("12,5 Euro"), PF_Number::kText, "12,5 Euro"},
        {"no text", PF_Number(static_cast<const char*>(nullptr)), PF_Number::kText, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Reading from a copy also checks that kind and text survive the copy constructor for all
        // the kinds in the table.
        PF_Number number(c.number);
        EXPECT_EQ(number.Type(), c.kind);
        EXPECT_STREQ(number.StringValue(), c.text);
    }
}

TEST(PF_Number, TextIsMadeOnceAndKept)
{
    PF_Number n(0.25);
    const char* first = n.StringValue();
    // EXPECT_EQ on two char pointers compares addresses, so the second call has to return the same
    // buffer and not just an equal text.
    EXPECT_EQ(n.StringValue(), first);
    EXPECT_STREQ(first, "0.250000");
}

TEST(PF_Number, HugeDoublesAreWrittenWholeNotCut)
{
    PF_Number n(1e300);
    const char* text = n.StringValue();
    // With six decimals 1e300 takes 301 digits, a point and 6 more digits, 308 characters in all,
    // so a small fixed buffer could not hold it.
    EXPECT_GT(std::strlen(text), 300u);
    EXPECT_EQ(PF_NumberText::ParseDouble(text, nullptr), 1e300);
    // This is the finite double of largest magnitude, negative to add the sign: 317 characters.
    // Reading it back must give exactly the same value.
    PF_Number largest(-1.7976931348623157e308);
    EXPECT_EQ(PF_NumberText::ParseDouble(largest.StringValue(), nullptr), -1.7976931348623157e308);
}

TEST(PF_Number, BoolValueOfEachKind)
{
    const struct {
        const char* name;
        PF_Number number;
        // Integers and pointers are true when not zero. Floating kinds compare their magnitude
        // with the threshold, so -0.000002f is true. Texts are read as an int first: "0.9" gives 0
        // and is false. The low 32 bits of 1ULL << 63 are all zero, so narrowing that row would
        // turn it false.
        bool expected;
    } cases[] = {
        {"true", PF_Number(true), true},
        {"false", PF_Number(false), false},
        {"int8 zero", PF_Number(static_cast<signed char>(0)), false},
        {"int32 negative", PF_Number(-1), true},
        {"uint64 large", PF_Number(1ULL << 63), true},
        {"float below 1e-6", PF_Number(0.0000005f), false},
        {"float above 1e-6", PF_Number(0.000002f), true},
        {"negative float above 1e-6", PF_Number(-0.000002f), true},
        // The threshold is the single-precision 1e-6, a little under the double 1e-6.
        {"double at the float threshold", PF_Number(9.999999974752427e-7), true},
        {"double just below it", PF_Number(9.99999e-7), false},
        {"null pointer", PF_Number(static_cast<const void*>(nullptr)), false},
        {"pointer", PF_Number(static_cast<const void*>("x")), true},
        {"text 12", PF_Number("12"), true},
        {"text 0", PF_Number(" 0"), false},
        {"text 0.9", PF_Number("0.9"), false},
        // Read as a saturated int, not wrapped to 32 bits (which would give 0).
        {"text 2^32", PF_Number("4294967296"), true},
        {"text word", PF_Number("yes"), false},
        {"no text", PF_Number(static_cast<const char*>(nullptr)), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.number.BoolValue(), c.expected);
    }
}

TEST(PF_Number, FloatValueOfEachKind)
{
    const struct {
        const char* name;
        PF_Number number;
        // The integers are chosen to be exact as floats: 1LL << 40 is a power of two, and
        // 4000000000 is 1953125 times 2048. Read as a signed int the latter would come out
        // negative.
        float expected;
    } cases[] = {
        {"true", PF_Number(true), 1.0f},
        {"false", PF_Number(false), 0.0f},
        {"int16", PF_Number(static_cast<short>(-300)), -300.0f},
        {"int64", PF_Number(1LL << 40), 1099511627776.0f},
        {"uint32", PF_Number(4000000000u), 4e9f},
        {"float", PF_Number(0.1f), 0.1f},
        {"double rounds to float", PF_Number(0.1), 0.1f},
        {"pointer as an integer", PF_Number(reinterpret_cast<const void*>(uintptr_t{4096})), 4096.0f},
        {"text with a point", PF_Number("2.75"), 2.75f},
        // Texts are read in the C locale: a comma ends the number.
        {"text with a comma", PF_Number("2,75"), 2.0f},
        {"text without a number", PF_Number("abc"), 0.0f},
        {"no text", PF_Number(static_cast<const char*>(nullptr)), 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.number.FloatValue(), c.expected);
    }
}

TEST(PF_Number, CopiesOwnTheirText)
{
    // Held by pointer so that the source can be destroyed before its copies are read.
    auto original = std::make_unique<PF_Number>("label");
    PF_Number copy(*original);
    PF_Number assigned(3);
    // Asking for the text first gives the target a text of its own, "3", which the assignment must
    // then replace.
    EXPECT_STREQ(assigned.StringValue(), "3");
    assigned = *original;
    original.reset();
    EXPECT_STREQ(copy.StringValue(), "label");
    EXPECT_STREQ(assigned.StringValue(), "label");
    EXPECT_EQ(assigned.Type(), PF_Number::kText);
}
