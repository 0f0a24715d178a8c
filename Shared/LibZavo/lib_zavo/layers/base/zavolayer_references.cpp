// Referenced layers: a layer that mirrors a source layer in another document
// file or in its own document. An update replaces the channels that still
// equal their source and gives locally edited ones only the source's actions.
#include "zavolayer.h"

#include "grouplayer.h"
#include "m_style.h"
#include "notelayer.h"
#include "pf_regularfile.h"
#include "zavodoc.h"
#include "zavodoccontroller.h"
#include "zavodoclimits.h"
#include "zavoglobals.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kBadReference = "* bad ref *";

// Modification time in whole seconds cut to 32 bits; 0 when the file cannot
// be examined or is a folder.
uint32_t ModificationTime(const PF_Path& path)
{
    struct stat info;
    // The order matters: info holds values only after stat has succeeded, so the folder test comes
    // last.
    if (path.IsEmpty() || stat(path.Buffer(), &info) != 0 || S_ISDIR(info.st_mode))
        return 0;
    return static_cast<uint32_t>(info.st_mtime);
}

// The source documents being loaded by reference updates on this thread.
// Documents that refer to each other would otherwise load each other until the
// stack runs out.
thread_local std::vector<std::string> tDocumentsBeingLoaded;

// Keeps a path on this thread's stack for as long as the object lives, so the path comes off again
// on every way out of the loading code. The destructor pops the last entry without looking at it,
// so objects have to end in reverse order, as local variables do. A copy would pop an entry it had
// not pushed.
class LoadingDocument {
public:
    explicit LoadingDocument(const char* path) { tDocumentsBeingLoaded.emplace_back(path); }
    ~LoadingDocument() { tDocumentsBeingLoaded.pop_back(); }
    LoadingDocument(const LoadingDocument&) = delete;
    LoadingDocument& operator=(const LoadingDocument&) = delete;

    static bool IsLoading(const char* path)
    {
        return std::find(tDocumentsBeingLoaded.begin(), tDocumentsBeingLoaded.end(), path) !=
               tDocumentsBeingLoaded.end();
    }
};

}  // namespace

ZavoLayer* ZavoLayer::GetLayerRefInfo(ZavoLayerRef& out) const
{
    out = fLayerRef;
    return fLayerRef.fSourceLayer;
}

// Stores the reference as given, without the date reset, chain following and channel marking of
// SetLayerRefInfo. MarkFullGroupWithReferencedPath relies on this: its date of 0 has to survive so
// that the next update does not stop at the date test.
void ZavoLayer::SetLayerRefInfoSilent(const ZavoLayerRef& ref)
{
    fLayerRef = ref;
}

// Gives the external references below this group a new source path. Children that are not
// references are passed over together with what lies below them. A same-document reference keeps
// its path, but its own children are still visited. A null path becomes an empty one.
void ZavoLayer::MarkFullGroupWithReferencedPath(const char* path)
{
    if (!IsGroupType())
        return;
    auto* group = static_cast<GroupLayer*>(this);
    for (int i = 0; i < group->CountLayers(); ++i) {
        ZavoLayer* child = group->Layer(i);
        if (!child->IsReferencedLayer())
            continue;
        ZavoLayerRef ref;
        child->GetLayerRefInfo(ref);
        if (!ref.fSameDoc) {
            ref.fDocPath = PF_Path(path ? path : "");
            ref.fModDate = 0;
            child->SetLayerRefInfoSilent(ref);
        }
        child->MarkFullGroupWithReferencedPath(path);
    }
}

void ZavoLayer::BreakLayerReference()
{
    fLayerRef.fSameDoc = false;
    fLayerRef.fDocPath = PF_Path("");
    fLayerRef.fLayerUUID = "";
    fLayerRef.fSourceLayer = nullptr;
    if (!IsGroupType())
        return;
    auto* group = static_cast<GroupLayer*>(this);
    for (int i = 0; i < group->CountLayers(); ++i)
        group->Layer(i)->BreakLayerReference();
}

namespace {

// The name without a trailing blank and non-zero number ("Arm 7" gives "Arm");
// any other name stays whole. A last word that starts with such a number
// counts as one ("Arm 7b" gives "Arm").
std::string NameBase(const std::string& name)
{
    const size_t blank = name.rfind(' ');
    const std::string last = blank == std::string::npos ? std::string() : name.substr(blank + 1);
    int number = 0;
    // Zero counts as no number, so "Arm 0" stays whole. So does a name without a blank, such as
    // "7", because last is then empty.
    if (std::sscanf(last.c_str(), "%d", &number) != 1 || number == 0)
        return name;
    return name.substr(0, blank);
}

}  // namespace

void ZavoLayer::MakeNameUniqueInGroup()
{
    fName = NameUniqueInGroup(fName.Buffer());
}

// Gives back the wanted name if no sibling has it, and otherwise tries the base with 2, 3 and so
// on. After each rename the siblings are walked again from the start, since the new name may clash
// with one already passed. With siblings "Arm 7" and "Arm 2", wanting "Arm 7" leads to "Arm 2",
// which is taken, and then to "Arm 3".
PF_String ZavoLayer::NameUniqueInGroup(const char* wanted) const
{
    PF_String name(wanted ? wanted : "");
    if (!fParent)
        return name;
    const std::string base = NameBase(name.Buffer());
    int counter = 2;
    for (bool renamed = true; renamed;) {
        renamed = false;
        for (int i = fParent->CountLayers() - 1; i >= 0; --i) {
            const ZavoLayer* sibling = fParent->Layer(i);
            if (sibling == this || std::strcmp(sibling->Name(), name.Buffer()) != 0)
                continue;
            std::string numbered = base + " " + std::to_string(counter++);
            numbered.erase(std::remove(numbered.begin(), numbered.end(), '"'), numbered.end());
            name = numbered.c_str();
            renamed = true;
            break;
        }
    }
    return name;
}

// The dates in ref are not taken over. An external reference gets the file's present time and so
// counts as up to date until the file changes; a same-document one keeps 0, which makes the next
// update copy.
void ZavoLayer::SetLayerRefInfo(const ZavoLayerRef& ref)
{
    const bool wasReference = IsReferencedLayer();
    fLayerRef.fSameDoc = ref.fSameDoc;
    fLayerRef.fDocPath = ref.fDocPath;
    fLayerRef.fLayerUUID = ref.fLayerUUID;
    fLayerRef.fSourceLayer = ref.fSourceLayer;
    fLayerRef.fModDate = 0;
    fLayerRef.fModStamp = 0;
    if (!IsReferencedLayer())
        return;
    if (fLayerRef.fSameDoc && fLayerRef.fSourceLayer && fDoc)
        FollowReferenceChain();
    if (!fLayerRef.fSameDoc)
        fLayerRef.fModDate = ModificationTime(fLayerRef.fDocPath);
    // Channels are marked as equal to their source only when the layer becomes a reference. If an
    // existing reference is pointed elsewhere the marks stay, so local edits are still known.
    if (!wasReference)
        ForEachChannel(fDoc, false, [](AnimChannel* channel, const ZavoLayerChannel&, int) {
            channel->SetRefClean(true);
        });
}

// A reference to a layer that is itself a same-document reference ends at the
// final source.
void ZavoLayer::FollowReferenceChain()
{
    std::vector<const ZavoLayer*> visited{this};
    ZavoLayer* source = fLayerRef.fSourceLayer;
    // If this layer refers to B and B to C, the reference ends at C. If B refers back to this
    // layer, visited already holds it and the reference stays at B. IsInDocument is asked first,
    // before anything is read through the source pointer.
    while (IsInDocument(source) && source->fLayerRef.fSameDoc && source->IsReferencedLayer()) {
        ZavoLayer* next = fDoc->LayerByUUID(source->fLayerRef.fLayerUUID.Buffer());
        if (!next || std::find(visited.begin(), visited.end(), next) != visited.end())
            break;
        visited.push_back(source);
        fLayerRef.fLayerUUID = next->fUUID;
        fLayerRef.fSourceLayer = next;
        source = next;
    }
}

// Pairs layers by position, so target has to be built like source. Where the counts differ, that
// level and what lies below it stay as they are.
void ZavoLayer::MarkFullGroupAsReferenced(GroupLayer* source, GroupLayer* target, bool sameDoc, const char* docPath)
{
    if (source->CountLayers() != target->CountLayers())
        return;
    for (int i = 0; i < source->CountLayers(); ++i) {
        ZavoLayer* s = source->Layer(i);
        ZavoLayer* t = target->Layer(i);
        ZavoLayerRef ref = t->fLayerRef;
        ref.fSameDoc = sameDoc;
        ref.fDocPath = PF_Path(docPath ? docPath : "");
        ref.fLayerUUID = s->fUUID;
        ref.fSourceLayer = s;
        t->SetLayerRefInfo(ref);
        if (s->IsGroupType() && t->IsGroupType())
            MarkFullGroupAsReferenced(static_cast<GroupLayer*>(s), static_cast<GroupLayer*>(t), sameDoc, docPath);
    }
}

ZavoLayer* ZavoLayer::DuplicateLayerByReference()
{
    ZavoLayer* copy = DuplicateLayer();
    if (copy->IsReferencedLayer())
        return copy;
    ZavoLayerRef ref;
    ref.fSameDoc = true;
    ref.fLayerUUID = fUUID;
    ref.fSourceLayer = this;
    copy->SetLayerRefInfo(ref);
    if (IsGroupType() && copy->IsGroupType())
        MarkFullGroupAsReferenced(static_cast<GroupLayer*>(this), static_cast<GroupLayer*>(copy), true, "");
    return copy;
}

// Same-document references give false. A missing file counts as outdated, although
// UpdateFromExternalSource then changes nothing, since the file's time reads as 0.
bool ZavoLayer::IsReferenceOutdated()
{
    if (!IsReferenceExternal() || fLayerRef.fDocPath.IsEmpty())
        return false;
    if (!fLayerRef.fDocPath.FileExists())
        return true;
    return ModificationTime(fLayerRef.fDocPath) > fLayerRef.fModDate;
}

// Starts an update. External sources are judged by file time and same-document ones by change
// stamps, and both ways end in CopyFromSource. False covers a layer that is no reference, a source
// that is not found and one with nothing new.
bool ZavoLayer::UpdateReferencedLayer(ZavoLayerRefSyncOptions* options)
{
    if (!IsReferencedLayer())
        return false;
    if (!fLayerRef.fSameDoc)
        return UpdateFromExternalSource(options);
    ZavoLayer* source = SameDocumentSource();
    if (!source)
        return false;
    // For a same-document reference fModDate is a flag and not a time: 0 forces a copy, 1 lets
    // fModStamp decide. Both are set before the walk up the parents, so a layer inside its own
    // source is noted as handled but not copied into.
    fLayerRef.fModStamp = CurrentChangeStamp();
    fLayerRef.fModDate = 1;
    for (const ZavoLayer* a = fParent; a; a = a->fParent)
        if (a == source)
            return false;
    return CopyFromSource(source, false);
}

// The source within the document, when it changed since the last update.
ZavoLayer* ZavoLayer::SameDocumentSource()
{
    if (!fLayerRef.fSourceLayer || (fDoc && !IsInDocument(fLayerRef.fSourceLayer))) {
        if (fDoc)
            fLayerRef.fSourceLayer = fDoc->LayerByUUID(fLayerRef.fLayerUUID.Buffer());
        // A reference just read from a file finds its source for the first
        // time here and still counts as current.
        if (fLayerRef.fModStamp != ZavoLayerRef::kStampCurrentAtLoad)
            fLayerRef.fModDate = 0;
    }
    ZavoLayer* source = fLayerRef.fSourceLayer;
    if (!source)
        return nullptr;
    if (fLayerRef.fModStamp == ZavoLayerRef::kStampCurrentAtLoad && fLayerRef.fModDate != 0) {
        fLayerRef.fModStamp = CurrentChangeStamp();
        return nullptr;
    }
    // With fModStamp at 40, a source last changed at 40 is current, and one changed at 41 is
    // returned for copying.
    if (fLayerRef.fModDate != 0 && fLayerRef.fModStamp >= source->ModifiedStamp())
        return nullptr;
    return source;
}

// The source's layers take this layer's place: the levels above them are the
// ones above this layer, in its document and in those its document is a source of.
size_t ZavoLayer::LevelsAboveSource() const
{
    // In a document with fLevelsAbove 2, a layer inside three nested groups gives 5, and the
    // source document loaded for it starts from 5.
    size_t levels = fDoc ? fDoc->fLevelsAbove : 0;
    for (const GroupLayer* group = Parent(); group; group = group->Parent())
        ++levels;
    return levels;
}

// Returns the shared document if it has this path, and otherwise loads one into `loaded`, which
// the caller has to keep while it uses the result or a layer in it. Null means that the path is
// already being loaded, the depth limit is reached or the load failed.
ZavoDoc* ZavoLayer::ReferenceSourceDocument(const PF_Path& path, std::unique_ptr<ZavoDoc>& loaded) const
{
    ZavoDoc* shared = ZavoGlobals::ReferencedDocument;
    if (shared && shared->Path() == path)
        return shared;
    // A document already on this thread's loading stack refers back to itself.
    if (LoadingDocument::IsLoading(path.Buffer()))
        return nullptr;
    const size_t levelsAbove = LevelsAboveSource();
    if (levelsAbove >= ZavoDocLimits::kMaxLayerDepth)
        return nullptr;
    LoadingDocument guard(path.Buffer());
    const ZavoGlobals::MissingMediaAlertsScope alertsOff(false);
    loaded = std::make_unique<ZavoDoc>();
    loaded->fLevelsAbove = levelsAbove;
    // The referring document's copy of the controller's sources: workers that
    // load documents must not read the controller's own set. A layer outside
    // any document takes the controller's.
    loaded->fPathSources = fDoc ? fDoc->fPathSources : ZavoDocController::sharedController()->fPathResolver;
    if (!loaded->Load(path.Buffer(), true, false, nullptr)) {
        loaded.reset();
        return nullptr;
    }
    loaded->SetPath(path.Buffer());
    return loaded.get();
}

bool ZavoLayer::UpdateFromExternalSource(ZavoLayerRefSyncOptions* options)
{
    const PF_Path& path = fLayerRef.fDocPath;
    if (!options || path.IsEmpty())
        return false;
    const uint32_t modified = ModificationTime(path);
    if (modified <= fLayerRef.fModDate)
        return false;
    // A file's time can be readable when the file itself is not, so it is opened once here before
    // a document is built for it.
    if (FILE* probe = PF_RegularFile::OpenForReading(path.Buffer()))
        std::fclose(probe);
    else
        return false;
    std::unique_ptr<ZavoDoc> loaded;
    ZavoDoc* sourceDoc = ReferenceSourceDocument(path, loaded);
    if (!sourceDoc)
        return false;
    ZavoLayer* source = sourceDoc->LayerByUUID(fLayerRef.fLayerUUID.Buffer());
    if (!source) {
        fLayerRef.fDocPath = PF_Path(kBadReference);
        return false;
    }
    if (fDoc)
        TakeSourceStyles(*sourceDoc);
    // The time stored is the one read before loading, and it is stored only once the source layer
    // is found. A failed load keeps the old date, so the next call tries again; a file changed
    // during the load has a later time and is taken again.
    fLayerRef.fModDate = modified;
    return CopyFromSource(source, true);
}

// The source document's styles, last to first: new ones are added, known ones
// (by UUID, then by name) take the source's properties under their local name
// and UUID.
void ZavoLayer::TakeSourceStyles(const ZavoDoc& sourceDoc)
{
    for (int i = sourceDoc.CountStyles() - 1; i >= 0; --i) {
        const M_Style* theirs = sourceDoc.Style(i);
        M_Style* mine = fDoc->Style(theirs->fUUID.Buffer());
        if (!mine)
            mine = fDoc->Style(theirs->fName.Buffer());
        if (!mine) {
            fDoc->AddStyle(new M_Style(*theirs));
            continue;
        }
        const PF_String name = mine->fName;
        const PF_String uuid = mine->fUUID;
        mine->Copy(*theirs);
        mine->fName = name;
        mine->fUUID = uuid;
    }
}

// An external source also gives its name, parent bone and note text, while a same-document
// reference keeps its own. The frame is set last, after the channels have been replaced, to bring
// the layer to the document's current frame.
bool ZavoLayer::CopyFromSource(ZavoLayer* source, bool external)
{
    fOrigin = source->fOrigin;
    if (external) {
        fName = source->fName;
        fParentBone = source->fParentBone;
    }
    if (external && LayerType() == LT_NOTE && source->LayerType() == LT_NOTE)
        static_cast<NoteLayer*>(this)->SetNoteText(static_cast<NoteLayer*>(source)->NoteText());
    const bool copied = CopyReferencedContent(source, external);
    if (fDoc)
        SetCurFrame(fDoc->CurrentFrame(), false, kMuteHonoured);
    return copied;
}

bool ZavoLayer::CopyReferencedContent(ZavoLayer* source, bool)
{
    const bool copied = UpdateReferencedChannels(source);
    for (const PF_String& name : source->fActions)
        if (std::find(fActions.begin(), fActions.end(), name) == fActions.end())
            fActions.push_back(name);
    return copied;
}

// Pairs channels by index, then checks ID, sub-channel count and channel type, since the two
// layers may hold different channels at one index. A pair that differs is passed over. The result
// is true once one pair has been copied, even if the local channel was an edited one.
bool ZavoLayer::UpdateReferencedChannels(ZavoLayer* source)
{
    bool copied = false;
    ZavoLayerChannel mine;
    ZavoLayerChannel theirs;
    mine.infoOnly = theirs.infoOnly = true;
    for (int index = 0; index < NumChannels(); ++index) {
        mine.noTotal = theirs.noTotal = true;
        GetChannelInfo(index, &mine, false);
        source->GetChannelInfo(index, &theirs, false);
        if (!mine.TakesPartInWalks() || (mine.channelID >= ZavoLayerChannel::kFirstDocumentID &&
                                         mine.channelID <= ZavoLayerChannel::kLastDocumentID))
            continue;
        if (mine.channelID != theirs.channelID || mine.subChannelCount != theirs.subChannelCount ||
            mine.subChannelCount <= 0)
            continue;
        for (int sub = 0; sub < mine.subChannelCount; ++sub) {
            AnimChannel* local = Channel(index, sub, fDoc, false);
            AnimChannel* remote = source->Channel(index, sub, source->fDoc, false);
            if (!local || !remote || local->ChannelType() != remote->ChannelType())
                continue;
            CopyReferencedChannel(local, remote);
            copied = true;
        }
    }
    return copied;
}

// fRefClean decides how much is taken: a clean channel takes the source in full, an edited one
// just the actions. Flag, frame and active action are read before the copy can change them, and
// the active action is kept by name because the copy may replace the object behind fActiveAction.
void ZavoLayer::CopyReferencedChannel(AnimChannel* local, AnimChannel* remote)
{
    const bool clean = local->fRefClean;
    const int frame = local->fCurFrame;
    const PF_String active = local->fActiveAction ? local->fActiveAction->fName : PF_String();
    // Actions only the local channel has survive the copy.
    std::vector<std::unique_ptr<AnimChannel>> localOnly;
    for (int a = 0; a < local->CountActions(); ++a) {
        AnimChannel* action = local->ActionAt(a);
        if (remote->FindAction(action->fName.Buffer()) >= 0)
            continue;
        localOnly.emplace_back(action->Clone());
        localOnly.back()->fName = action->fName;
    }
    local->Copy(*remote, true, !clean);
    // An edited channel with split dimensions can still have untouched ones: with just x edited, y
    // and z take the source in full and stay marked as clean.
    if (!clean && local->AreDimensionsSplit() && remote->AreDimensionsSplit()) {
        for (int d = 0; d < 3; ++d) {
            AnimVal* mineDim = local->DimensionChannel(d);
            AnimVal* theirDim = remote->DimensionChannel(d);
            if (mineDim && theirDim && mineDim->fRefClean) {
                mineDim->Copy(*theirDim, true, false);
                mineDim->SetRefClean(true);
            }
        }
    }
    // Each kept action is made active by name so that its content can be copied into
    // fActiveAction; then the former active action is put back.
    for (auto& kept : localOnly) {
        local->SetActivePose(kept->fName.Buffer());
        if (AnimChannel* action = local->fActiveAction)
            action->Copy(*kept, false, false);
        local->SetActivePose(active.IsEmpty() ? nullptr : active.Buffer());
    }
    local->SetActivePose(active.IsEmpty() ? nullptr : active.Buffer());
    local->SetCurFrame(frame, kMuteHonoured);
    // The mark is set again last, so that the copying above cannot leave an untouched channel
    // counted as edited at the next update.
    if (clean)
        local->SetRefClean(true);
}
