/*
 * Parses the bytes of a binary FBX file into a tree of nodes with typed values, then answers
 * lookups on that tree. ReadFile loads the bytes for ReadBytes, which checks the signature, takes
 * the version and calls ReadNode until a null record. ReadNode calls itself for children and
 * ReadValue for values, and ReadValue hands array codes to ReadArray. They all advance one shared
 * Cursor, so the order of the reads is the file's layout. A parse failure is thrown from any depth
 * and ends up as the text in File::error.
 */
#include "fbxtestreader.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <zlib.h>

namespace fbx_test {

namespace {

// Holds a reference, so the vector must outlive the cursor. Each read calls Need before it moves
// pos, which keeps pos within the size and the subtraction in Need from wrapping.
class Cursor {
public:
    Cursor(const std::vector<uint8_t>& b) : fBytes(b) {}
    size_t pos = 0;

    template <typename T> T Get()
    {
        Need(sizeof(T));
        T v;
        // Values start at arbitrary offsets, so they are copied out rather than read through a
        // cast pointer that could be misaligned.
        std::memcpy(&v, fBytes.data() + pos, sizeof v);
        pos += sizeof v;
        return v;
    }
    std::string Bytes(size_t n)
    {
        Need(n);
        std::string s(reinterpret_cast<const char*>(fBytes.data() + pos), n);
        pos += n;
        return s;
    }
    void Need(size_t n) const
    {
        // Compares with what is left instead of adding to pos, which could overflow for a huge n.
        // With 10 bytes and pos at 8, 2 passes and 3 throws.
        if (n > fBytes.size() - pos)
            throw std::runtime_error("runs past the end at " + std::to_string(pos));
    }
    size_t Size() const { return fBytes.size(); }

private:
    const std::vector<uint8_t>& fBytes;
};

template <typename T> void Decode(const std::string& raw, uint32_t count, std::vector<T>& out)
{
    // The count comes from the file. Checking it against the bytes at hand first bounds both the
    // resize and the copy: 3 doubles need exactly 24 bytes.
    if (raw.size() != size_t(count) * sizeof(T))
        throw std::runtime_error("array size mismatch");
    out.resize(count);
    std::memcpy(out.data(), raw.data(), raw.size());
}

Value ReadArray(Cursor& c, char code)
{
    const uint32_t count = c.Get<uint32_t>();
    const uint32_t encoding = c.Get<uint32_t>();
    // This is the stored size, which for encoding 1 is the compressed one; the inflated size has
    // to come from count and the element width.
    const uint32_t length = c.Get<uint32_t>();
    std::string raw = c.Bytes(length);
    const size_t element = code == 'd' || code == 'l' ? 8 : code == 'b' ? 1 : 4;
    if (encoding == 1) {
        std::string inflated(size_t(count) * element, '\0');
        uLongf size = uLongf(inflated.size());
        // size goes in as the capacity and comes back as the bytes written. A stream that inflates
        // to less still returns Z_OK, so the size is compared too.
        if (uncompress(reinterpret_cast<Bytef*>(inflated.data()), &size,
                       reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size())) != Z_OK ||
            size != inflated.size())
            throw std::runtime_error("bad compressed array");
        raw = std::move(inflated);
    } else if (encoding != 0) {
        throw std::runtime_error("unknown array encoding");
    }
    Value v;
    v.code = code;
    if (code == 'd') {
        Decode(raw, count, v.numbers);
    } else if (code == 'f') {
        // Decoded at the file's 4-byte width first and widened afterwards, because Decode checks
        // the size against the element type of its output.
        std::vector<float> f;
        Decode(raw, count, f);
        v.numbers.assign(f.begin(), f.end());
    } else if (code == 'i') {
        std::vector<int32_t> i;
        Decode(raw, count, i);
        v.integers.assign(i.begin(), i.end());
    } else if (code == 'l') {
        Decode(raw, count, v.integers);
    } else {
        std::vector<int8_t> b;
        Decode(raw, count, b);
        v.integers.assign(b.begin(), b.end());
    }
    return v;
}

Value ReadValue(Cursor& c)
{
    Value v;
    // The code decides which field is filled. The others keep their defaults, so only the code
    // tells a stored 0 from an unused field.
    v.code = c.Get<char>();
    switch (v.code) {
    case 'C': v.integer = c.Get<uint8_t>(); break;
    case 'Y': v.integer = c.Get<int16_t>(); break;
    case 'I': v.integer = c.Get<int32_t>(); break;
    case 'L': v.integer = c.Get<int64_t>(); break;
    case 'F': v.number = c.Get<float>(); break;
    case 'D': v.number = c.Get<double>(); break;
    case 'S':
    case 'R': v.text = c.Bytes(c.Get<uint32_t>()); break;
    case 'f':
    case 'd':
    case 'i':
    case 'l':
    case 'b': return ReadArray(c, v.code);
    default: throw std::runtime_error(std::string("unknown value type ") + v.code);
    }
    return v;
}

// False at the null record that ends a list.
bool ReadNode(Cursor& c, Node& node)
{
    const uint32_t end = c.Get<uint32_t>();
    const uint32_t count = c.Get<uint32_t>();
    const uint32_t listLength = c.Get<uint32_t>();
    const uint8_t nameLength = c.Get<uint8_t>();
    if (end == 0 && count == 0 && listLength == 0 && nameLength == 0)
        return false;
    // end counts from the start of the file, and pos is already past the 13-byte header here.
    if (end > c.Size() || end <= c.pos)
        throw std::runtime_error("bad end offset");
    node.name = c.Bytes(nameLength);
    const size_t valuesStart = c.pos;
    for (uint32_t i = 0; i < count; ++i)
        node.values.push_back(ReadValue(c));
    if (c.pos - valuesStart != listLength)
        throw std::runtime_error("property list length mismatch in " + node.name);
    // Whatever lies between the values and end is children. A node without any is already at end
    // and skips the loop.
    while (c.pos < end) {
        Node child;
        if (!ReadNode(c, child))
            break;
        node.children.push_back(std::move(child));
    }
    // Catches a null record that comes before end as well as a child that ran beyond its parent.
    if (c.pos != end)
        throw std::runtime_error("end offset mismatch in " + node.name);
    return true;
}

}  // namespace

// The first match wins. The pointer leads into children, so it holds only while this tree is
// neither changed nor destroyed.
const Node* Node::Find(const std::string& child) const
{
    for (const Node& n : children)
        if (n.name == child)
            return &n;
    return nullptr;
}

std::vector<const Node*> Node::FindAll(const std::string& child) const
{
    std::vector<const Node*> out;
    for (const Node& n : children)
        if (n.name == child)
            out.push_back(&n);
    return out;
}

// Returns the whole record: value 0 is the property's name, and the caller picks the data from the
// later values.
const Node* Node::Property(const std::string& property) const
{
    const Node* block = Find("Properties70");
    if (!block)
        return nullptr;
    for (const Node& p : block->children)
        if (!p.values.empty() && p.values[0].text == property)
            return &p;
    return nullptr;
}

const Node* File::Find(const std::string& name) const
{
    for (const Node& n : top)
        if (n.name == name)
            return &n;
    return nullptr;
}

const Node* File::Object(int64_t id) const
{
    const Node* objects = Find("Objects");
    if (objects)
        for (const Node& o : objects->children)
            if (!o.values.empty() && o.values[0].integer == id)
                return &o;
    return nullptr;
}

const Node* File::ObjectNamed(const std::string& record, const std::string& name) const
{
    const Node* objects = Find("Objects");
    if (objects)
        for (const Node& o : objects->children)
            if (o.name == record && ObjectName(o) == name)
                return &o;
    return nullptr;
}

std::vector<File::Connection> File::Connections() const
{
    std::vector<Connection> out;
    if (const Node* list = Find("Connections"))
        for (const Node& c : list->children)
            if (c.values.size() >= 3)
                out.push_back({c.values[0].text, c.values[1].integer, c.values[2].integer,
                               c.values.size() > 3 ? c.values[3].text : std::string()});
    return out;
}

std::string ObjectName(const Node& object)
{
    if (object.values.size() < 2)
        return {};
    const std::string& full = object.values[1].text;
    // The explicit length 2 keeps the zero byte in the separator. "Arm", 0x00, 0x01, "Model" gives
    // "Arm"; without a separator find returns npos and the full text is kept.
    return full.substr(0, full.find(std::string("\0\x01", 2)));
}

File ReadBytes(const std::vector<uint8_t>& bytes)
{
    File file;
    Cursor c(bytes);
    try {
        if (c.Bytes(23) != std::string("Kaydara FBX Binary  \0\x1a\0", 23))
            throw std::runtime_error("not a binary FBX file");
        file.version = c.Get<uint32_t>();
        for (;;) {
            Node node;
            if (!ReadNode(c, node))
                break;
            file.top.push_back(std::move(node));
        }
    } catch (const std::exception& e) {
        // Top nodes completed before the failure stay in the result; the one being read is
        // dropped.
        file.error = e.what();
    }
    return file;
}

File ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A failed open sets failbit alone and is reported here. An empty file passes and fails at the
    // signature instead.
    if (!in.good() && !in.eof())
        return File{0, {}, "cannot read " + path};
    return ReadBytes(bytes);
}

}  // namespace fbx_test
