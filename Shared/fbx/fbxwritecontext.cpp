/*
 * Sends object records, property blocks and single-value leaves straight to the binary writer, but
 * only queues the connections. WriteConnections then writes the whole queue as one block, so it
 * has to come after the objects have been written. The leaf helpers open and close their record
 * themselves, while BeginObject leaves its record open for the body.
 */
#include "fbxwritecontext.h"

#include "fbxnode.h"
#include "fbxobject.h"

namespace zfbx {

int64_t FbxWriteContext::IdOf(const FbxObject* object) const
{
    // Any object other than the root is dereferenced, so it must not be null.
    return object == fRoot ? 0 : object->GetUniqueID();
}

void FbxWriteContext::BeginObject(const char* recordName, int64_t id, const std::string& name,
                                  const char* prefix, const char* subType)
{
    // No EndNode here: the caller writes the body into the open record and closes it.
    fOut.BeginNode(recordName);
    fOut.AddInt64(id);
    // Binary files join the name and its class with 0x00 0x01, the class last.
    std::string full = name;
    // Pushed one by one because a zero inside a C string would end it: name "Hip" with prefix
    // "Model" gives 3 + 2 + 5 = 10 bytes.
    full.push_back('\0');
    full.push_back('\x01');
    full += prefix;
    fOut.AddString(full);
    fOut.AddString(subType);
}

void FbxWriteContext::BeginObject(const FbxObject& object)
{
    // Takes the object's own id rather than IdOf, whose 0 for the root applies to connections.
    BeginObject(object.FbxObjectType(), object.GetUniqueID(), object.GetName(), object.FbxNamePrefix(),
                object.FbxObjectSubType());
}

void FbxWriteContext::WriteProperties(const FbxObject& object)
{
    fOut.BeginNode("Properties70");
    for (int i = 0; i < object.PropertyCount(); ++i) {
        const FbxPropertyRecord& p = object.PropertyRecord(i);
        fOut.BeginNode("P");
        fOut.AddString(p.name);
        fOut.AddString(p.fileType);
        fOut.AddString(p.fileLabel);
        // The result is "", "A", "U" or "AU".
        std::string flags = p.animatable ? "A" : "";
        if (p.userDefined)
            flags += "U";
        fOut.AddString(flags);
        // Booleans and integers share the first number, cut to 32 bits. Times come from the
        // separate tick count, as a double cannot hold every 64-bit integer exactly.
        switch (p.type) {
        case eFbxBool:
        case eFbxInt: fOut.AddInt32(int32_t(p.number.x)); break;
        case eFbxDouble: fOut.AddDouble(p.number.x); break;
        case eFbxDouble3:
            fOut.AddDouble(p.number.x);
            fOut.AddDouble(p.number.y);
            fOut.AddDouble(p.number.z);
            break;
        case eFbxTime: fOut.AddInt64(p.ticks); break;
        default: fOut.AddString(p.text); break;
        }
        fOut.EndNode();
        // Only queued, so the Properties70 block still open here is not disturbed.
        for (const FbxObject* source : p.sources)
            ConnectProperty(IdOf(source), IdOf(&object), p.name);
    }
    fOut.EndNode();
}

void FbxWriteContext::Leaf(const char* name, int32_t v)
{
    fOut.BeginNode(name);
    fOut.AddInt32(v);
    fOut.EndNode();
}

void FbxWriteContext::Leaf(const char* name, double v)
{
    fOut.BeginNode(name);
    fOut.AddDouble(v);
    fOut.EndNode();
}

void FbxWriteContext::Leaf(const char* name, const std::string& v)
{
    fOut.BeginNode(name);
    fOut.AddString(v);
    fOut.EndNode();
}

// Has a name of its own because a 64-bit argument to Leaf would be ambiguous between the int32_t
// and double overloads.
void FbxWriteContext::LeafInt64(const char* name, int64_t v)
{
    fOut.BeginNode(name);
    fOut.AddInt64(v);
    fOut.EndNode();
}

void FbxWriteContext::LeafChar(const char* name, char v)
{
    fOut.BeginNode(name);
    fOut.AddChar(v);
    fOut.EndNode();
}

void FbxWriteContext::ConnectObject(const FbxObject* src, const FbxObject* dst)
{
    ConnectObject(IdOf(src), IdOf(dst));
}

void FbxWriteContext::ConnectObject(int64_t src, int64_t dst)
{
    fConnections.push_back({src, dst, {}});
}

void FbxWriteContext::ConnectProperty(int64_t src, int64_t dst, const std::string& property)
{
    fConnections.push_back({src, dst, property});
}

void FbxWriteContext::WriteConnections()
{
    fOut.BeginNode("Connections");
    for (const Connection& c : fConnections) {
        fOut.BeginNode("C");
        // The property name decides the kind: joining object 7 to the root writes "OO", 7, 0, and
        // a named property writes "OP" with the name as a fourth value.
        fOut.AddString(c.property.empty() ? "OO" : "OP");
        fOut.AddInt64(c.src);
        fOut.AddInt64(c.dst);
        if (!c.property.empty())
            fOut.AddString(c.property);
        fOut.EndNode();
    }
    fOut.EndNode();
}

}  // namespace zfbx
