// ZavoWnd: a media file an open document uses changed on disk; the document
// takes the new contents without being reopened.
#include "zavownd.h"

#include "apptext.h"
#include "audiolayer.h"
#include "grouplayer.h"
#include "heldlayer.h"
#include "imagelayer.h"
#include "mesh3dlayer.h"
#include "modalwindows.h"
#include "pf_audioextractor.h"
#include "pf_cachedimage.h"
#include "pf_filepresence.h"
#include "pf_imagecache.h"
#include "pf_message.h"
#include "pf_path.h"
#include "pf_moviereader.h"
#include "zavoactiondocument.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavolayer.h"
#include "zavopanel.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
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

std::vector<ZavoLayer*> LayersOf(ZavoDoc* doc)
{
    std::vector<ZavoLayer*> layers;
    for (int i = 0; i < doc->CountLayers(); ++i)
        CollectLayers(doc->Layer(i), &layers);
    return layers;
}

// The layers panel floats and works while a progress shows, so the layers a
// change goes to are held by their ids across each run behind it: one deleted
// there meanwhile has gone, and a layer made since, which may live where a
// deleted one lay, is another layer.
template <typename Layer>
std::vector<HeldLayer> Hold(ZavoDoc* doc, const std::vector<Layer*>& layers)
{
    std::vector<HeldLayer> held;
    held.reserve(layers.size());
    for (const Layer* layer : layers)
        held.emplace_back(doc, layer);
    return held;
}

// Those of `held` still there; a sound layer's place taken by a picture's is
// another layer.
template <typename Layer>
std::vector<Layer*> StillHeld(const std::vector<HeldLayer>& held)
{
    std::vector<Layer*> kept;
    for (const HeldLayer& layer : held) {
        ZavoLayer* live = layer.Get();
        auto* same = dynamic_cast<Layer*>(live);
        if constexpr (std::is_same_v<Layer, AudioLayer>)
            if (dynamic_cast<ImageLayer*>(live))
                same = nullptr;
        if (same)
            kept.push_back(same);
    }
    return kept;
}

// Sound layers only: a movie's sound goes with its pictures.
std::vector<AudioLayer*> SoundLayersOf(const std::vector<ZavoLayer*>& layers, const PF_Path& file)
{
    std::vector<AudioLayer*> users;
    for (ZavoLayer* layer : layers)
        if (auto* audio = dynamic_cast<AudioLayer*>(layer);
            audio && !dynamic_cast<ImageLayer*>(layer) && Same(audio->AudioFile(), file))
            users.push_back(audio);
    return users;
}

std::vector<AudioLayer*> AllSoundLayers(const std::vector<ZavoLayer*>& layers)
{
    std::vector<AudioLayer*> sounds;
    for (ZavoLayer* layer : layers)
        if (auto* audio = dynamic_cast<AudioLayer*>(layer); audio && !dynamic_cast<ImageLayer*>(layer))
            sounds.push_back(audio);
    return sounds;
}

std::vector<ImageLayer*> LoadedPictures(const std::vector<ZavoLayer*>& layers)
{
    std::vector<ImageLayer*> loaded;
    for (ZavoLayer* layer : layers)
        if (auto* image = dynamic_cast<ImageLayer*>(layer); image && image->Image()->fPixels)
            loaded.push_back(image);
    return loaded;
}

// The sound files and loaded pictures are looked at on a worker, once each,
// as a share may be slow to answer; one not answered in time counts as
// unchanged until the next look. Each layer keeps its file's answer for the
// document's own check.
std::map<std::string, int> NoteMediaFileTimes(const std::vector<AudioLayer*>& sounds,
                                              const std::vector<ImageLayer*>& pictures)
{
    std::vector<std::string> paths;
    for (const AudioLayer* audio : sounds)
        paths.emplace_back(audio->AudioFile().Buffer());
    for (const ImageLayer* image : pictures)
        paths.emplace_back(image->SourceImage().Buffer());
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    const std::vector<int> answers = PF_FilePresence::ModificationTimes(paths);
    std::map<std::string, int> times;
    for (size_t i = 0; i < paths.size(); ++i)
        times.emplace(paths[i], answers[i]);
    for (ImageLayer* image : pictures)
        image->NotePictureTime(times.at(image->SourceImage().Buffer()));
    return times;
}

std::vector<PF_Path> NewerSoundFiles(const std::vector<AudioLayer*>& sounds, const std::map<std::string, int>& times)
{
    std::vector<PF_Path> files;
    for (AudioLayer* audio : sounds)
        if (audio->NoteFileTime(times.at(audio->AudioFile().Buffer())) &&
            std::find(files.begin(), files.end(), audio->AudioFile()) == files.end())
            files.push_back(audio->AudioFile());
    return files;
}

// Of the pictures loaded before, those still in the document whose picture was
// let go of and that read it through the cache.
std::vector<ImageLayer*> FreedPictures(const std::vector<HeldLayer>& loaded)
{
    std::vector<ImageLayer*> freed;
    for (ImageLayer* image : StillHeld<ImageLayer>(loaded))
        if (!image->Image()->fPixels && !image->IsPSDImage() &&
            image->ReadsSharedPicture(image->SourceImage().Buffer()))
            freed.push_back(image);
    return freed;
}

// The files of the layers `shows` picks that changed since they were read and
// have settled, by the times looked at, each with the layers that show it.
std::map<std::string, std::vector<HeldLayer>> ChangedFiles(ZavoDoc* doc, const std::vector<HeldLayer>& loaded,
                                                           const std::map<std::string, int>& times,
                                                           bool (*shows)(ImageLayer&))
{
    std::map<std::string, std::vector<HeldLayer>> files;
    for (ImageLayer* image : StillHeld<ImageLayer>(loaded)) {
        const PF_Path& file = image->SourceImage();
        if (!shows(*image))
            continue;
        const int time = times.at(file.Buffer());
        const bool settled = time != PF_FilePresence::kUnanswered && time != 0 && !PF_Path::MayStillBeWriting(time);
        if (settled && image->ShowsPictureOlderThan(time))
            files[file.Buffer()].emplace_back(doc, image);
    }
    return files;
}

// The pictures and Photoshop layers read through the cache.
std::map<std::string, std::vector<HeldLayer>> ChangedPictureFiles(ZavoDoc* doc, const std::vector<HeldLayer>& loaded,
                                                                  const std::map<std::string, int>& times)
{
    return ChangedFiles(doc, loaded, times, [](ImageLayer& image) {
        return (!image.IsPSDImage() || (!image.fPSDLayerIdentifier.IsEmpty() && !image.HasToonEffect(nullptr))) &&
               image.ReadsSharedPicture(image.SourceImage().Buffer());
    });
}

// The movies shown.
std::map<std::string, std::vector<HeldLayer>> ChangedMovieFiles(ZavoDoc* doc, const std::vector<HeldLayer>& loaded,
                                                                const std::map<std::string, int>& times)
{
    return ChangedFiles(doc, loaded, times,
                        [](ImageLayer& image) { return image.ShowsMovieOf(image.SourceImage()); });
}

// A Photoshop layer the cache keys by its file and that layer, at its size.
bool ShowsPhotoshopLayerOf(const ImageLayer& image, const PF_Path& file)
{
    return image.IsPSDImage() && !image.fPSDLayerIdentifier.IsEmpty() && Same(image.SourceImage(), file) &&
           !image.HasToonEffect(nullptr) && image.ReadsSharedPicture(file.Buffer());
}

// Their layers decode behind the window's progress, as an import's do, and
// each finds its own pixels in the cache; meanwhile they show the old ones.
void TakeChangedPhotoshopLayers(ZavoWnd& window, const PF_Path& file, const std::vector<HeldLayer>& layers)
{
    std::vector<ImageLayer*> shown = StillHeld<ImageLayer>(layers);
    if (shown.empty())
        return;
    std::vector<PF_String> identifiers;
    for (ImageLayer* image : shown)
        image->KeepShowingMeanwhile();
    for (const ImageLayer* image : shown)
        if (std::find(identifiers.begin(), identifiers.end(), image->fPSDLayerIdentifier) == identifiers.end()) {
            PF_ImageCache::Instance()->Retire(file.Buffer(), &image->fPSDLayerIdentifier);
            identifiers.push_back(image->fPSDLayerIdentifier);
        }
    const std::vector<std::unique_ptr<PF_CachedImage>> held = window.DecodePhotoshopLayers(file.Buffer(), identifiers);
    for (ImageLayer* image : StillHeld<ImageLayer>(layers)) {
        image->MediaModifiedAtPath(file);
        if (!held.empty())
            image->LoadImage(32, image->Doc());
    }
}

}  // namespace

// The changed file decodes once, on a worker behind the window's progress, and
// every layer that shows it takes that decode: the canvas would otherwise decode
// it on the main thread as it draws.
void ZavoWnd::TakeChangedMedia(ZavoDoc* doc, const PF_Path& path)
{
    const std::vector<ZavoLayer*> layers = LayersOf(doc);
    std::vector<ImageLayer*> pictures;
    std::vector<ImageLayer*> photoshopLayers;
    std::vector<ImageLayer*> movies;
    std::vector<AudioLayer*> sounds;
    for (ZavoLayer* layer : layers) {
        if (auto* image = dynamic_cast<ImageLayer*>(layer)) {
            // The layers that take the new decode keep their pixels until it
            // is done: the canvas, which paints while the progress shows,
            // would decode the file itself on the main thread.
            if (Same(image->SourceImage(), path) && !image->IsPSDImage() && image->ReadsSharedPicture(path.Buffer()))
                pictures.push_back(image);
            else if (ShowsPhotoshopLayerOf(*image, path))
                photoshopLayers.push_back(image);
            else if (image->ShowsMovieOf(path))
                movies.push_back(image);
            else
                image->MediaModifiedAtPath(path);
        } else if (auto* audio = dynamic_cast<AudioLayer*>(layer); audio && Same(audio->AudioFile(), path)) {
            sounds.push_back(audio);
        } else if (auto* model = dynamic_cast<Mesh3DLayer*>(layer)) {
            model->MediaModifiedAtPath(path.Buffer());
        }
    }
    // Each decode lets the layers panel work, so all are held from here.
    const std::vector<HeldLayer> heldPhotoshopLayers = Hold(doc, photoshopLayers);
    const std::vector<HeldLayer> heldMovies = Hold(doc, movies);
    const std::vector<HeldLayer> heldSounds = Hold(doc, sounds);
    TakeChangedPicture(doc, path, Hold(doc, pictures));
    TakeChangedPhotoshopLayers(*this, path, heldPhotoshopLayers);
    TakeChangedMovie(doc, path, heldMovies);
    TakeChangedSound(path, heldSounds);
}

// The document's media files as they are now, as when the window or the
// document comes forward: sounds and pictures that changed meanwhile decode as
// a changed file does. True when something changed.
bool ZavoWnd::TakeExternalChanges(ZavoDoc* doc)
{
    const std::vector<ZavoLayer*> layers = LayersOf(doc);
    const std::vector<ImageLayer*> pictureLayers = LoadedPictures(layers);
    const std::vector<AudioLayer*> soundLayers = AllSoundLayers(layers);
    const std::vector<HeldLayer> loaded = Hold(doc, pictureLayers);
    const std::map<std::string, int> times = NoteMediaFileTimes(soundLayers, pictureLayers);
    const std::vector<PF_Path> sounds = NewerSoundFiles(soundLayers, times);
    for (const PF_Path& file : sounds)
        TakeChangedSound(file, Hold(doc, SoundLayersOf(LayersOf(doc), file)));
    // Changed pictures decode before the check lets go of them, so that the
    // canvas painting behind the progress shows them as they were; the check
    // then finds them up to date.
    const std::map<std::string, std::vector<HeldLayer>> pictures = ChangedPictureFiles(doc, loaded, times);
    for (const auto& [file, users] : pictures) {
        const std::vector<ImageLayer*> shown = StillHeld<ImageLayer>(users);
        if (shown.empty())
            continue;
        if (shown.front()->IsPSDImage())
            TakeChangedPhotoshopLayers(*this, PF_Path(file.c_str()), users);
        else
            TakeChangedPicture(doc, PF_Path(file.c_str()), users);
    }
    const std::map<std::string, std::vector<HeldLayer>> movies = ChangedMovieFiles(doc, loaded, times);
    for (const auto& [file, shown] : movies)
        TakeChangedMovie(doc, PF_Path(file.c_str()), shown);
    // Pictures the check lets go of are decoded here, not as the canvas draws.
    // The check may take a Photoshop file's layers out: only those left count.
    const bool dependenciesChanged = doc->UpdateExternalDependencies(false);
    if (dependenciesChanged)
        LayerRowsFollow(doc);
    const bool changed = dependenciesChanged || !sounds.empty() || !pictures.empty() || !movies.empty();
    std::vector<HeldLayer> freed = Hold(doc, FreedPictures(loaded));
    for (std::vector<ImageLayer*> left = StillHeld<ImageLayer>(freed); !left.empty();
         left = StillHeld<ImageLayer>(freed)) {
        const PF_Path file = left.front()->SourceImage();
        std::vector<HeldLayer> showing;
        std::vector<HeldLayer> others;
        for (ImageLayer* image : left)
            (Same(image->SourceImage(), file) ? showing : others).emplace_back(doc, image);
        TakeChangedPicture(doc, file, showing);
        freed = std::move(others);
    }
    return changed;
}

// Every picture, movie and sound file of the document decodes again, once each
// and behind the window's progress, whatever its time says; then the rest the
// document reads from outside is looked at as the window's return looks at
// it, which finds those files up to date, and every action file is read again.
void ZavoWnd::TakeAllMedia(ZavoDoc* doc)
{
    // The layered files behind groups are looked at whatever their times say;
    // first, so that a layer a file no longer has is not read again. The look
    // deletes such layers, never a group.
    std::vector<GroupLayer*> groups;
    for (ZavoLayer* layer : LayersOf(doc))
        if (auto* group = dynamic_cast<GroupLayer*>(layer))
            groups.push_back(group);
    for (GroupLayer* group : groups)
        group->LoadNewPSDLayers(true, true);
    LayerRowsFollow(doc);
    std::vector<std::string> files;
    for (ZavoLayer* layer : LayersOf(doc)) {
        if (auto* image = dynamic_cast<ImageLayer*>(layer)) {
            if (!image->SourceImage().IsEmpty())
                files.emplace_back(image->SourceImage().Buffer());
        } else if (auto* audio = dynamic_cast<AudioLayer*>(layer); audio && !audio->AudioFile().IsEmpty()) {
            files.emplace_back(audio->AudioFile().Buffer());
        }
    }
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    for (const std::string& file : files)
        TakeChangedMedia(doc, PF_Path(file.c_str()));
    (void)doc->UpdateExternalDependencies(false);
    std::vector<std::string> actions;  // a reload may change the references
    for (const ActionExternalRef& reference : doc->fActionRefs)
        actions.emplace_back(reference.fActionFile.Buffer());
    std::sort(actions.begin(), actions.end());
    actions.erase(std::unique(actions.begin(), actions.end()), actions.end());
    for (const std::string& file : actions)
        TakeChangedActions(doc, PF_Path(file.c_str()));
}

// A look at a layered file may take layers out of the document, which the
// layers panel's rows still name: the rows follow at once, before a decode's
// progress or the panel's own look at its files draws them.
void ZavoWnd::LayerRowsFollow(ZavoDoc* doc)
{
    if (fLayerWnd && doc == fDoc)
        fLayerWnd->Refresh(AppMessage::kRefreshPanels);
}

void ZavoWnd::TakeChangedPicture(ZavoDoc* doc, const PF_Path& path, const std::vector<HeldLayer>& layers)
{
    std::vector<ImageLayer*> shown = StillHeld<ImageLayer>(layers);
    if (shown.empty())
        return;
    for (ImageLayer* layer : shown)
        layer->KeepShowingMeanwhile();
    PF_ImageCache::Instance()->Retire(path.Buffer());
    // A toon's smaller picture is a decode of its own.
    std::map<bool, std::unique_ptr<PF_CachedImage>> held;
    const auto undecoded = [&held](const ImageLayer* layer) {
        return held.find(layer->HasToonEffect(nullptr)) == held.end();
    };
    for (auto next = std::find_if(shown.begin(), shown.end(), undecoded); next != shown.end();
         next = std::find_if(shown.begin(), shown.end(), undecoded)) {
        const bool toon = (*next)->HasToonEffect(nullptr);
        held[toon] = DecodePicture(**next, path.Buffer());
        shown = StillHeld<ImageLayer>(layers);
    }
    for (ImageLayer* layer : shown) {
        layer->MediaModifiedAtPath(path);
        if (held[layer->HasToonEffect(nullptr)])
            layer->LoadImage(32, doc);
    }
}

// A cancelled decode leaves the layers the sound they had; one that yields no
// sound silences them, as a file that cannot be played does.
void ZavoWnd::TakeChangedSound(const PF_Path& path, const std::vector<HeldLayer>& layers)
{
    if (layers.empty())
        return;
    std::unique_ptr<PF_AudioExtractor> sound;
    const auto decode = [this](const char* file, bool reversed) { return DecodeSound(file, reversed); };
    const int decoded = AudioLayer::DecodeSound(path, false, decode, &sound);
    const std::vector<AudioLayer*> playing = StillHeld<AudioLayer>(layers);
    if (decoded == AudioLayer::kDecodeCancelled) {
        for (AudioLayer* layer : playing)
            layer->KeepHeldSound();
        return;
    }
    for (AudioLayer* layer : playing)
        layer->SetAudioFile(path.Buffer(), false, false, nullptr, [&](const char*, bool) {
            if (!sound)
                return std::make_unique<PF_AudioExtractor>(nullptr, false);
            return layer == playing.back() ? std::move(sound) : sound->Copy();
        });
}

// The movie opens afresh on a worker behind the window's progress, and its
// sound decodes there once for each way the layers play it; a cancelled decode
// leaves them the sound they had.
void ZavoWnd::TakeChangedMovie(ZavoDoc* doc, const PF_Path& path, const std::vector<HeldLayer>& layers)
{
    std::vector<ImageLayer*> shown = StillHeld<ImageLayer>(layers);
    if (shown.empty())
        return;
    for (ImageLayer* layer : shown)
        layer->KeepShowingMeanwhile();
    std::vector<std::unique_ptr<PF_MovieReader>> opened(shown.size());
    const std::string file = path.Buffer();
    RunBehindModalProgress(AppText("/Windows/Main/ImportingMovie=Importing movie"), file.c_str(), [&opened, &file] {
        for (std::unique_ptr<PF_MovieReader>& reader : opened)
            reader = ImageLayer::OpenChangedMovie(file.c_str());
        return 0;
    });
    std::map<ImageLayer*, std::unique_ptr<PF_MovieReader>> readers;
    for (size_t i = 0; i < shown.size(); ++i)
        readers[shown[i]] = std::move(opened[i]);
    // A layer of the held one's id put back meanwhile (an undone delete) was
    // given no reader.
    const auto stillShown = [&layers, &readers] {
        std::vector<ImageLayer*> left = StillHeld<ImageLayer>(layers);
        std::erase_if(left, [&readers](ImageLayer* layer) { return !readers.contains(layer); });
        return left;
    };
    shown = stillShown();
    const auto decode = [this](const char* movie, bool reversed) { return DecodeSound(movie, reversed); };
    std::map<bool, std::unique_ptr<PF_AudioExtractor>> sounds;  // by whether it runs backwards
    std::map<bool, int> results;
    const auto undecoded = [&results](const ImageLayer* layer) {
        return results.find(layer->MovieReversed()) == results.end();
    };
    for (auto next = std::find_if(shown.begin(), shown.end(), undecoded); next != shown.end();
         next = std::find_if(shown.begin(), shown.end(), undecoded)) {
        const bool reversed = (*next)->MovieReversed();
        results[reversed] = AudioLayer::DecodeSound(path, reversed, decode, &sounds[reversed]);
        shown = stillShown();
    }
    for (ImageLayer* layer : shown) {
        const bool reversed = layer->MovieReversed();
        AudioLayer::Decoder taken;
        if (results[reversed] == AudioLayer::kDecodeCancelled)
            layer->KeepHeldSound();
        else
            taken = [&sounds, reversed](const char*, bool) {
                const std::unique_ptr<PF_AudioExtractor>& sound = sounds[reversed];
                return sound ? sound->Copy() : std::make_unique<PF_AudioExtractor>(nullptr, false);
            };
        layer->TakeChangedMovie(std::move(readers[layer]), doc, taken);
    }
}

// The action file is read once, on a worker behind the window's progress, as
// the actions panel reads one: a long file or a slow share takes seconds. Each
// reference to it then takes the action into its layer.
void ZavoWnd::TakeChangedActions(ZavoDoc* doc, const PF_Path& path)
{
    std::vector<ActionExternalRef> users;
    for (const ActionExternalRef& reference : doc->fActionRefs)
        if (Same(reference.fActionFile, path))
            users.push_back(reference);
    if (users.empty())
        return;
    ZavoActionDocument action;
    bool read = false;
    RunBehindModalProgress(AppText("/Windows/Actions/ImportingAction=Importing Action"), path.Buffer(), [&] {
        read = ZavoDoc::ReadActionFile(path.Buffer(), &action);
        return 0;
    });
    if (!read)
        return;
    for (const ActionExternalRef& reference : users)
        doc->TakeChangedAction(reference, action);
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
    // A save's or an export's worker may be reading these layers, a dialog or
    // another change's decode may hold them: the change waits for its end.
    if (fBusy > 0 || ModalRunIsUp()) {
        HoldWatchedChange(doc, path.Buffer());
        return;
    }
    TakeChangedMedia(doc, path);
    TakeChangedActions(doc, path);
    if (fLibraryView)
        fLibraryView->MediaFileChanged(doc, path.Buffer());
    if (doc == fDoc)
        SendMessage(AppMessage::kRedrawViews);
    OpenDeferredFiles();  // handed over, or a quit asked for, while the media decoded
}

void ZavoWnd::HoldWatchedChange(ZavoDoc* doc, const char* path)
{
    const std::pair<ZavoDoc*, std::string> change(doc, path);
    if (std::find(fHeldWatchedChanges.begin(), fHeldWatchedChanges.end(), change) == fHeldWatchedChanges.end())
        fHeldWatchedChanges.push_back(change);
    WhenNoModalRunIsUp(this, [this] { TakeHeldWatchedChanges(); });
}

// In the order reported; a change still held (a run without a dialog serves
// the loop) waits for the next turn.
void ZavoWnd::TakeHeldWatchedChanges()
{
    std::vector<std::pair<ZavoDoc*, std::string>> changes;
    changes.swap(fHeldWatchedChanges);
    for (const auto& [doc, path] : changes) {
        PF_Message notice(MainCommand::kWatchedFileChanged);
        notice.SetPtr("UserData", doc);
        notice.Set("path", path.c_str());
        OnWatchedFileChanged(&notice);
    }
}
