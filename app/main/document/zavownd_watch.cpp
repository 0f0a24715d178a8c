// ZavoWnd: a media file an open document uses changed on disk; the document
// takes the new contents without being reopened.
#include "zavownd.h"

#include "audiolayer.h"
#include "grouplayer.h"
#include "imagelayer.h"
#include "mesh3dlayer.h"
#include "pf_audioextractor.h"
#include "pf_cachedimage.h"
#include "pf_message.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavolayer.h"
#include "zavopanel.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

void CollectLayers(ZavoLayer* layer, std::vector<ZavoLayer*>* layers)
{
    layers->push_back(layer);
    if (!layer->IsGroupType())
        return;
    auto* group = static_cast<GroupLayer*>(layer);
    for (int i = 0; i < group->CountLayers(); ++i)
        CollectLayers(group->Layer(i), layers);
}

bool Same(const PF_Path& a, const PF_Path& b)
{
    return std::strcmp(a.Buffer(), b.Buffer()) == 0;
}

}  // namespace

// The changed file decodes once, on a worker behind the window's progress, and
// every layer that shows it takes that decode: the canvas would otherwise decode
// it on the main thread as it draws.
void ZavoWnd::TakeChangedMedia(ZavoDoc* doc, const PF_Path& path)
{
    std::vector<ZavoLayer*> layers;
    for (int i = 0; i < doc->CountLayers(); ++i)
        CollectLayers(doc->Layer(i), &layers);
    std::vector<ImageLayer*> pictures;
    std::vector<AudioLayer*> sounds;
    for (ZavoLayer* layer : layers) {
        if (auto* image = dynamic_cast<ImageLayer*>(layer)) {
            image->MediaModifiedAtPath(path);
            if (Same(image->SourceImage(), path) && !image->IsPSDImage() && image->ReadsSharedPicture(path.Buffer()))
                pictures.push_back(image);
        } else if (auto* audio = dynamic_cast<AudioLayer*>(layer); audio && Same(audio->AudioFile(), path)) {
            sounds.push_back(audio);
        } else if (auto* model = dynamic_cast<Mesh3DLayer*>(layer)) {
            model->MediaModifiedAtPath(path.Buffer());
        }
    }
    TakeChangedPicture(doc, path, pictures);
    TakeChangedSound(path, sounds);
}

void ZavoWnd::TakeChangedPicture(ZavoDoc* doc, const PF_Path& path, const std::vector<ImageLayer*>& layers)
{
    if (layers.empty())
        return;
    const std::unique_ptr<PF_CachedImage> held = DecodePicture(*layers.front(), path.Buffer());
    if (!held)
        return;
    for (ImageLayer* layer : layers)
        layer->LoadImage(32, doc);
}

// A cancelled decode leaves the layers the sound they had; one that yields no
// sound silences them, as a file that cannot be played does.
void ZavoWnd::TakeChangedSound(const PF_Path& path, const std::vector<AudioLayer*>& layers)
{
    if (layers.empty())
        return;
    std::unique_ptr<PF_AudioExtractor> sound;
    const auto decode = [this](const char* file, bool reversed) { return DecodeSound(file, reversed); };
    if (AudioLayer::DecodeSound(path, false, decode, &sound) == AudioLayer::kDecodeCancelled)
        return;
    for (AudioLayer* layer : layers)
        layer->SetAudioFile(path.Buffer(), false, false, nullptr, [&](const char*, bool) {
            if (!sound)
                return std::make_unique<PF_AudioExtractor>(nullptr, false);
            return layer == layers.back() ? std::move(sound) : sound->Copy();
        });
}

void ZavoWnd::OnWatchedFileChanged(PF_Message* message)
{
    if (!message->HasKey("UserData"))
        return;
    auto* doc = static_cast<ZavoDoc*>(message->GetPtr("UserData"));
    const PF_Path path(message->GetString("path"));
    // A layered picture saved from another program while this one is in the
    // background is read when the window comes back.
    if (path.Type() == "image/x-photoshop" && !IsKeyWindow())
        return;
    const auto open = std::find_if(fDocs.begin(), fDocs.end(), [doc](const auto& d) { return d.get() == doc; });
    if (!doc || open == fDocs.end())
        return;
    TakeChangedMedia(doc, path);
    const std::vector<ActionExternalRef> references = doc->fActionRefs;
    for (const ActionExternalRef& reference : references) {
        if (std::strcmp(reference.fActionFile.Buffer(), path.Buffer()) == 0)
            doc->ActionModifiedAtPath(reference);
    }
    if (fLibraryView)
        fLibraryView->MediaFileChanged(doc, path.Buffer());
    if (doc == fDoc)
        SendMessage(AppMessage::kRedrawViews);
}
