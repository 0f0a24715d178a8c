#pragma once
// A small reader of binary FBX files for the tests: the node tree with typed values,
// arrays inflated with zlib. Independent of the writer's code.
#include <cstdint>
#include <string>
#include <vector>

namespace fbx_test {

struct Value {
    char code = 0;  // the file's type code: C Y I L F D S R, or i l f d b for arrays
    int64_t integer = 0;
    double number = 0;
    std::string text;              // S and R
    std::vector<double> numbers;   // f and d arrays
    std::vector<int64_t> integers; // i, l and b arrays
};

struct Node {
    std::string name;
    std::vector<Value> values;
    std::vector<Node> children;

    const Node* Find(const std::string& child) const;
    std::vector<const Node*> FindAll(const std::string& child) const;
    // The value of a property in this node's Properties70 block (null when absent).
    const Node* Property(const std::string& property) const;
};

struct File {
    uint32_t version = 0;
    std::vector<Node> top;
    std::string error;  // empty when the file read cleanly

    const Node* Find(const std::string& name) const;
    // The object of Objects with that id.
    const Node* Object(int64_t id) const;
    // The object whose name (before the 0x00 0x01 separator) and record name match.
    const Node* ObjectNamed(const std::string& record, const std::string& name) const;
    // Connections as (kind, source, destination, property).
    struct Connection {
        std::string kind;
        int64_t src, dst;
        std::string property;
    };
    std::vector<Connection> Connections() const;
};

File ReadFile(const std::string& path);
File ReadBytes(const std::vector<uint8_t>& bytes);
std::string ObjectName(const Node& object);  // the name part of value 1

}  // namespace fbx_test
