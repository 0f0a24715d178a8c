#include "zavorenderdocument.h"

#include "grouplayer.h"
#include "pf_filestream.h"
#include "zavodoc.h"
#include "zavolayer.h"

#include <algorithm>
#include <atomic>

namespace {

std::atomic<ZavoRenderDocument*> gInstalled{nullptr};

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
    PF_FileStream probe;
    if (!path || probe.Open(path, "rb") != 0)
        return kNotOpened;
    PF_String error;
    return doc->Load(path, &error) ? kLoaded : kDamaged;
}

std::unique_ptr<ZavoDoc> ZavoRenderDocument::RenderCopy(ZavoDoc* doc)
{
    auto copy = std::make_unique<ZavoDoc>();
    copy->SetPath(doc->Path().Buffer());
    copy->fWidth = doc->fWidth;
    copy->fHeight = doc->fHeight;
    copy->fBackCol = doc->fBackCol;
    copy->fRenderMutedChannels = doc->fRenderMutedChannels;
    copy->fCameraTrack = doc->fCameraTrack;
    copy->fCameraZoom = doc->fCameraZoom;
    copy->fCameraRoll = doc->fCameraRoll;
    copy->fCameraPanTilt = doc->fCameraPanTilt;
    copy->fDepthOfField = doc->fDepthOfField;
    copy->fFocusDistance = doc->fFocusDistance;
    copy->fFocusRange = doc->fFocusRange;
    copy->fFocusBlur = doc->fFocusBlur;
    for (int i = 0; i < doc->CountLayers(); ++i)
        copy->AddLayer(doc->Layer(i)->Clone());
    copy->SetCurFrame(0, false, kMuteHonoured);
    return copy;
}

bool ZavoRenderDocument::Save(ZavoDoc*, const char*, int, int, bool, PF_String* error)
{
    if (error)
        *error = "documents cannot be saved in this build";
    return false;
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

float ZavoRenderDocument::FrameRate(const ZavoDoc*) { return 24.0f; }
rgb_color ZavoRenderDocument::BackColor(const ZavoDoc* doc) { return doc->fBackCol; }
int ZavoRenderDocument::StartFrame(const ZavoDoc*) { return 1; }
int ZavoRenderDocument::EndFrame(const ZavoDoc*) { return 0; }

int ZavoRenderDocument::AnimDuration(ZavoDoc* doc)
{
    int last = 0;
    for (int i = 0; i < doc->CountLayers(); ++i)
        last = std::max(last, doc->Layer(i)->AnimDuration());
    return last;
}

int ZavoRenderDocument::NoiseGrain(const ZavoDoc*) { return 0; }
int ZavoRenderDocument::Pixelation(const ZavoDoc*) { return 1; }
bool ZavoRenderDocument::Antialiasing(const ZavoDoc*) { return true; }
int ZavoRenderDocument::StereoMode(const ZavoDoc*) { return 0; }
float ZavoRenderDocument::StereoSeparation(const ZavoDoc* doc) { return doc->fEyeSeparation; }
void ZavoRenderDocument::SetStereo(ZavoDoc* doc, int, float separation) { doc->fEyeSeparation = separation; }
void ZavoRenderDocument::SetRenderView(ZavoDoc* doc, int view) { doc->fStereoEye = view; }
ZavoRenderStyle* ZavoRenderDocument::RenderStyle(ZavoDoc*) { return nullptr; }
PF_String ZavoRenderDocument::Metadata(const ZavoDoc*, const char*) { return PF_String(); }
void ZavoRenderDocument::UseBakedPhysics(ZavoDoc*, bool) {}

int ZavoRenderDocument::CurrentFrame(const ZavoDoc* doc) { return doc->CurrentFrame(); }

void ZavoRenderDocument::SetCurFrame(ZavoDoc* doc, int frame, bool handleMuted)
{
    doc->SetCurFrame(frame, true, handleMuted ? kMuteIgnored : kMuteHonoured);
}

int ZavoRenderDocument::CountLayers(const ZavoDoc* doc) { return doc->CountLayers(); }
ZavoLayer* ZavoRenderDocument::LayerByDepth(const ZavoDoc* doc, int i) { return doc->Layer(i); }

bool ZavoRenderDocument::IsFullyVisible(ZavoDoc*, ZavoLayer* layer)
{
    for (const ZavoLayer* l = layer; l; l = l->Parent())
        if (!l->fVisible)
            return false;
    return true;
}

int ZavoRenderDocument::CountLayerComps(const ZavoDoc*) { return 0; }
PF_String ZavoRenderDocument::LayerCompName(const ZavoDoc*, int) { return PF_String(); }
void ZavoRenderDocument::ApplyLayerComp(ZavoDoc*, int) {}
PF_Path ZavoRenderDocument::MixSoundtrack(ZavoDoc*, int, int) { return PF_Path(); }
bool ZavoRenderDocument::ExportSVG(ZavoDoc*, FILE*) { return false; }
