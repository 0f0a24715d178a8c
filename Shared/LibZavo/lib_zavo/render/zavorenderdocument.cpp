#include "zavorenderdocument.h"

#include "grouplayer.h"
#include "imagelayer.h"
#include "layercomp.h"
#include "pf_error.h"
#include "pf_memstream.h"
#include "pf_message.h"
#include "pf_mixsoundtrack.h"
#include "pf_regularfile.h"
#include "zavodoc.h"
#include "zavolayer.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {

std::atomic<ZavoRenderDocument*> gInstalled{nullptr};

ZavoRenderDocument::LoadResult LoadDocumentFile(ZavoDoc* doc, const char* path, bool tolerateNewer)
{
    // Only a regular file is a document: opening a FIFO would wait for a writer for ever.
    const int probe = PF_RegularFile::OpenDescriptorForReading(path);
    if (probe < 0)
        return ZavoRenderDocument::kNotOpened;
    close(probe);
    // The general loader: legacy text by extension, else JSON, bare or zipped.
    return doc->Load(path, true, tolerateNewer, nullptr) ? ZavoRenderDocument::kLoaded : ZavoRenderDocument::kDamaged;
}

}  // namespace

ZavoRenderDocument& ZavoRenderDocument::Get()
{
    static ZavoRenderDocument sDefault;
    ZavoRenderDocument* installed = gInstalled.load();
    return installed ? *installed : sDefault;
}

void ZavoRenderDocument::Install(ZavoRenderDocument* documents)
{
    gInstalled.store(documents);
}

ZavoRenderDocument::LoadResult ZavoRenderDocument::Load(ZavoDoc* doc, const char* path)
{
    return LoadDocumentFile(doc, path, true);
}

ZavoRenderDocument::LoadResult ZavoRenderDocument::LoadUpToThisVersion(ZavoDoc* doc, const char* path)
{
    return LoadDocumentFile(doc, path, false);
}

std::unique_ptr<ZavoDoc> ZavoRenderDocument::RenderCopy(ZavoDoc* doc)
{
    auto copy = std::make_unique<ZavoDoc>(*doc, true);
    copy->SetPath(doc->Path().Buffer());
    copy->fRenderMutedChannels = doc->fRenderMutedChannels;
    copy->SetCurFrame(0, false, kMuteHonoured);
    return copy;
}

bool ZavoRenderDocument::Save(ZavoDoc* doc, const char* path, int type, const char* creator, int version, bool pretty,
                              PF_String* error)
{
    PF_Error* rawFailure = nullptr;
    const int result = doc->Save(path, type, {creator, false, nullptr, version, pretty}, &rawFailure);
    const std::unique_ptr<PF_Error> failure(rawFailure);
    if (result != 0 && error)
        *error = failure ? failure->Reason() : PF_String::StringWithFormat("error %d", result);
    return result == 0;
}

bool ZavoRenderDocument::LoadLegacy(ZavoDoc* doc, const char* path, PF_String* error)
{
    return doc->Load(path, error);
}

int ZavoRenderDocument::FrameWidth(const ZavoDoc* doc) { return doc->fWidth; }
int ZavoRenderDocument::FrameHeight(const ZavoDoc* doc) { return doc->fHeight; }

void ZavoRenderDocument::SetFrameSize(ZavoDoc* doc, int width, int height)
{
    doc->fWidth = width;
    doc->fHeight = height;
}

float ZavoRenderDocument::FrameRate(const ZavoDoc* doc) { return doc->Fps(); }
rgb_color ZavoRenderDocument::BackColor(const ZavoDoc* doc) { return doc->BackCol(); }
int ZavoRenderDocument::StartFrame(const ZavoDoc* doc) { return doc->StartFrame(); }
int ZavoRenderDocument::EndFrame(const ZavoDoc* doc) { return const_cast<ZavoDoc*>(doc)->EndFrame(); }
int ZavoRenderDocument::AnimDuration(ZavoDoc* doc) { return doc->AnimDuration(); }
int ZavoRenderDocument::NoiseGrain(const ZavoDoc* doc) { return doc->fNoiseGrain; }
int ZavoRenderDocument::Pixelation(const ZavoDoc* doc) { return doc->fPixelation; }
bool ZavoRenderDocument::Antialiasing(const ZavoDoc* doc) { return doc->fAntialiasing; }
int ZavoRenderDocument::StereoMode(const ZavoDoc* doc) { return doc->fStereoMode; }
float ZavoRenderDocument::StereoSeparation(const ZavoDoc* doc) { return doc->fStereoSeparation; }

void ZavoRenderDocument::SetStereo(ZavoDoc* doc, int mode, float separation)
{
    doc->fStereoMode = mode;
    doc->fStereoSeparation = separation;
}

void ZavoRenderDocument::SetRenderView(ZavoDoc* doc, int view) { doc->fStereoEye = view; }
ZavoRenderStyle* ZavoRenderDocument::RenderStyle(ZavoDoc* doc) { return doc->GlobalRenderStyle(); }

PF_String ZavoRenderDocument::Metadata(const ZavoDoc* doc, const char* key)
{
    return const_cast<ZavoDoc*>(doc)->Metadata().GetString(key);
}

void ZavoRenderDocument::UseBakedPhysics(ZavoDoc* doc, bool on) { doc->UseBakedPhysics(on, nullptr); }
int ZavoRenderDocument::CurrentFrame(const ZavoDoc* doc) { return doc->CurrentFrame(); }

void ZavoRenderDocument::SetCurFrame(ZavoDoc* doc, int frame, bool handleMuted)
{
    doc->SetCurFrame(frame, false, handleMuted ? kMuteIgnored : kMuteHonoured);
}

bool ZavoRenderDocument::DependsOnEarlierFrames(const ZavoDoc* doc) { return doc->DependsOnEarlierFrames(); }
long long ZavoRenderDocument::SimulatedParticles(const ZavoDoc* doc) { return doc->SimulatedParticles(); }
int ZavoRenderDocument::CountLayers(const ZavoDoc* doc) { return doc->CountLayers(); }

// The drawing order when the document has sorted its layers, else list order.
ZavoLayer* ZavoRenderDocument::LayerByDepth(const ZavoDoc* doc, int i)
{
    if (doc->CountSortedLayers() == doc->CountLayers())
        return i >= 0 && i < doc->CountSortedLayers() ? doc->SortedLayer(i) : doc->Layer(i);
    return doc->Layer(i);
}

int ZavoRenderDocument::LayerIndex(const ZavoDoc* doc, const ZavoLayer* layer) { return doc->LayerID(layer); }

ZavoLayer* ZavoRenderDocument::CurrentLayer(const ZavoDoc* doc) { return doc->SelLayer(); }

// As a render sees it at the document's frame: edit-only layers, a visibility
// or opacity keyed off and smart-bone actions hide a layer too.
bool ZavoRenderDocument::IsFullyVisible(ZavoDoc* doc, ZavoLayer* layer)
{
    return layer->IsFullyVisible(doc, true, false, -1, false);
}

int ZavoRenderDocument::CountMovies(ZavoDoc* doc) { return doc->CountMovies(nullptr); }
int ZavoRenderDocument::CountLayerComps(const ZavoDoc* doc) { return doc->CountLayerComps(); }

PF_String ZavoRenderDocument::LayerCompName(const ZavoDoc* doc, int index)
{
    return index >= 0 && index < doc->CountLayerComps() ? doc->Comp(index)->fName : PF_String();
}

PF_String ZavoRenderDocument::LayerCompID(const ZavoDoc* doc, int index)
{
    return index >= 0 && index < doc->CountLayerComps() ? doc->Comp(index)->fUUID : PF_String();
}

namespace {

void ShowCompLayers(GroupLayer* group, const std::vector<PF_String>& listed)
{
    for (int i = 0; i < group->CountLayers(); ++i) {
        ZavoLayer* layer = group->Layer(i);
        layer->fVisible = std::binary_search(listed.begin(), listed.end(), layer->fUUID);
        if (layer->IsGroupType())
            ShowCompLayers(static_cast<GroupLayer*>(layer), listed);
    }
}

}  // namespace

void ZavoRenderDocument::ApplyLayerComp(ZavoDoc* doc, int index)
{
    if (index >= 0 && index < doc->CountLayerComps())
        ShowCompLayers(doc->Root(), doc->Comp(index)->fLayerUUIDs);
}

PF_Path ZavoRenderDocument::MixSoundtrack(ZavoDoc* doc, int first, int last, PF_Error** error)
{
    return PF_MixSoundtrack(doc, first, last, error);
}

// The SVG 1.1 file of the document at its current frame, as the document's
// own export writes it.
bool ZavoRenderDocument::ExportSVG(ZavoDoc* doc, FILE* file, PF_String* failure)
{
    if (!doc || !file || !doc->Root())
        return false;
    PF_MemStream stream;
    stream.OpenWrite(4096);
    PF_Message options;
    doc->Export(&stream, ET_SVG, &options);
    // A frame without one of its pictures is no frame to keep.
    if (options.HasKey(ImageLayer::kPictureErrorKey)) {
        if (failure)
            *failure = options.GetString(ImageLayer::kPictureErrorKey);
        return false;
    }
    const size_t size = static_cast<size_t>(stream.FileSize());
    return fwrite(stream.Data(), 1, size, file) == size;
}
