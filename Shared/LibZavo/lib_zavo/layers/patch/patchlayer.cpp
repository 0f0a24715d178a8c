// The patch layer's target link, name and document forms.
#include "patchlayer.h"

#include "channeltextio.h"
#include "grouplayer.h"
#include "layermediadescriptors.h"
#include "legacylayerblock.h"
#include "pf_alert.h"
#include "pf_iostream.h"
#include "zavodoc.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"

#include <cstring>

namespace {

constexpr const char* kSourceFile = "patchlayer";
constexpr int kFirstVersionWithSiblingIndex = 30;
constexpr int kFirstVersionWithUUID = 47;

}  // namespace

PatchLayer::PatchLayer()
{
    fParentBone = -1;
    RefreshName();
}

PatchLayer::PatchLayer(const PatchLayer& other)
    : ZavoLayer(other),
      fPatchRect(other.fPatchRect),
      fOffscreen(other.fOffscreen),
      fTargetIDIsAbsolute(other.fTargetIDIsAbsolute),
      fTargetID(other.fTargetID),
      fTargetUUID(other.fTargetUUID)
{
    // A link still pending since loading goes with the copy, which finds the
    // target among its own siblings: a render's copy of a document nothing
    // has drawn yet would otherwise lose it.
    if (other.fTarget && other.TargetInDocument()) {
        fTargetUUID = other.fTarget->fUUID;
        fTargetID = other.SiblingIndex(other.fTarget);
    }
}

ZavoLayer* PatchLayer::newPatchLayer()
{
    return new PatchLayer();
}

ZavoLayer* PatchLayer::Clone() const
{
    return new PatchLayer(*this);
}

bool PatchLayer::IsSubClassOf(const char* name) const
{
    return name && (std::strcmp(name, "PatchLayer") == 0 || ZavoLayer::IsSubClassOf(name));
}

// --- The target ---

int PatchLayer::SiblingIndex(const ZavoLayer* layer) const
{
    const int n = fParent ? fParent->CountLayers() : (Doc() ? Doc()->CountLayers() : 0);
    for (int i = 0; i < n; ++i)
        if (Sibling(i) == layer)
            return i;
    return -1;
}

ZavoLayer* PatchLayer::Sibling(int index) const
{
    if (fParent)
        return index >= 0 && index < fParent->CountLayers() ? fParent->Layer(index) : nullptr;
    return Doc() && index >= 0 && index < Doc()->CountLayers() ? Doc()->Layer(index) : nullptr;
}

bool PatchLayer::TargetInDocument() const
{
    return fTarget && IsInDocument(fTarget);
}

void PatchLayer::SetTargetLayer(ZavoLayer* target)
{
    if (target == this || (target && target->LayerType() != LT_VECTOR))
        return;
    fTarget = target;
    fTargetID = -1;
    fTargetUUID = PF_String();
    UpdateTargetLayer();
    StoreName();
}

void PatchLayer::UpdateTargetLayer()
{
    ZavoDoc* doc = Doc();
    if (!doc || doc->fRestoringState)
        return;
    const ZavoLayer* before = fTarget;
    if (fLastParent && fLastParent != fParent)
        fTarget = nullptr;  // the patch was moved
    if (fTarget && !TargetInDocument())
        fTarget = nullptr;
    if (!fTarget)
        fTarget = StoredTarget();
    if (fTarget == this)
        fTarget = nullptr;
    fLastParent = fParent;
    if (fTarget != before)
        StoreName();
}

// The layer the stored UUID or index names, if any.
ZavoLayer* PatchLayer::StoredTarget() const
{
    if (!Doc() || (fTargetID < 0 && fTargetUUID.IsEmpty()))
        return nullptr;
    if (!fTargetUUID.IsEmpty())
        return Doc()->LayerByUUID(fTargetUUID.Buffer());
    if (fTargetIDIsAbsolute)
        return Doc()->LayerByAbsoluteID(fTargetID);
    return Sibling(fTargetID);
}

// What the next update would link, without linking it.
const ZavoLayer* PatchLayer::CurrentTarget() const
{
    const ZavoLayer* target = fLastParent && fLastParent != fParent ? nullptr : fTarget;
    if (target && !TargetInDocument())
        target = nullptr;
    if (!target)
        target = StoredTarget();
    return target == this ? nullptr : target;
}

PF_String PatchLayer::CurrentName() const
{
    if (!Doc() || Doc()->fRestoringState || Doc()->fPlaying)
        return PF_String(Name());
    return NameFor(CurrentTarget());
}

// Playback links nothing anew, but a target deleted meanwhile is forgotten
// all the same: its name would be read from freed memory.
const char* PatchLayer::RefreshName()
{
    if (Doc()) {
        if (!Doc()->fPlaying)
            UpdateTargetLayer();
        if (fTarget && !TargetInDocument())
            fTarget = nullptr;
    }
    StoreName();
    return Name();
}

// The name follows the target: the window and both saved forms show it.
void PatchLayer::StoreName()
{
    fName = NameFor(fTarget);
}

PF_String PatchLayer::NameFor(const ZavoLayer* target)
{
    if (!target)
        return PF_AlertString("/Layers/PatchLayer/UnlinkedPatch=(Unlinked Patch)");
    PF_String name(target->Name());
    name += PF_AlertString("/Layers/PatchLayer/Patch=-Patch");
    return name;
}

void PatchLayer::RelinkLayerReferences(GroupLayer* group)
{
    if (!Doc())
        return;
    if (!fTargetUUID.IsEmpty()) {
        fTarget = group ? group->LayerByUUID(fTargetUUID.Buffer(), true) : nullptr;
        if (!fTarget)
            fTarget = Doc()->LayerByUUID(fTargetUUID.Buffer());
        fTargetUUID = PF_String();
        fTargetID = -1;
        StoreName();
    }
    ZavoLayer::RelinkLayerReferences(group);
}

void PatchLayer::SetCurFrame(int frame, bool keepValues, handleMuted muted)
{
    EvaluateCommonFrame(frame, keepValues, muted);
    RunLayerScript();
}

PF_BBox PatchLayer::Bounds(int, bool)
{
    PF_BBox box;
    box.AccumulatePoint(PF_Vector3(-kRadius, -kRadius, 0.0f));
    box.AccumulatePoint(PF_Vector3(kRadius, kRadius, 0.0f));
    return box;
}

void PatchLayer::GatherMediaFileDescriptors(std::vector<PF_Message>* list)
{
    LayerMediaDescriptors::Gather(
        list, LT_PATCH, [this] { return PF_String(RefreshName()); }, [&] { ZavoLayer::GatherMediaFileDescriptors(list); });
}

// --- Document forms ---

// A linked target is written as it is now: its UUID, its place and the name
// it gives the patch, also when the target was set before the patch had a
// document, where no lookup could name it yet.
// Before either form is written: a target deleted since the last update is
// forgotten, so the saved name says the patch is unlinked.
void PatchLayer::RefreshStoredTarget()
{
    if (!Doc())
        return;
    UpdateTargetLayer();
    if (fTarget && !TargetInDocument())
        fTarget = nullptr;
    if (fTarget) {
        fTargetID = SiblingIndex(fTarget);
        fTargetUUID = fTarget->fUUID;
    }
    StoreName();
}

void PatchLayer::SaveSelf(ZavoDocWriter& writer)
{
    RefreshStoredTarget();
    writer.writeValue("type", "PatchLayer");
    writer.writeValue("target_layer_uuid", fTargetUUID.Buffer());
    writer.writeValue("target_layer_id", fTargetID);
}

bool PatchLayer::LoadSelf(const ZavoDocReader& reader)
{
    fTargetIDIsAbsolute = false;
    (void)reader.readValue("target_layer_uuid", fTargetUUID, false);
    (void)reader.readValue("target_layer_id", fTargetID, false);
    return true;
}

void PatchLayer::Save(PF_IoStream* stream)
{
    RefreshStoredTarget();  // before the common keywords, which hold the name
    LegacyLayerBlock::Line(stream, "{");
    ChannelTextIo::LevelUp(stream);
    SaveGenerics(stream);
    ChannelTextIo::WriteText(stream, "\n");
    LegacyLayerBlock::Line(stream, "### patch layer values");
    if (stream->fVersion >= kFirstVersionWithUUID) {
        ChannelTextIo::WriteIndent(stream);
        ChannelTextIo::WriteText(stream, "target_layer_uuid ");
        stream->WriteQuoteString(fTargetUUID.Buffer());
        ChannelTextIo::WriteText(stream, "\n");
    } else {
        LegacyLayerBlock::Int(stream, "target_layer", fTargetID);
    }
    ChannelTextIo::LevelDown(stream);
    LegacyLayerBlock::Line(stream, "}");
}

bool PatchLayer::Load(PF_IoStream* stream)
{
    PrepGenerics();
    ClearActions();
    fTargetIDIsAbsolute = stream->fVersion < kFirstVersionWithSiblingIndex;
    return LegacyLayerBlock::Read(stream, kSourceFile, [this, stream](const char* k) {
        if (std::strcmp(k, "target_layer") == 0)
            return stream->ReadInt(&fTargetID) || CHANNEL_READ_ERROR(stream);
        if (std::strcmp(k, "target_layer_uuid") == 0)
            return stream->ReadQuoteString(&fTargetUUID) || CHANNEL_READ_ERROR(stream);
        return LoadGeneric(stream, k) || ChannelTextIo::UnknownKeyword(stream, k);
    });
}
