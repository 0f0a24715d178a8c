/*
 * Holds one scalar, pointer or text under a kind tag and converts it to text, bool, float or
 * double by switching on that tag. The constructor chosen by the argument's type sets both the tag
 * and the matching member of Value, and the conversions read only the member the tag names.
 * StringValue formats on its first call and keeps the buffer in fText, which the object owns; for
 * the text kind that same field is the value itself, which the other conversions parse.
 */
#include "pf_number.h"

#include "pf_numbertext.h"

#include <cmath>
#include <cstdarg>
#include <cstring>

namespace {

// Below this magnitude a float or double counts as false. It is the single-precision
// constant 1e-6, also for doubles.
constexpr float kTruthThreshold = 1e-6f;

// Null stays null, so a missing text and an empty one remain distinct. The extra byte takes the
// terminator, and the caller frees the result with delete[].
char* CopyText(const char* text)
{
    if (!text)
        return nullptr;
    const size_t length = std::strlen(text);
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    return copy;
}

} // namespace

PF_Number::PF_Number(Kind kind, Value value) : fValue(value), fText(nullptr), fType(kind) {}

PF_Number::PF_Number(bool value) : PF_Number(kBool, Value{.b = value}) {}
PF_Number::PF_Number(signed char value) : PF_Number(kInt8, Value{.i8 = value}) {}
PF_Number::PF_Number(short value) : PF_Number(kInt16, Value{.i16 = value}) {}
PF_Number::PF_Number(int value) : PF_Number(kInt32, Value{.i32 = value}) {}
// Long shares the 64-bit kind with long long, so equal values of the two types give the same text.
PF_Number::PF_Number(long value) : PF_Number(kInt64, Value{.i64 = value}) {}
PF_Number::PF_Number(long long value) : PF_Number(kInt64, Value{.i64 = value}) {}
PF_Number::PF_Number(unsigned char value) : PF_Number(kUInt8, Value{.u8 = value}) {}
PF_Number::PF_Number(unsigned short value) : PF_Number(kUInt16, Value{.u16 = value}) {}
PF_Number::PF_Number(unsigned int value) : PF_Number(kUInt32, Value{.u32 = value}) {}
PF_Number::PF_Number(unsigned long value) : PF_Number(kUInt64, Value{.u64 = value}) {}
PF_Number::PF_Number(unsigned long long value) : PF_Number(kUInt64, Value{.u64 = value}) {}
PF_Number::PF_Number(float value) : PF_Number(kFloat, Value{.f = value}) {}
PF_Number::PF_Number(double value) : PF_Number(kDouble, Value{.d = value}) {}
PF_Number::PF_Number(const void* value) : PF_Number(kPointer, Value{.p = value}) {}

// The zero in fValue is only a filler, since this kind is read from fText alone. A null text reads
// as "", false and 0.
PF_Number::PF_Number(const char* text) : PF_Number(kText, Value{.i64 = 0})
{
    fText = CopyText(text);
}

// Text already formatted by StringValue is duplicated too, so the copy need not format it again
// and the two objects never share a buffer.
PF_Number::PF_Number(const PF_Number& other)
    : PF_Object(other), fValue(other.fValue), fText(CopyText(other.fText)), fType(other.fType)
{
}

PF_Number& PF_Number::operator=(const PF_Number& other)
{
    if (this == &other)
        return *this;
    PF_Object::operator=(other);
    // Copied before the old buffer is freed: if the allocation throws, fText still points at live
    // memory. Pointers that StringValue returned earlier end with the delete below.
    char* text = CopyText(other.fText);
    delete[] fText;
    fText = text;
    fValue = other.fValue;
    fType = other.fType;
    return *this;
}

PF_Number::~PF_Number()
{
    delete[] fText;
}

const char* PF_Number::ClassName() const
{
    return "PF_Number";
}

bool PF_Number::IsSubClassOf(const char* name) const
{
    return name && (std::strcmp(name, "PF_Number") == 0 || PF_Object::IsSubClassOf(name));
}

// Formats into a new buffer of `size` bytes, the kind's usual text size. A double can
// need more than that ("%f" of 1e300 has over 300 digits); it then gets the length it
// needs rather than a cut text that would read back as another number.
void PF_Number::FormatText(int size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    // The first formatting pass uses up `args`, so a second pass needs its own copy of the
    // argument list.
    va_copy(again, args);
    char* text = new char[static_cast<size_t>(size)];
    const int length = PF_NumberText::FormatV(text, static_cast<size_t>(size), format, args);
    // The length leaves out the terminator, so a text of size - 1 characters just fits. For 1e300,
    // "%f" gives 301 digits, a point and six decimals: 308 is not below 64, and the second buffer
    // gets 309 bytes.
    if (length >= size) {
        delete[] text;
        text = new char[static_cast<size_t>(length) + 1];
        PF_NumberText::FormatV(text, static_cast<size_t>(length) + 1, format, again);
    }
    va_end(again);
    va_end(args);
    // StringValue comes here only while fText is null, so no earlier buffer is lost by this
    // assignment.
    fText = text;
}

const char* PF_Number::StringValue()
{
    if (fText)
        return fText;
    // The integer sizes are the longest text plus its terminator: "-128" needs 5 bytes, "-32768"
    // 7, "-2147483648" 12, and a 64-bit value of 20 characters 21.
    switch (fType) {
    case kBool: FormatText(2, "%s", fValue.b ? "1" : "0"); break;
    case kInt8: FormatText(5, "%hhd", fValue.i8); break;
    case kInt16: FormatText(7, "%hd", fValue.i16); break;
    case kInt32: FormatText(12, "%d", fValue.i32); break;
    case kInt64: FormatText(21, "%lld", static_cast<long long>(fValue.i64)); break;
    case kUInt8: FormatText(4, "%hhu", fValue.u8); break;
    case kUInt16: FormatText(6, "%hu", fValue.u16); break;
    case kUInt32: FormatText(11, "%u", fValue.u32); break;
    case kUInt64: FormatText(21, "%llu", static_cast<unsigned long long>(fValue.u64)); break;
    case kFloat: FormatText(64, "%f", static_cast<double>(fValue.f)); break;
    case kDouble: FormatText(64, "%lf", fValue.d); break;
    case kPointer: FormatText(19, "%p", fValue.p); break;
    // Reached only when the text was null; the literal is not stored, so fText stays null and the
    // destructor never frees it.
    case kText: return "";
    default: return nullptr;
    }
    return fText;
}

bool PF_Number::BoolValue() const
{
    switch (fType) {
    case kBool: return fValue.b;
    case kInt8: return fValue.i8 != 0;
    case kInt16: return fValue.i16 != 0;
    case kInt32: return fValue.i32 != 0;
    case kInt64: return fValue.i64 != 0;
    case kUInt8: return fValue.u8 != 0;
    case kUInt16: return fValue.u16 != 0;
    case kUInt32: return fValue.u32 != 0;
    case kUInt64: return fValue.u64 != 0;
    // The sign does not matter: -0.5 is true, 0.0000005 is false. NaN fails the comparison and is
    // false as well.
    case kFloat: return std::fabs(fValue.f) >= kTruthThreshold;
    case kDouble: return std::fabs(fValue.d) >= static_cast<double>(kTruthThreshold);
    case kPointer: return fValue.p != nullptr;
    // Text is judged by its integer value, so the threshold for floats plays no part here.
    case kText: return fText && PF_NumberText::ParseInt(fText, nullptr) != 0;
    default: return false;
    }
}

float PF_Number::FloatValue() const
{
    switch (fType) {
    case kBool: return fValue.b ? 1.0f : 0.0f;
    case kInt8: return fValue.i8;
    case kInt16: return fValue.i16;
    // A float holds 24 significant bits, so larger integers are rounded: 16777217 becomes
    // 16777216.
    case kInt32: return static_cast<float>(fValue.i32);
    case kInt64: return static_cast<float>(fValue.i64);
    case kUInt8: return fValue.u8;
    case kUInt16: return fValue.u16;
    case kUInt32: return static_cast<float>(fValue.u32);
    case kUInt64: return static_cast<float>(fValue.u64);
    case kFloat: return fValue.f;
    case kDouble: return static_cast<float>(fValue.d);
    case kPointer: return static_cast<float>(reinterpret_cast<intptr_t>(fValue.p));
    case kText: return fText ? PF_NumberText::ParseFloat(fText, nullptr) : 0.0f;
    default: return 0.0f;
    }
}

double PF_Number::DoubleValue() const
{
    // The kinds listed here are those a detour through float could round; read directly, the
    // 32-bit 16777217 stays 16777217, while 64-bit values are exact up to 53 significant bits.
    switch (fType) {
    case kInt32: return fValue.i32;
    case kInt64: return static_cast<double>(fValue.i64);
    case kUInt32: return fValue.u32;
    case kUInt64: return static_cast<double>(fValue.u64);
    case kDouble: return fValue.d;
    default: return FloatValue();  // exact for the bool, 8-, 16-bit and float kinds
    }
}
