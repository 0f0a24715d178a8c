#pragma once
// What the objects of a scene write through: the record writer, the connection list,
// the object counts of the definitions and the export settings.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "fbxbinarywriter.h"

namespace zfbx {

class FbxObject;
class FbxNode;

class FbxWriteContext {
public:
    FbxWriteContext(FbxBinaryWriter& writer, bool embedMedia, const FbxNode* root)
        : fOut(writer), fEmbedMedia(embedMedia), fRoot(root) {}

    FbxBinaryWriter& Out() { return fOut; }
    bool EmbedMedia() const { return fEmbedMedia; }

    // Id of an object in the connections; the scene's root node is 0.
    int64_t IdOf(const FbxObject* object) const;

    // Opens the object's record: id, "name\0\x01Type" and subtype.
    void BeginObject(const char* recordName, int64_t id, const std::string& name, const char* prefix,
                     const char* subType);
    void BeginObject(const FbxObject& object);
    // The object's properties in a Properties70 block.
    void WriteProperties(const FbxObject& object);

    // Leaf records with one value.
    void Leaf(const char* name, int32_t v);
    void Leaf(const char* name, double v);
    void Leaf(const char* name, const std::string& v);
    void LeafInt64(const char* name, int64_t v);
    void LeafChar(const char* name, char v);

    void ConnectObject(const FbxObject* src, const FbxObject* dst);
    void ConnectObject(int64_t src, int64_t dst);
    void ConnectProperty(int64_t src, int64_t dst, const std::string& property);
    void WriteConnections();

    void CountObject(const std::string& type) { ++fCounts[type]; }
    const std::map<std::string, int>& Counts() const { return fCounts; }

private:
    struct Connection {
        int64_t src, dst;
        std::string property;  // empty: object to object
    };

    FbxBinaryWriter& fOut;
    bool fEmbedMedia;
    const FbxNode* fRoot;
    std::vector<Connection> fConnections;
    std::map<std::string, int> fCounts;
};

}  // namespace zfbx
