// The switch layer's class, cloning, channel table and media queries.
#include "switchlayer.h"

#include "layermediadescriptors.h"
#include "pf_stringlist.h"
#include "zavolayerchannel.h"
#include "zavolayerref.h"

#include <cstring>

namespace {

// Where the switch channel is slotted in among the bone layer's channels. GetChannelInfo and
// Channel must shift the later indices alike, or a channel would be described as one thing and
// edited as another.
constexpr int kSwitchChannelIndex = 2;
constexpr int kSwitchChannelID = 10113;

}  // namespace

SwitchLayer::~SwitchLayer()
{
    CutScriptsLoose(this, sizeof(*this));
}

ZavoLayer* SwitchLayer::newSwitchLayer()
{
    return new SwitchLayer();
}

// Written out because the atomic fActiveChildIndex cannot be copied. The copy starts with the hint
// at -1 and searches for its active child afresh.
SwitchLayer::SwitchLayer(const SwitchLayer& other)
    : BoneLayer(other),
      fSourceFile(other.fSourceFile),
      fInterpMode(other.fInterpMode),
      fFrameByFrame(other.fFrameByFrame),
      fSwitchValues(other.fSwitchValues),
      fPreviewAlignment(other.fPreviewAlignment),
      fSubVariantRandom(other.fSubVariantRandom)
{
    fSkeleton.Empty();
    fSkeleton = other.fSkeleton;
    // Must follow the base copy, so that no physics setting taken over from the other layer
    // survives in the clone.
    ClearPhysics();
}

bool SwitchLayer::IsSubClassOf(const char* name) const
{
    // The null test comes first because strcmp needs a real string; a null name matches no class.
    return name && (std::strcmp(name, "SwitchLayer") == 0 || std::strcmp(name, "BoneLayer") == 0 ||
                    GroupLayer::IsSubClassOf(name));
}

ZavoLayer* SwitchLayer::Clone() const
{
    return new SwitchLayer(*this);
}

// A switch layer never runs physics.
void SwitchLayer::ClearPhysics()
{
    fEnablePhysics.Clear(0);
    fEnablePhysics.SetValue(0, false);
    fEnablePhysics.SetRefClean(true);
}

bool SwitchLayer::UpdateReferencedLayer(ZavoLayerRefSyncOptions* options)
{
    // Options given by the caller pass through unchanged. Only a call without options, such as the
    // one DrawMe makes at each paint, can get the add and remove flags set below.
    if (!IsReferencedLayer())
        return false;
    // Following the drawings reads the other document: only once its file
    // changed since the switch last followed it, not at every paint and frame.
    if (options || !fFrameByFrame || !IsReferenceExternal() || !IsReferenceOutdated())
        return BoneLayer::UpdateReferencedLayer(options);
    // Drawings added to or removed from the referenced switch follow here.
    ZavoLayerRefSyncOptions drawings;
    drawings.fAddNewLayers = true;
    drawings.fRemoveMissingLayers = true;
    return BoneLayer::UpdateReferencedLayer(&drawings);
}

// --- Channels ---

int SwitchLayer::NumChannels()
{
    return BoneLayer::NumChannels() + kNumSwitchChannels;
}

void SwitchLayer::GetChannelInfo(int index, ZavoLayerChannel* info, bool includeDetail)
{
    if (index != kSwitchChannelIndex) {
        // Indices above the switch channel move down by one to the bone layer's numbering: 1 stays
        // 1, while 3 asks for the bone layer's 2.
        BoneLayer::GetChannelInfo(index < kSwitchChannelIndex ? index : index - 1, info, includeDetail);
        return;
    }
    info->ResetOutputs();
    info->channelID = kSwitchChannelID;
    // With infoOnly set the caller gets the ID and the graphable flag but no icon or texts.
    if (!info->infoOnly) {
        info->icon = "lib_zavo/channel_switch";
        info->name = ZavoLayerChannel::Text("/Animation/Channels/Switch=Switch Layer");
        info->groupName = ZavoLayerChannel::Text("/Animation/Channels/SwitchGroup=Switch");
    }
    info->graphable = false;  // texts have no curve
}

// Returns a pointer to the layer's own member for the switch channel, so it is valid only as long
// as the layer lives. The other arguments matter only to the bone layer's channels.
AnimChannel* SwitchLayer::Channel(int index, int sub, ZavoDoc* doc, bool includeDetail)
{
    if (index == kSwitchChannelIndex)
        return &fSwitchValues;
    return BoneLayer::Channel(index < kSwitchChannelIndex ? index : index - 1, sub, doc, includeDetail);
}

// --- Media ---

void SwitchLayer::GatherMediaFileDescriptors(std::vector<PF_Message>* list)
{
    LayerMediaDescriptors::Gather(
        list, LT_SWITCH, [this] { return PF_String(Name()); }, [&] { BoneLayer::GatherMediaFileDescriptors(list); });
}

void SwitchLayer::GetSwitchLayerDataFilesUsed(PF_StringList* list)
{
    // The same list goes down through the children, so a data file that several switch layers
    // share is added once.
    if (!fSourceFile.IsEmpty() && !list->Contains(fSourceFile.Buffer()))
        list->Add(fSourceFile.Buffer());
    for (int i = 0; i < CountLayers(); ++i)
        Layer(i)->GetSwitchLayerDataFilesUsed(list);
}

bool SwitchLayer::ReferencesMediaOutsideDir(const char* dir)
{
    // Calls the root class directly; the children are walked here, and the layer's own data file
    // is tested last.
    if (ZavoLayer::ReferencesMediaOutsideDir(dir))
        return true;
    for (int i = 0; i < CountLayers(); ++i)
        if (Layer(i)->ReferencesMediaOutsideDir(dir))
            return true;
    if (fSourceFile.IsEmpty())
        return false;
    // With a null dir, having a data file at all counts as a reference outside.
    return !dir || !PathIsInside(fSourceFile.Buffer(), dir);
}
