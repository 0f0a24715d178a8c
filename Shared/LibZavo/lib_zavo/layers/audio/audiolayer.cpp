#include "audiolayer.h"

#include "pf_audioextractor.h"
#include "pf_mainthreadhandoff.h"
#include "pf_notificationcenter.h"
#include "pf_regularfile.h"
#include "pf_secureaccess.h"
#include "pf_stringlist.h"
#include "zavodoc.h"
#include "zavomessageids.h"
#include "zavoscripthost.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

namespace {

// Modification time in whole seconds; 0 when the file cannot be examined.
int ModificationTime(const PF_Path& path)
{
    bool mayBeWriting = false;
    return path.ModificationTime(&mayBeWriting);
}

bool IsNewer(int fileTime, int heldTime)
{
    return static_cast<unsigned>(fileTime) > static_cast<unsigned>(heldTime);
}

// Only an absolute path to an existing, readable file that is not a folder can be decoded.
bool IsUsableFile(const PF_Path& path)
{
    if (path.IsEmpty() || path.Buffer()[0] != '/' || !path.FileExists())
        return false;
    // A FIFO would block the opening for ever.
    FILE* file = PF_RegularFile::OpenForReading(path.Buffer());
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

bool IsMissing(const PF_Path& path)
{
    return !path.IsEmpty() && !path.FileExists();
}

// A bare file name, such as a relative sound path, is its own last component.
PF_String LastComponent(const PF_Path& path)
{
    return path.Find('/') >= 0 ? path.Name() : PF_String(path);
}

struct ChannelRow {
    int id;
    const char* icon;
    const char* name;
    const char* group;
    bool graphable;
    bool lastInGroup;
};

// The two rows the audio layer adds after the marker rows.
constexpr ChannelRow kAudioRows[] = {
    {AudioLayer::kAudioLevelID, "lib_zavo/channel_audio_level", "/Animation/Channels/AudioLevel=Audio Level",
     "/Animation/Channels/AudioGroup=Audio", true, false},
    {AudioLayer::kRestartMediaID, "lib_zavo/channel_media_jump", "/Animation/Channels/RestartMedia=Restart Media",
     "/Animation/Channels/AudioGroup=Audio", false, true},
};

}  // namespace

AudioLayer::AudioLayer()
{
    fAudioLevel.SetValue(0, 1.0f);
    fAudioLevel.value = 1.0f;
}

AudioLayer::AudioLayer(const AudioLayer& other)
    : ZavoLayer(other)
{
    fAudioLevel.SetValue(0, 1.0f);
    fAudioText = other.fAudioText;
    fAudioPath = other.fAudioPath;
    if (other.fAudioAccess) {
        fAudioAccess = std::make_unique<PF_SecureAccess>(*other.fAudioAccess);
        if (!fAudioAccess->Path().IsEmpty()) {
            fAudioPath = fAudioAccess->Path();
            fAudioAccess->AddUser();
        }
    }
    fSpatialPositioning = other.fSpatialPositioning;
    fAudioLevel = other.fAudioLevel;
    fJumpToFrame = other.fJumpToFrame;
    // Documents are copied on the window's thread (a recovery save): the copy
    // takes the sound held, turned as it is, rather than decoding it again.
    if (other.HoldsSoundOf(fAudioPath, other.fAudioReversed)) {
        fAudioExtractor = other.fAudioExtractor->Copy();
        fAudioReversed = other.fAudioReversed;
        fAudioModificationDate = other.fAudioModificationDate;
        fMaxAmplitude = other.fMaxAmplitude;
        return;
    }
    SetAudioFile(fAudioPath.Buffer(), false, true, nullptr);
}

AudioLayer::~AudioLayer()
{
    ReleaseGrant();  // held apart from the layer's bytes
    CutScriptsLoose(this, sizeof(*this));
}

ZavoLayer* AudioLayer::newAudioLayer()
{
    return new AudioLayer();
}

const char* AudioLayer::ClassName() const
{
    return "AudioLayer";
}

bool AudioLayer::IsSubClassOf(const char* name) const
{
    return name && (std::strcmp(name, "AudioLayer") == 0 || ZavoLayer::IsSubClassOf(name));
}

ZavoLayer* AudioLayer::Clone() const
{
    return new AudioLayer(*this);
}

// ---- The sound file ------------------------------------------------------------------------

int AudioLayer::SetAudioFile(const char* path, bool reversed, bool loading, PF_SecureAccess* access,
                             const Decoder& decode)
{
    const PF_Path newPath(path ? path : "");
    // Render threads load sound into their own copies of the document: a post
    // from there would wait for the main thread, which may be waiting for them.
    const bool mainThread = PF_MainThreadHandoff::IsMainThread();
    // A sound dropped without another in its place is announced too: the
    // main window's mixer may still hold a track of it.
    if ((!newPath.IsEmpty() || fAudioExtractor) && !loading && mainThread)
        PF_NotificationCenter::DefaultCenter()->PostNotification(ZavoMessageId::kAudioFileSet);
    if (loading && HoldsSoundOf(newPath, reversed))
        return 0;
    const PF_Path oldPath = fAudioPath;
    if (!loading && std::strcmp(newPath.Buffer(), fAudioPath.Buffer()) != 0) {
        ReleaseGrant();
        if (access) {
            fAudioAccess = std::make_unique<PF_SecureAccess>(*access);
            fAudioAccess->AddUser();
        }
    }
    fAudioPath = newPath;
    fAudioModificationDate = ModificationTime(fAudioPath);
    fAudioExtractor.reset();
    fMaxAmplitude = -1.0f;
    std::unique_ptr<PF_AudioExtractor> extractor;
    if (const int result = DecodeSound(fAudioPath, reversed, decode, &extractor); result != 0)
        return result;
    fAudioExtractor = std::move(extractor);
    fAudioReversed = reversed;
    if (fDoc && mainThread && std::strcmp(oldPath.Buffer(), fAudioPath.Buffer()) != 0)
        fDoc->MediaPathChanged(oldPath.Buffer(), fAudioPath.Buffer());
    return 0;
}

int AudioLayer::DecodeSound(const PF_Path& path, bool reversed, const Decoder& decode,
                            std::unique_ptr<PF_AudioExtractor>* sound)
{
    if (!IsUsableFile(path))
        return -6;
    auto extractor =
        decode ? decode(path.Buffer(), reversed) : std::make_unique<PF_AudioExtractor>(path.Buffer(), reversed);
    if (!extractor)
        return kDecodeCancelled;
    if (!extractor->fSamples || extractor->fSampleCount == 0)
        return -5;
    *sound = std::move(extractor);
    return 0;
}

bool AudioLayer::HoldsSoundOf(const PF_Path& path, bool reversed) const
{
    return fAudioExtractor && reversed == fAudioReversed && std::strcmp(path.Buffer(), fAudioPath.Buffer()) == 0 &&
           ModificationTime(path) == fAudioModificationDate;
}

// A script may still hold the grant: it lets go of it first.
void AudioLayer::ReleaseGrant()
{
    if (WasHandedToScripts() && fAudioAccess)
        if (ZavoScriptHost* host = ZavoScriptHost::Installed())
            host->ReleaseObject(fAudioAccess.get(), sizeof(PF_SecureAccess));
    fAudioAccess.reset();
}

bool AudioLayer::TakeSoundHeldBy(const AudioLayer& other, const PF_Path& path, bool reversed)
{
    if (!other.HoldsSoundOf(path, reversed))
        return false;
    const bool mainThread = PF_MainThreadHandoff::IsMainThread();
    // The main window's mixer may still hold a track of the sound replaced.
    if (fAudioExtractor && mainThread)
        PF_NotificationCenter::DefaultCenter()->PostNotification(ZavoMessageId::kAudioFileSet);
    const PF_Path oldPath = fAudioPath;
    if (std::strcmp(path.Buffer(), fAudioPath.Buffer()) != 0)
        ReleaseGrant();
    fAudioPath = path;
    fAudioExtractor = other.fAudioExtractor->Copy();
    fAudioReversed = reversed;
    fAudioModificationDate = other.fAudioModificationDate;
    fMaxAmplitude = other.fMaxAmplitude;
    if (fDoc && mainThread && std::strcmp(oldPath.Buffer(), fAudioPath.Buffer()) != 0)
        fDoc->MediaPathChanged(oldPath.Buffer(), fAudioPath.Buffer());
    return true;
}

void AudioLayer::SetAudioText(const char* text)
{
    fAudioText = PF_String();
    if (!text)
        return;
    std::string kept;
    for (const char* c = text; *c; ++c)
        if (*c != '"')
            kept += *c;
    fAudioText = PF_String(kept.c_str());
}

// ---- Timing and level ----------------------------------------------------------------------

// The key in force at `frame`: the first at or before it, 0 before the first.
int AudioLayer::RestartKeyIndex(const AnimChannel* keys, int frame) const
{
    return keys->FindKey(frame);
}

float AudioLayer::FrameToAudioTime(int frame, float frameLength)
{
    int g = DocToLayerFrame(frame);
    if (const int n = LoopingMovieLength(); n > 0)
        return static_cast<float>(g % n) * frameLength;
    AnimChannel* keys = fJumpToFrame.EditedChannel();
    int k = RestartKeyIndex(keys, g);
    int keyFrame = keys->fWhen[k];
    if (keys->fInterp[k].interpMode == INTERP_CYCLE && keyFrame < g) {
        // The channels' own rule: an absolute start frame, or a number of frames back.
        g = keys->VirtualTime(g, keyFrame, keys->fInterp[k].CycleStart(keyFrame));
        k = RestartKeyIndex(keys, g);
        keyFrame = keys->fWhen[k];
    }
    // In double: a script may ask for the lowest int as a frame.
    const double sinceKey = static_cast<double>(g) - (keyFrame > 0 ? keyFrame : 1);
    if (keyFrame > 0)
        return (fJumpToFrame.GetValue(keyFrame) + static_cast<float>(sinceKey)) * frameLength;
    return static_cast<float>(sinceKey) * frameLength;
}

int AudioLayer::LayerDuration()
{
    if (!fAudioExtractor)
        return -1;
    const float fps = fDoc ? fDoc->Fps() : 24.0f;
    const double seconds =
        fAudioExtractor->fSampleRate > 0 ? static_cast<double>(fAudioExtractor->fFrames) / fAudioExtractor->fSampleRate : 0.0;
    // A slow sound in a fast document can last more frames than an int counts.
    const double d = std::min(seconds * fps, static_cast<double>(std::numeric_limits<int>::max() - 1));
    return d >= 0.0 ? static_cast<int>(d) + 1 : static_cast<int>(d);
}

float AudioLayer::GetAudioLevel(int frame, bool flag)
{
    const int g = DocToLayerFrame(frame);
    if (!fVisibility.GetValue(g) || !IsFullyVisible(fDoc, flag, true, frame, false))
        return 0.0f;
    const float level = fAudioLevel.GetValue(g);
    // An endless level would turn every sample of the mix into no number.
    return level > 0.0f ? std::min(level, kHighestLevel) : 0.0f;
}

bool AudioLayer::IsSilent()
{
    return fAudioLevel.EditedChannel()->fNumKeys == 1 && fAudioLevel.GetValue(0) < 0.000001f;
}

float AudioLayer::GetStereoPosition(int frame)
{
    if (!fSpatialPositioning)
        return 0.0f;
    PF_Matrix m;
    GetFullTransform(frame, &m, fDoc);
    PF_Vector3 p(fOrigin.x, fOrigin.y, 0.0f);
    m.Transform(p);  // divides by w, or scales by 10 when w is near 0
    return p.x;
}

float AudioLayer::GetRMSAmplitude(float start, float length) const
{
    return fAudioExtractor ? fAudioExtractor->GetRMSAmplitude(start, length) : 0.0f;
}

float AudioLayer::GetMaxAmplitude(float start, float length) const
{
    return fAudioExtractor ? fAudioExtractor->GetMaxAmplitude(start, length) : 0.0f;
}

// Over the window the extractor's own queries read, so the three agree.
float AudioLayer::GetAmplitude(float start, float length) const
{
    const PF_AudioExtractor* sound = fAudioExtractor.get();
    uint32_t first = 0, end = 0;
    if (!sound || !sound->Window(start, length, &first, &end) || end <= first)
        return 0.0f;
    double sum = 0.0;
    for (uint32_t i = first; i < end; ++i) {
        const float a = std::fabs(sound->fSamples[i]);
        if (a <= 1.001f)
            sum += a;
    }
    return static_cast<float>(sum / static_cast<double>(end - first));
}

long long AudioLayer::AmplitudeSamples(float start, float length) const
{
    uint32_t first = 0, end = 0;
    if (!fAudioExtractor || !fAudioExtractor->Window(start, length, &first, &end) || end <= first)
        return 0;
    return static_cast<long long>(end - first);
}

float AudioLayer::MaxAmplitude()
{
    if (fMaxAmplitude > 0.0f)
        return fMaxAmplitude;
    if (!fAudioExtractor)
        return 1.0f;
    const double frameLength = 1.0 / (fDoc ? fDoc->Fps() : 24.0);
    const double length = fAudioExtractor->fSampleRate > 0
                              ? static_cast<double>(fAudioExtractor->fFrames) / fAudioExtractor->fSampleRate
                              : 0.0;
    // Frames shorter than a sample see one sample of each channel at a time,
    // and each sample in turn: stepping by samples then finds the same loudest
    // window without a pass for every frame of a very fast document.
    const double sampleLength = fAudioExtractor->fSampleRate > 0 ? 1.0 / fAudioExtractor->fSampleRate : 0.0;
    const double step = std::max(frameLength, sampleLength);
    float loudest = fMaxAmplitude;
    // Each start is counted from 0 rather than summed: at a high frame rate a
    // float sum stops growing once a frame is below half its precision, and the
    // scan would never end.
    for (long long i = 0; static_cast<double>(i) * step < length; ++i) {
        const float start = static_cast<float>(static_cast<double>(i) * step);
        loudest = std::max(loudest, fAudioExtractor->GetRMSAmplitude(start, static_cast<float>(step)));
    }
    fMaxAmplitude = std::max(loudest, 0.0001f);
    return fMaxAmplitude;
}

// ---- Channels ------------------------------------------------------------------------------

void AudioLayer::GetChannelInfo(int index, ZavoLayerChannel* info, bool includeDetail)
{
    if (index == 2 || index == 3) {
        InitChannelInfo(info);
        const ChannelRow& row = kAudioRows[index - 2];
        info->channelID = row.id;
        if (!info->infoOnly) {
            info->icon = row.icon;
            info->name = ZavoLayerChannel::Text(row.name);
            info->groupName = ZavoLayerChannel::Text(row.group);
        }
        info->graphable = row.graphable;
        info->lastInGroup = row.lastInGroup;
        return;
    }
    ZavoLayer::GetChannelInfo(index < 2 ? index : index - 2, info, includeDetail);
}

AnimChannel* AudioLayer::Channel(int index, int sub, ZavoDoc* doc, bool includeDetail)
{
    if (index == 2)
        return &fAudioLevel;
    if (index == 3)
        return &fJumpToFrame;
    return ZavoLayer::Channel(index < 2 ? index : index - 2, sub, doc, includeDetail);
}

// ---- Evaluation and drawing ----------------------------------------------------------------

void AudioLayer::SetCurFrame(int frame, bool keepValues, handleMuted muted)
{
    fAudioLevel.SetCurFrame(DocToLayerFrame(frame), muted);
    EvaluateCommonFrame(frame, keepValues, muted);
    RunLayerScript();
}

PF_BBox AudioLayer::Bounds(int, bool)
{
    PF_BBox box;
    box.fMin = PF_Vector3(-0.1f, -0.1f, 0.0f);
    box.fMax = PF_Vector3(0.1f, 0.1f, 0.0f);
    box.fEmpty = false;
    return box;
}

void AudioLayer::RenderMe(ZavoDoc* doc, XGraphics*, const PF_image*, const PF_image*, int, ZavoRenderOptions*)
{
    UpdateReferencedLayer(nullptr);
    SetCurFrameFromDoc(doc);
}

bool AudioLayer::SoundFileIsNewer() const
{
    return IsNewer(ModificationTime(fAudioPath), fAudioModificationDate);
}

bool AudioLayer::NoteFileTime(int fileTime)
{
    fNotedFileTime = fileTime < 0 ? fAudioModificationDate : fileTime;
    return IsNewer(fNotedFileTime, fAudioModificationDate);
}

void AudioLayer::KeepHeldSound()
{
    fAudioModificationDate = ModificationTime(fAudioPath);
}

bool AudioLayer::UpdateExternalDependencies(bool force)
{
    const int noted = std::exchange(fNotedFileTime, -1);
    if (!force && !(noted < 0 ? SoundFileIsNewer() : IsNewer(noted, fAudioModificationDate)))
        return false;
    SetAudioFile(fAudioPath.Buffer(), false, false, nullptr);
    return true;
}

void AudioLayer::MediaModifiedAtPath(const PF_Path& path)
{
    if (std::strcmp(path.Buffer(), fAudioPath.Buffer()) == 0)
        SetAudioFile(fAudioPath.Buffer(), false, false, nullptr);
}

// ---- Media bookkeeping ---------------------------------------------------------------------

bool AudioLayer::GatherMediaFiles(const char* folder, const std::vector<PF_Path>& keep, bool renameOnConflict)
{
    bool copied = ZavoLayer::GatherMediaFiles(folder, keep, renameOnConflict);
    // The copy is made first; the path changes only when it succeeded.
    copied &= GatherFile(fAudioPath, fAudioAccess.get(), folder, "Audio", keep, renameOnConflict);
    ReleaseGrant();
    return copied;
}

void AudioLayer::GatherMediaFileDescriptors(std::vector<PF_Message>* list)
{
    if (!list)
        return;
    PF_Message start;
    start.Set("NodeType", "LStart");
    start.Set("LayerType", LT_AUDIO);
    start.Set("BranchName", Name());
    list->push_back(start);
    ZavoLayer::GatherMediaFileDescriptors(list);
    PF_Message leaf;
    leaf.Set("FilePath", fAudioPath.Buffer());
    leaf.Set("NodeType", "Leaf");
    list->push_back(leaf);
    PF_Message end;
    end.Set("NodeType", "LEnd");
    end.Set("LayerType", LT_AUDIO);
    end.Set("BranchName", Name());
    list->push_back(end);
}

bool AudioLayer::HasMissingMedia(const MissingFileTest& missing)
{
    return missing(fAudioPath) || ZavoLayer::HasMissingMedia(missing);
}

void AudioLayer::BuildMissingMediaList(PF_StringList* names)
{
    if (IsMissing(fAudioPath))
        names->Add(LastComponent(fAudioPath).Buffer());
    ZavoLayer::BuildMissingMediaList(names);
}

bool AudioLayer::HasUnsupportedMedia(PF_StringList& extensions)
{
    if (fAudioPath.IsEmpty())
        return false;
    const PF_String extension = fAudioPath.Extension();
    for (int i = 0; i < extensions.Count(); ++i)
        if (std::strcmp(extensions[i], extension.Buffer()) == 0)
            return true;
    return ZavoLayer::HasUnsupportedMedia(extensions);
}

void AudioLayer::GetAllMediaUsed(PF_StringList* list)
{
    ZavoLayer::GetAllMediaUsed(list);
    if (fAudioPath.IsEmpty())
        return;
    list->AddIfUnique(fAudioPath.Buffer());
    if (!list->IsSorted())
        list->Sort();
}

// A path is inside a folder at a component boundary only ("/a/bc" is not in "/a/b").
bool AudioLayer::ReferencesMediaOutsideDir(const char* dir)
{
    if (ZavoLayer::ReferencesMediaOutsideDir(dir))
        return true;
    if (fAudioPath.IsEmpty())
        return false;
    return !dir || !PathIsInside(fAudioPath.Buffer(), dir);
}
