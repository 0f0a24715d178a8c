#pragma once
#include "pf_object.h"

#include <cstdint>

// A boxed number of one of thirteen kinds, which controls accept as a value beside
// strings and messages. The value never changes after construction, so its text is
// made once, on first request, and kept.
class PF_Number : public PF_Object {
public:
    enum Kind {
        kBool = 0,
        kInt8 = 1,
        kInt16 = 2,
        kInt32 = 3,
        kInt64 = 4,
        kUInt8 = 5,
        kUInt16 = 6,
        kUInt32 = 7,
        kUInt64 = 8,
        kFloat = 9,
        kDouble = 10,
        kPointer = 11,
        kText = 12,
    };

    explicit PF_Number(bool value);
    explicit PF_Number(signed char value);
    explicit PF_Number(short value);
    explicit PF_Number(int value);
    explicit PF_Number(long value);  // 64 bits here
    explicit PF_Number(long long value);
    explicit PF_Number(unsigned char value);
    explicit PF_Number(unsigned short value);
    explicit PF_Number(unsigned int value);
    explicit PF_Number(unsigned long value);  // 64 bits here
    explicit PF_Number(unsigned long long value);
    explicit PF_Number(float value);
    explicit PF_Number(double value);
    explicit PF_Number(const void* value);  // never dereferenced
    explicit PF_Number(const char* text);   // copied; null means no text
    PF_Number(const PF_Number& other);
    PF_Number& operator=(const PF_Number& other);
    ~PF_Number() override;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;

    int Type() const { return fType; }

    // The value as text, always in the C locale: "1"/"0", decimal integers, "%f" for
    // floats and doubles, "%p" for pointers, the text itself (empty when none). Owned
    // by the number and valid while it lives.
    const char* StringValue();
    // Not zero; floats and doubles count as zero below 1e-6 in magnitude; a text is
    // read as a decimal integer.
    bool BoolValue() const;
    // The value in single precision; a text is read as a decimal number (0 when it
    // holds none).
    float FloatValue() const;
    // The value in double precision; a text is read as FloatValue reads it.
    double DoubleValue() const;

private:
    union Value {
        bool b;
        int8_t i8;
        int16_t i16;
        int32_t i32;
        int64_t i64;
        uint8_t u8;
        uint16_t u16;
        uint32_t u32;
        uint64_t u64;
        float f;
        double d;
        const void* p;
    };

    PF_Number(Kind kind, Value value);
    void FormatText(int size, const char* format, ...) __attribute__((format(printf, 3, 4)));

    Value fValue;
    char* fText;  // owned; the cached text, or for a text number the value itself
    int fType;
};
