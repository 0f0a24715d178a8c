// The HTML5 export: a script that holds the document as JSON text in one
// single-quoted string literal spread over lines (each line inside it ends in a
// backslash) and starts the web player on it.
#include "zavodoc.h"

#include "audiolayer.h"
#include "pf_iostream.h"
#include "pf_message.h"
#include "pf_numbertext.h"
#include "pf_path.h"
#include "saturatedframe.h"
#include "zavoaudioconverter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr char kSeparator[] = ",\\\n";
constexpr char kDefaultProjectName[] = "demo";

void Text(PF_IoStream* stream, const std::string& text)
{
    if (!stream->fReadOnly && !text.empty())
        (void)stream->WriteBytes(text.data(), static_cast<int>(text.size()));
}

std::string Member(const char* name)
{
    return std::string("\"") + name + "\":";
}

std::string Int(int value)
{
    char text[16];
    PF_NumberText::Format(text, sizeof text, "%d", value);
    return text;
}

bool IsReservedWord(std::string_view word)
{
    static constexpr std::array<std::string_view, 46> kReserved = {
        "await", "break", "case", "catch", "class", "const", "continue", "debugger", "default", "delete",
        "do", "else", "enum", "export", "extends", "false", "finally", "for", "function", "if",
        "implements", "import", "in", "instanceof", "interface", "let", "new", "null", "package", "private",
        "protected", "public", "return", "static", "super", "switch", "this", "throw", "true", "try",
        "typeof", "var", "void", "while", "with", "yield"};
    return std::find(kReserved.begin(), kReserved.end(), word) != kReserved.end();
}

// The project name becomes a script variable and a prefix of the canvas id, so
// it must be a plain identifier: ASCII letters, digits, "_" and "$", not
// starting with a digit, no reserved word.
bool IsScriptIdentifier(const std::string& name)
{
    if (name.empty() || (name[0] >= '0' && name[0] <= '9') || IsReservedWord(name))
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
    });
}

std::string ProjectName(const PF_Message& options)
{
    PF_String name;
    if (!options.Get("projName", &name))
        return kDefaultProjectName;
    const std::string text = name.Buffer();
    return IsScriptIdentifier(text) ? text : kDefaultProjectName;
}

}  // namespace

namespace {

// A scene plus one audio layer: that layer's sound is the looped background.
AudioLayer* LoopedBackground(const ZavoDoc& doc)
{
    return doc.CountLayers() == 2 && doc.Layer(1)->LayerType() == LT_AUDIO ? static_cast<AudioLayer*>(doc.Layer(1))
                                                                         : nullptr;
}

// The loop key is the export's own: the layer's restart keys are put back once
// the document is written, so that nothing of the export stays in it.
class RestartKeysKept {
public:
    explicit RestartKeysKept(AudioLayer* layer) : fLayer(layer)
    {
        if (fLayer)
            fKeys = fLayer->fJumpToFrame;
    }
    ~RestartKeysKept()
    {
        if (!fLayer)
            return;
        fLayer->fJumpToFrame = fKeys;
        fLayer->fExportLoop = false;
    }
    RestartKeysKept(const RestartKeysKept&) = delete;
    RestartKeysKept& operator=(const RestartKeysKept&) = delete;

private:
    AudioLayer* fLayer;
    AnimVal fKeys;
};

}  // namespace

void ZavoDoc::ExportHTML5(PF_IoStream* stream, PF_Message& options)
{
    const RestartKeysKept kept(LoopedBackground(*this));
    const std::string project = ProjectName(options);
    Text(stream, "'use strict';\n\nvar " + project + " = {};\n\npf.AddLoadEvent(function()\n{\n\nvar docStr = '{\\\n");
    Text(stream, Member("_pfType_"));
    stream->WriteJSQuoteString("ZavoDoc");
    Text(stream, kSeparator);
    stream->JSONWrite("width", fWidth, true);
    stream->JSONWrite("height", fHeight, true);
    stream->JSONWrite("startFrame", fStartFrame, true);
    stream->JSONWrite("endFrame", EndFrame(), true);
    Text(stream, Member("fps"));
    stream->WriteFloat(fFps);
    Text(stream, kSeparator);
    Text(stream, Member("backCol") + "{" + Member("r") + Int(fBackCol.r) + "," + Member("g") + Int(fBackCol.g) +
                     "," + Member("b") + Int(fBackCol.b) + "}" + kSeparator);

    ExportHTML5Sound(stream, options);

    Text(stream, Member("cameraTrack"));
    fCameraTrack.ExportHTML5(stream, options);
    Text(stream, kSeparator + Member("cameraZoom"));
    fCameraZoom.ExportHTML5(stream, options);
    Text(stream, kSeparator + Member("cameraRoll"));
    fCameraRoll.ExportHTML5(stream, options);
    Text(stream, kSeparator + Member("cameraPanTilt"));
    fCameraPanTilt.ExportHTML5(stream, options);
    Text(stream, kSeparator + Member("layers") + "[\\\n");

    ExportLayers(stream, ET_HTML5, options);

    const std::string& p = project;
    Text(stream, "\\\n]}';\n\n");
    Text(stream, "\t" + p + ".doc = pf.Unserialize(docStr);\n");
    Text(stream, "\t" + p + ".view = new ZavoView(\"" + p + "_canvas\");\n");
    Text(stream, "\t" + p + ".view.SetDocument(" + p + ".doc);\n");
    Text(stream, "\tCreateZavoPlaybackControls(\"" + p + "\", " + p + ".view);\n");
    Text(stream, "});\n");
}

namespace {

// The sounds of the web player, in the folder "audio" beside the script: the
// sound of the layers inside groups, and the top-level (background) sound.
struct SoundPass {
    int gatherMode;      // which audio layers the mixer takes
    const char* file;    // the base name of the pass's files
    const char* prefix;  // the members' names begin with it
};
constexpr SoundPass kSoundPasses[] = {
    {1, "soundtrack", "soundtrack"},
    {2, "backgroundaudio", "backgroundAudio"},
};
constexpr char kSoundFolder[] = "audio";
constexpr int kLowRate = 11025;
constexpr int kHighRate = 44100;

// One pass's files: where they are written and how the script names them.
class SoundFiles {
public:
    SoundFiles(PF_IoStream* stream, const PF_Path& folder, const SoundPass& pass)
        : fStream(stream), fPass(pass), fFull(PF_Path(folder).Append(pass.file)),
          fRelative(PF_Path(kSoundFolder).Append(pass.file))
    {
    }
    std::string Full(const char* suffix) const { return std::string(fFull.Buffer()) + suffix; }
    // The member prefix + `name` naming the file with `suffix`, relative to the script.
    void Member(const char* name, const char* suffix)
    {
        Text(fStream, ::Member((std::string(fPass.prefix) + name).c_str()));
        fStream->WriteJSQuoteString(PF_String((std::string(fRelative.Buffer()) + suffix).c_str()).URLEncode().Buffer());
        Text(fStream, kSeparator);
        fWritten = true;
    }
    void Finish()
    {
        if (fWritten)
            Text(fStream, ::Member(fPass.prefix) + "true" + kSeparator);
    }

private:
    PF_IoStream* fStream;
    const SoundPass& fPass;
    PF_Path fFull;
    PF_Path fRelative;
    bool fWritten = false;
};

bool FileIsThere(const std::string& path)
{
    return PF_Path(path.c_str()).FileExists();
}

}  // namespace

// The two sound passes. Each mixes its audio layers into a low and a high
// quality WAV, an MP4 made from the high one and an Ogg Vorbis file, and names
// every file that was written. When the document is a scene plus one audio
// layer, that layer's sound is the looped background: mixed over its own
// length and given a cycle key that makes the player repeat it.
void ZavoDoc::ExportHTML5Sound(PF_IoStream* stream, PF_Message& options)
{
    PF_Path folder(options.GetString("htmlFolderPath").Buffer());
    folder.Append(kSoundFolder);
    // Without the folder every mix fails to open its file and names nothing.
    (void)folder.CreateDir(false, false);
    AudioLayer* looped = LoopedBackground(*this);
    for (const SoundPass& pass : kSoundPasses) {
        fAudioGatherMode = pass.gatherMode;
        int first = fStartFrame, last = EndFrame();
        const bool loops = looped && pass.gatherMode == 2;
        if (loops) {
            const int d = looped->LayerDuration(), t = looped->TotalTimingOffset();
            first = Saturated(1LL - t);
            last = Saturated(static_cast<long long>(d) - t + 1);
        }
        SoundFiles files(stream, folder, pass);
        if (ExportSoundtrack(files.Full("_lo.wav").c_str(), first, last, kSoundtrackWAV, kLowRate))
            files.Member("_wav_lo", "_lo.wav");
        if (ExportSoundtrack(files.Full("_hi.wav").c_str(), first, last, kSoundtrackWAV, kHighRate)) {
            files.Member("_wav_hi", "_hi.wav");
            // Only an MP4 that the converter wrote is named.
            const std::vector<std::string> arguments = {"-f", "mp4f", "-d", "aac", files.Full("_hi.wav"), "-o",
                                                        files.Full(".mp4")};
            if (ZavoAudioConverter::Run(arguments) == 0 && FileIsThere(files.Full(".mp4")))
                files.Member("_mp4", ".mp4");
        }
        if (ExportSoundtrack(files.Full(".ogg").c_str(), first, last, kSoundtrackOggVorbis, kHighRate))
            files.Member("_ogg", ".ogg");
        files.Finish();
        if (loops)
            SetExportLoop(*looped);
    }
    fAudioGatherMode = 0;
}

// One cycle key just past the layer's sound, so the player repeats it.
void ZavoDoc::SetExportLoop(AudioLayer& layer)
{
    const int duration = layer.LayerDuration();
    const int frame = duration == 0 ? 2 : duration + 1;
    layer.fExportLoop = true;
    layer.fJumpToFrame.Clear(0);
    layer.fJumpToFrame.SetValue(frame, 0.0f);
    layer.fJumpToFrame.SetKeyInterp(frame, INTERP_CYCLE, -1.0f, 1.0f);
}
