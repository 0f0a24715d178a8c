#pragma once
#include "pf_string.h"

#include <cstddef>
#include <functional>

class PF_Error;

// What every model class reads its stored form through. A missing required key
// or a value of another kind than asked for throws one of the types below; the
// document load catches them and turns them into its error.
class PF_DocumentReader {
public:
    struct MissingParameter {
        PF_String fKey;
    };
    struct TypeMismatch {
        PF_String fExpected;  // "BOOL", "INT", "UINT", "DOUBLE", "STRING", "OBJECT" or "ARRAY"
        PF_String fFound;     // one of those, or "UNKNOWN"
    };
    struct BadHeader {
        PF_String fKey;
    };
    // A value of the right kind that the model cannot take.
    struct BadValue {
        PF_String fKey;
        PF_String fReason;
    };

    using ObjectFunction = std::function<void()>;
    using ElementFunction = std::function<void(unsigned int index)>;

    virtual ~PF_DocumentReader() = default;
    // Files are read into memory by their container; this form reads nothing.
    virtual bool load(const char* path, PF_Error** error);
    virtual bool load(const char* text, size_t length, PF_Error** error) = 0;

    // The current value (an array element, for instance).
    virtual bool readValue(char& out, bool required) const = 0;
    virtual bool readValue(unsigned int& out, bool required) const = 0;
    virtual bool readValue(double& out, bool required) const = 0;
    virtual bool readValue(const char*& out, bool required) const = 0;
    virtual bool readObject(bool required, const ObjectFunction& function) const = 0;

    // Members of the current object.
    virtual bool readValue(const char* key, bool& out, bool required) const = 0;
    virtual bool readValue(const char* key, unsigned char& out, bool required) const = 0;
    virtual bool readValue(const char* key, int& out, bool required) const = 0;
    virtual bool readValue(const char* key, unsigned int& out, bool required) const = 0;
    virtual bool readValue(const char* key, float& out, bool required) const = 0;
    virtual bool readValue(const char* key, double& out, bool required) const = 0;
    virtual bool readValue(const char* key, const char*& out, bool required) const = 0;
    virtual int arraySize(const char* key) const = 0;
    virtual bool readArray(const char* key, bool required, const ElementFunction& function) const = 0;
    virtual bool readObject(const char* key, bool required, const ObjectFunction& function) const = 0;
};
