#pragma once

#include "zavolayer.h"

#include <functional>
#include <memory>

class PF_AudioExtractor;

// A layer that plays a sound file in the document's soundtrack: the whole sound
// decoded into memory, a volume channel, a "Restart Media" channel whose keys
// jump the sound to another position, a dialogue text and the switch that lets
// the mixer pan the sound by the layer's place on screen. It draws and renders
// nothing of the sound; as the active layer it shows a speaker icon at its
// origin on the canvas. The image layer derives from it, so a movie carries its
// sound through the same members.
//
// Not synchronised, like every layer: render threads work on their own copies.
class AudioLayer : public ZavoLayer {
public:
    static constexpr int kNumAudioChannels = kNumBaseChannels + 2;
    static constexpr int kAudioLevelID = 10119;
    static constexpr int kRestartMediaID = 10120;

    AudioLayer();
    ~AudioLayer() override;
    static ZavoLayer* newAudioLayer();  // owned by the caller

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    ZavoLayer* Clone() const override;
    int LayerType() const override { return LT_AUDIO; }

    // Legacy text block and JSON object.
    using ZavoLayer::Load;
    using ZavoLayer::Save;
    [[nodiscard]] bool Load(PF_IoStream* stream) override;
    void Save(PF_IoStream* stream) override;
    void SaveSelf(ZavoDocWriter& writer) override;
    [[nodiscard]] bool LoadSelf(const ZavoDocReader& reader) override;
    // The keys an image layer shares: the sound path, positioning and the two
    // channels. The sound is decoded by the caller, which alone knows whether it is turned around.
    void SaveCommon(ZavoDocWriter& writer);
    void LoadCommon(const ZavoDocReader& reader, bool required);

    // Decodes the sound at a path, turned around or not; null when the decode was cancelled.
    using Decoder = std::function<std::unique_ptr<PF_AudioExtractor>(const char* path, bool reversed)>;
    static constexpr int kDecodeCancelled = -7;
    // Sets the sound path and decodes the sound, here or through `decode`: 0, -6
    // without a usable file (an absolute path to a readable file), -5 when it
    // yields no samples, kDecodeCancelled. With `loading` nothing is posted and the
    // grant stays, and a sound already held of the file as it is now is kept.
    int SetAudioFile(const char* path, bool reversed, bool loading, PF_SecureAccess* access,
                     const Decoder& decode = nullptr);
    // The decode SetAudioFile makes, with its checks and result codes, into
    // `sound`: a caller may decode a sound before a layer takes it.
    static int DecodeSound(const PF_Path& path, bool reversed, const Decoder& decode,
                           std::unique_ptr<PF_AudioExtractor>* sound);
    const PF_Path& AudioFile() const { return fAudioPath; }
    PF_SecureAccess* AudioAccess() const { return fAudioAccess.get(); }
    void SetAudioText(const char* text);  // double quotes are dropped
    const char* AudioText() const { return fAudioText.Buffer(); }
    bool SpatialPositioning() const { return fSpatialPositioning; }
    void SetSpatialPositioning(bool on) { fSpatialPositioning = on; }
    const PF_AudioExtractor* Extractor() const { return fAudioExtractor.get(); }

    // The time in seconds within the sound that plays at document frame `frame`.
    float FrameToAudioTime(int frame, float frameLength);
    virtual float PlaybackRate() { return 1.0f; }
    int LayerDuration() override;
    // The level the sound plays at: 0 up to kHighestLevel, whatever a file or
    // script stored; no number is silence.
    static constexpr float kHighestLevel = 1000.0f;
    float GetAudioLevel(int frame, bool flag = false);
    bool IsSilent();
    float GetStereoPosition(int frame);
    float GetRMSAmplitude(float start, float length) const;
    float GetMaxAmplitude(float start, float length) const;
    float GetAmplitude(float start, float length) const;
    // How many samples the three amplitude queries read for the window.
    long long AmplitudeSamples(float start, float length) const;
    float MaxAmplitude();

    int NumChannels() override { return kNumAudioChannels; }
    void GetChannelInfo(int index, ZavoLayerChannel* info, bool includeDetail) override;
    AnimChannel* Channel(int index, int sub, ZavoDoc* doc, bool includeDetail) override;

    void SetCurFrame(int frame, bool keepValues, handleMuted muted) override;
    PF_BBox Bounds(int frame, bool unused) override;
    // On the canvas, as the active layer: its origin marker and the speaker icon.
    void DrawMe(ZavoDoc* doc, XGraphics* g, const PF_image* target, ZavoLayerDrawMode* mode, ZavoLayer* current,
                ZavoDrawStatus* status, ZavoRenderOptions* options) override;
    // The application's speaker picture (not owned; null draws none), given
    // at once or by a source asked on the main thread at the first drawing.
    using SpeakerIconSource = const PF_image* (*)();
    static void SetSpeakerIcon(const PF_image* icon);
    static void SetSpeakerIconSource(SpeakerIconSource source);  // null: none
    static const PF_image* SpeakerIcon();
    int CountRenderPasses() override { return 1; }
    void RenderMe(ZavoDoc* doc, XGraphics* g, const PF_image* target, const PF_image* scratch, int pass,
                  ZavoRenderOptions* options) override;
    bool UpdateExternalDependencies(bool force) override;
    // Whether the sound file was written after the sound held was read from it.
    bool SoundFileIsNewer() const;
    // The same for the file's time as a look made elsewhere found it (a
    // negative time: no answer, which counts as unchanged). The next check for
    // outside changes answers from it instead of looking again.
    bool NoteFileTime(int fileTime);
    // Keeps the sound held for the file as it is now: its decode was cancelled.
    void KeepHeldSound();
    virtual void MediaModifiedAtPath(const PF_Path& path);

    bool GatherMediaFiles(const char* folder, const std::vector<PF_Path>& keep, bool renameOnConflict) override;
    void GatherMediaFileDescriptors(std::vector<PF_Message>* list) override;
    bool HasMissingMedia(const MissingFileTest& missing) override;
    void BuildMissingMediaList(PF_StringList* names) override;
    bool HasUnsupportedMedia(PF_StringList& extensions) override;
    void GetAllMediaUsed(PF_StringList* list) override;
    bool ReferencesMediaOutsideDir(const char* dir) override;

    AnimVal fAudioLevel;
    AnimVal fJumpToFrame;
    PF_Path fAudioPath;
    std::unique_ptr<PF_SecureAccess> fAudioAccess;
    int fAudioModificationDate = 0;
    int fNotedFileTime = -1;  // none
    bool fSpatialPositioning = false;
    PF_String fAudioText;
    bool fExportLoop = false;

protected:
    AudioLayer(const AudioLayer& other);

    // The legacy keywords of the audio part; `handled` tells whether `word` was one.
    bool LoadAudioKeyword(PF_IoStream* stream, const char* word, bool withText, bool* handled);
    void SaveAudioKeywords(PF_IoStream* stream);
    // The folder missing media are looked for from while a legacy block is read.
    PF_String LegacySearchBase(PF_IoStream* stream) const;
    void ResetForLoad();
    // The length in frames of a looping movie the layer shows; 0 for anything else.
    virtual int LoopingMovieLength() { return 0; }

    // Whether the sound held is the one of `path` as the file is now, turned as
    // asked: decoding it again would give the same samples.
    bool HoldsSoundOf(const PF_Path& path, bool reversed) const;
    // Takes a copy of the sound `other` holds of `path`, turned as asked, in
    // place of decoding the file again; false when it holds no such sound.
    bool TakeSoundHeldBy(const AudioLayer& other, const PF_Path& path, bool reversed);

    std::unique_ptr<PF_AudioExtractor> fAudioExtractor;
    bool fAudioReversed = false;  // the held sound runs backwards
    float fMaxAmplitude = -1.0f;

    // Drops the grant, cutting loose the script values that hold it.
    void ReleaseGrant();

private:
    int RestartKeyIndex(const AnimChannel* keys, int frame) const;
    void DrawSpeakerIcon(XGraphics* g) const;
};
