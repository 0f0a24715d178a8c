#pragma once
// Low-level writer of binary FBX 7.4 node records into memory.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace zfbx {

class FbxBinaryWriter {
public:
    static constexpr uint32_t kVersion = 7400;

    FbxBinaryWriter();  // writes the file header

    // A node record: its properties come first, then its children, then EndNode.
    void BeginNode(std::string_view name);
    void EndNode();
    // Gives the open node a child list even when it stays empty (readers expect one on objects).
    void OpenScope();

    void AddBool(bool v);
    void AddChar(char c);  // a one-byte value written as the character itself
    void AddInt16(int16_t v);
    void AddInt32(int32_t v);
    void AddInt64(int64_t v);
    void AddFloat(float v);
    void AddDouble(double v);
    void AddString(std::string_view s);
    void AddRaw(std::span<const uint8_t> bytes);
    void AddInt32Array(std::span<const int32_t> a);
    void AddInt64Array(std::span<const int64_t> a);
    void AddFloatArray(std::span<const float> a);
    void AddDoubleArray(std::span<const double> a);

    // Ends the top-level list and appends the footer; the writer is spent afterwards.
    std::vector<uint8_t> Finish();

private:
    struct Open {
        size_t headerAt;
        size_t propertiesAt;
        uint32_t propertyCount = 0;
        bool propertiesClosed = false;
        bool hasChildren = false;
    };

    void BeginProperty(char code);
    void AddArray(char code, const void* data, uint32_t count, size_t elementSize);
    void CloseProperties(Open& node);
    template <typename T> void Put(T v);
    void PutBytes(const void* p, size_t n);
    void PutAt(size_t at, uint32_t v);
    void PutNullRecord();

    std::vector<uint8_t> fOut;
    std::vector<Open> fOpen;
};

}  // namespace zfbx
