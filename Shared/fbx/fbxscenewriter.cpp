/*
 * Turns a scene into the bytes of a binary FBX file. Write runs the sections in file order,
 * passing one context that carries the writer, the type counts and the links between objects. The
 * member list drives the definitions, objects and takes, so its order sets the order of the
 * records. Definitions are counted before any object is written, and links are handed over during
 * the object pass, ahead of the connections section.
 */
#include "fbxscenewriter.h"

#include "fbxanimstack.h"
#include "fbxbinarywriter.h"
#include "fbxdocumentinfo.h"
#include "fbxglobalsettings.h"
#include "fbxmanager.h"
#include "fbxnode.h"
#include "fbxscene.h"
#include "fbxwritecontext.h"

namespace zfbx {

namespace {

// A fixed file id and creation time: other readers check that they belong together,
// and fixed values keep the output of a scene the same from run to run.
constexpr uint8_t kFileId[16] = {0x28, 0xb3, 0x2a, 0xeb, 0xb6, 0x24, 0xcc, 0xc2,
                                 0xbf, 0xc8, 0xb0, 0x2a, 0xa9, 0x2b, 0xfc, 0xf1};
constexpr const char* kCreationTime = "1970-01-01 10:00:00:000";

// Objects without a type have no record in this section, and the root node is left out too.
// Counting and writing share this test so that the definitions agree with the records.
bool IsWrittenObject(const FbxScene& scene, const FbxObject* object)
{
    return object->FbxObjectType() && object != scene.GetRootNode();
}

void WriteHeader(FbxWriteContext& out, const FbxScene& scene)
{
    FbxBinaryWriter& w = out.Out();
    w.BeginNode("FBXHeaderExtension");
    out.Leaf("FBXHeaderVersion", int32_t(1003));
    out.Leaf("FBXVersion", int32_t(FbxBinaryWriter::kVersion));
    out.Leaf("EncryptionType", int32_t(0));
    w.BeginNode("CreationTimeStamp");
    // Entries pair with the names below by position. After the version they spell the same moment
    // as kCreationTime, 1970-01-01 10:00:00:000, so both must change together.
    const int32_t stamp[] = {1000, 1970, 1, 1, 10, 0, 0, 0};
    const char* names[] = {"Version", "Year", "Month", "Day", "Hour", "Minute", "Second", "Millisecond"};
    for (int i = 0; i < 8; ++i)
        out.Leaf(names[i], stamp[i]);
    w.EndNode();
    out.Leaf("Creator", std::string(FbxManager::GetVersion()));
    if (const FbxDocumentInfo* info = scene.GetDocumentInfo())
        info->WriteSceneInfo(out);
    w.EndNode();

    w.BeginNode("FileId");
    w.AddRaw(kFileId);
    w.EndNode();
    out.Leaf("CreationTime", std::string(kCreationTime));
    out.Leaf("Creator", std::string(FbxManager::GetVersion()));
}

// The scene is not one of its own members, so its record and properties are written here. The
// first EndNode after RootNode closes the Document record, the second closes Documents.
void WriteDocuments(FbxWriteContext& out, const FbxScene& scene)
{
    FbxBinaryWriter& w = out.Out();
    w.BeginNode("Documents");
    out.Leaf("Count", int32_t(1));
    out.BeginObject("Document", scene.GetUniqueID(), scene.GetName(), "Scene", "Scene");
    out.WriteProperties(scene);
    out.LeafInt64("RootNode", 0);
    w.EndNode();
    w.EndNode();
    w.BeginNode("References");
    w.EndNode();
}

void WriteDefinitions(FbxWriteContext& out, const FbxScene& scene)
{
    for (const FbxObject* object : scene.Members())
        if (IsWrittenObject(scene, object))
            object->CountDefinitions(out);
    // Starts at 1 for the GlobalSettings entry added by hand below. Three Model and two Pose
    // objects give 1 + 3 + 2 = 6.
    int total = 1;
    for (const auto& [type, count] : out.Counts())
        total += count;
    FbxBinaryWriter& w = out.Out();
    w.BeginNode("Definitions");
    out.Leaf("Version", int32_t(100));
    out.Leaf("Count", int32_t(total));
    auto objectType = [&](const std::string& type, int count) {
        w.BeginNode("ObjectType");
        w.AddString(type);
        out.Leaf("Count", int32_t(count));
        w.EndNode();
    };
    objectType("GlobalSettings", 1);
    for (const auto& [type, count] : out.Counts())
        objectType(type, count);
    w.EndNode();
}

void WriteObjects(FbxWriteContext& out, const FbxScene& scene)
{
    out.Out().BeginNode("Objects");
    for (const FbxObject* object : scene.Members()) {
        if (IsWrittenObject(scene, object))
            object->WriteObject(out);
        // Runs for every member, even those without a record here, because they may still have
        // links to report.
        object->WriteConnections(out);
    }
    out.Out().EndNode();
}

// Lists each animation stack among the members as a take; a stack named Walk gets the file name
// Walk.tak. Without a current stack, the Current entry is an empty name.
void WriteTakes(FbxWriteContext& out, const FbxScene& scene)
{
    FbxBinaryWriter& w = out.Out();
    w.BeginNode("Takes");
    const FbxAnimStack* current = scene.GetCurrentAnimationStack();
    out.Leaf("Current", current ? current->GetName() : std::string());
    for (const FbxObject* object : scene.Members()) {
        const auto* stack = dynamic_cast<const FbxAnimStack*>(object);
        if (!stack)
            continue;
        w.BeginNode("Take");
        w.AddString(stack->GetName());
        out.Leaf("FileName", stack->GetName() + ".tak");
        // Both spans carry the same start and stop, taken from the stack's local times.
        for (const char* name : {"LocalTime", "ReferenceTime"}) {
            w.BeginNode(name);
            w.AddInt64(stack->LocalStart.GetTime().Get());
            w.AddInt64(stack->LocalStop.GetTime().Get());
            w.EndNode();
        }
        w.EndNode();
    }
    w.EndNode();
}

}  // namespace

// The size limit is tested on the finished file: exactly maxBytes passes, and one byte more
// returns an empty vector, which callers must treat as failure.
std::vector<uint8_t> FbxSceneWriter::Write(const FbxScene& scene, bool embedMedia, size_t maxBytes)
{
    FbxBinaryWriter writer;
    FbxWriteContext out(writer, embedMedia, scene.GetRootNode());
    WriteHeader(out, scene);
    scene.GetGlobalSettings().WriteGlobalSettings(out);
    WriteDocuments(out, scene);
    WriteDefinitions(out, scene);
    WriteObjects(out, scene);
    out.WriteConnections();
    WriteTakes(out, scene);
    std::vector<uint8_t> bytes = writer.Finish();
    if (bytes.size() > maxBytes)
        return {};
    return bytes;
}

}  // namespace zfbx
