#include "commandlinerenderer.h"

#include "commandlinedochost.h"
#include "commandlinenotes.h"
#include "missingmedialog.h"
#include "pf_activity.h"
#include "pf_alert.h"
#include "pf_error.h"
#include "pf_imageio.h"
#include "pf_mediabaseio.h"
#include "pf_numbertext.h"
#include "pf_regularfile.h"
#include "pf_stringlist.h"
#include "pf_videopreset.h"
#include "pf_videopresetmanager.h"
#include "textfont.h"
#include "zavodoc.h"
#include "zavoexportformat.h"
#include "zavolayer.h"
#include "zavoglobals.h"
#include "zavorenderdocument.h"
#include "zavorendermgr.h"
#include "zavorendersession.h"
#include "zavorenderoptions.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

ZavoRenderDocument& Documents()
{
    return ZavoRenderDocument::Get();
}

PF_String Lower(const PF_String& text)
{
    PF_String lower = text;
    lower.ToLower();
    return lower;
}

// "%d" of the word: a word that does not begin with a number changes nothing.
void ReadInt(const PF_String& word, int* value)
{
    if (const std::optional<int> read = PF_NumberText::ReadTypedInt(word.Buffer()))
        *value = *read;
}

bool IsAllDigits(const PF_String& word)
{
    if (word.IsEmpty())
        return false;
    for (int i = 0; i < word.Length(); ++i)
        if (word.GetAt(i) < '0' || word.GetAt(i) > '9')
            return false;
    return true;
}

const char* YesNo(bool on)
{
    return on ? "YES" : "NO";
}

// A layer comp's name as one path component: no separators, and never "." or
// "..", which would lead outside the output folder.
PF_String CompAsFileName(const char* comp)
{
    PF_String name(comp);
    name.SanitizeFileName();
    if (name == "." || name == "..")
        name = "_";
    return name;
}

PF_VideoPreset PresetAt(int index)
{
    PF_VideoPreset preset;
    PF_VideoPresetManager::GetPreset(index, &preset);
    return preset;
}

// The movie preset named by an "-options" text, which may carry the prefix of
// a format text; -1 when there is none of that name.
int PresetNamed(const PF_String& options)
{
    PF_String name = options;
    if (name.BeginsWith("Preset|") || name.BeginsWith("Preset!"))
        name = name.Right(name.Length() - 7);
    const int preset = PF_VideoPresetManager::GetPresetID(name.Buffer());
    return PresetAt(preset).fExtension.IsEmpty() ? -1 : preset;  // menu separators are no presets
}

// The first preset whose movies have the extension `format`; -1 when none has.
int DefaultPresetFor(const PF_String& format)
{
    for (int i = 0; i < PF_VideoPresetManager::kPresetCount; ++i)
        if (!format.IsEmpty() && PresetAt(i).fExtension == format)
            return i;
    return -1;
}

void AddName(PF_String& names, const PF_String& name)
{
    if (!names.IsEmpty())
        names += ", ";
    names += name;
}

PF_String ValidFormatNames()
{
    PF_String names;
    for (const ZavoImageWriteFormat& row : gImageWriteFormats)
        AddName(names, row.fExtension);
    for (const char* name : {"jpeg", "psd", "gif", "svg"})
        AddName(names, name);
    PF_StringList extensions;
    for (int i = 0; i < PF_VideoPresetManager::kPresetCount; ++i) {
        const PF_String extension = PresetAt(i).fExtension;
        if (!extension.IsEmpty() && extensions.IndexOf(extension.Buffer()) < 0) {
            extensions.Add(extension.Buffer());
            AddName(names, extension);
        }
    }
    return names;
}

PF_String ValidPresetNames()
{
    PF_String names;
    for (int i = 0; i < PF_VideoPresetManager::kPresetCount; ++i) {
        const PF_VideoPreset preset = PresetAt(i);
        if (!preset.fExtension.IsEmpty())
            AddName(names, "\"" + preset.fName + "\"");
    }
    return names;
}

// The render's own load reports again what it skips, so this look ahead
// passes on only what the scripts said: a script stopped at its bounds here
// does not run again.
std::vector<PF_String> LayerCompNames(const char* path, CommandLineBase& mode)
{
    std::vector<PF_String> names;
    CommandLineNotes notes;
    ZavoDoc scratch;
    CommandLineDocHost::TakePathSources(scratch);
    const int loaded = Documents().Load(&scratch, path);
    mode.PassOn(notes, CommandLineBase::LoadReports::kDropped);
    if (loaded != ZavoRenderDocument::kLoaded)
        return names;
    for (int i = 0; i < Documents().CountLayerComps(&scratch); ++i)
        names.push_back(Documents().LayerCompName(&scratch, i));
    return names;
}

// A comp of exactly that name wins over one that differs only in case: a
// second instance is given the comp the user chose by its name.
int FindLayerComp(ZavoDoc* doc, const PF_String& name)
{
    const int count = Documents().CountLayerComps(doc);
    for (int i = 0; i < count; ++i)
        if (Documents().LayerCompName(doc, i) == name)
            return i;
    const PF_String wanted = Lower(name);
    for (int i = 0; i < count; ++i)
        if (Lower(Documents().LayerCompName(doc, i)) == wanted)
            return i;
    return -1;
}

bool NamesAComp(const std::vector<PF_String>& comps, const PF_String& text)
{
    const PF_String wanted = Lower(text);
    return std::any_of(comps.begin(), comps.end(), [&](const PF_String& comp) { return Lower(comp) == wanted; });
}

// Comps that share a name, or a file name, each have outputs of their own:
// the later ones are told apart by a count, as "Wide (2)".
std::vector<PF_String> CompOutputNames(const std::vector<PF_String>& comps)
{
    std::vector<PF_String> names;
    std::set<std::string> taken;
    for (const PF_String& comp : comps) {
        PF_String name = comp;
        for (int count = 2; !taken.insert(CompAsFileName(name.Buffer()).Buffer()).second; ++count)
            name = comp + PF_String::StringWithFormat(" (%d)", count);
        names.push_back(name);
    }
    return names;
}

// One spelling for every path of one file: "out/r.png", "out/./r.png",
// "a/../out/r.png" and a path through a link to "out" write the same file.
std::string SameFileKey(const PF_Path& path)
{
    std::error_code error;
    const std::filesystem::path given(path.Buffer());
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(given, error);
    return error ? given.lexically_normal().string() : resolved.string();
}

// Documents of one name (walk.zavo beside walk.zavoproj, or two folders' walk
// rendered into one output folder) would write one output, the later over the
// earlier: each keeps outputs of its own, the later told apart by a count, as
// "walk (2).png". A document named twice renders to its own output again.
PF_Path OutputOfItsOwn(const PF_Path& wanted, const PF_String& document, const PF_String& extension,
                       std::map<std::string, std::string>& owners)
{
    const PF_String name = wanted.Name();
    const PF_String dotted = extension.IsEmpty() ? PF_String() : "." + extension;
    const bool extended = !dotted.IsEmpty() && name.Length() > dotted.Length() && name.EndsWith(dotted.Buffer());
    const PF_String stem = extended ? name.Left(name.Length() - dotted.Length()) : name;
    const PF_String tail = extended ? dotted : PF_String();
    const std::string self = SameFileKey(PF_Path(document.Buffer()));
    PF_Path output = wanted;
    for (int count = 2;; ++count) {
        const auto [owner, added] = owners.emplace(SameFileKey(output), self);
        if (added || owner->second == self)
            return output;
        output = wanted.Parent();
        output.Append((stem + PF_String::StringWithFormat(" (%d)", count) + tail).Buffer());
    }
}

// The words that ask for every comp ask for one when a comp bears that name.
bool AsksForEveryComp(const std::vector<PF_String>& comps, const PF_String& text)
{
    const PF_String lower = Lower(text);
    return !comps.empty() && (lower == "all" || lower == "allcomps" || lower == "alllayercomps") &&
           !NamesAComp(comps, text);
}

}  // namespace

CommandLineRenderer::CommandLineRenderer(const PF_StringList& arguments, bool withInterface)
    : CommandLineBase(arguments), fWithInterface(withInterface)
{
}

int CommandLineRenderer::ParseArguments()
{
    for (int i = 0; i < fArguments.Count(); ++i) {
        const PF_String word(fArguments[i]);
        const PF_String lower = Lower(word);
        if (ParseCommonSwitch(lower, i, !fWithInterface) || ParseOption(lower, i) || ParseYesNoOption(lower, i))
            continue;
        if (const int result = AddDocument(word.Buffer()))
            return result;
    }
    return 0;
}

bool CommandLineRenderer::ParseOption(const PF_String& word, int& i)
{
    if (word == "-r" || word == "-render")
        return true;
    if (word == "-rui" || word == "-renderui" || word == "-render-with-ui") {
        fWithInterface = true;
    } else if (word == "-nsdocumentrevisionsdebugmode") {
        (void)NextValue(i);
    } else if (word == "-f" || word == "-format") {
        fFormatText = NextValue(i);
    } else if (word == "-o" || word == "-output") {
        PF_Path path = NextValue(i);
        path.AbsolutePath();
        fOutputPaths.Add(path.Buffer());
    } else if (word == "-outfolder") {
        // Read as "-o" reads its path, "~" included; no folder given stays none.
        fOutputFolder = NextValue(i);
        if (!fOutputFolder.IsEmpty())
            fOutputFolder.AbsolutePath();
    } else if (word == "-videocodec") {
        fVideoCodec = PF_String::StringWithFormat("%i", ZavoExportFormat::CodecToFourCC(NextValue(i).Buffer()));
    } else if (word == "-audiocodec") {
        fAudioCodec = NextValue(i);
    } else if (word == "-quality") {
        const PF_String value = NextValue(i);
        if (IsAllDigits(value))
            fQuality = value.AsInt();
    } else if (word == "-depth") {
        ReadInt(NextValue(i), &fDepth);
    } else if (word == "-start" || word == "-startframe") {
        ReadInt(NextValue(i), &fStartFrame);
    } else if (word == "-end" || word == "-endframe") {
        ReadInt(NextValue(i), &fEndFrame);
    } else if (word == "-layercomp") {
        fLayerComp = NextValue(i);
        fLayerCompGiven = true;  // an empty name is a comp's name too
    } else if (word == "-layercompindex") {
        ReadInt(NextValue(i), &fLayerCompIndex);
    } else if (word == "-options") {
        fMediaOptions = NextValue(i);
    } else if (word == "-animgif") {
        ParseAnimGIF(Lower(NextValue(i)));
    } else if (word == "-addformatsuffix") {
        // The value is optional: a word other than yes or no is read as the next argument.
        const PF_String next = i + 1 < fArguments.Count() ? Lower(PF_String(fArguments[i + 1])) : PF_String();
        fAddFormatSuffix = next != "no";
        if (next == "yes" || next == "no")
            ++i;
    } else {
        return false;
    }
    return true;
}

bool CommandLineRenderer::ParseYesNoOption(const PF_String& word, int& i)
{
    // Switches that are on exactly when their value is "yes".
    const struct {
        const char* names[4];
        bool CommandLineRenderer::*field;
    } kYes[] = {
        {{"-aa"}, &CommandLineRenderer::fAntialiasing},
        {{"-shapefx"}, &CommandLineRenderer::fShapeEffects},
        {{"-layerfx"}, &CommandLineRenderer::fLayerEffects},
        {{"-halfsize"}, &CommandLineRenderer::fHalfSize},
        {{"-halffps"}, &CommandLineRenderer::fHalfFps},
        {{"-fewparticles"}, &CommandLineRenderer::fFewerParticles},
        {{"-extrasmooth"}, &CommandLineRenderer::fExtraSmoothing},
        {{"-ntscsafe"}, &CommandLineRenderer::fNTSCSafe},
        {{"-variablewidths"}, &CommandLineRenderer::fVariableWidths},
        {{"-multithread", "-multithreaded", "-multithreading"}, &CommandLineRenderer::fMultithreading},
        {{"-addlayercompsuffix"}, &CommandLineRenderer::fAddLayerCompSuffix},
        {{"-createfoldersforlayercomps", "-createfolderforlayercomp", "-createfoldersforlayercomp",
          "-createfolderforlayercomps"},
         &CommandLineRenderer::fFoldersForLayerComps},
        {{"-deletedocument", "--deletedocument"}, &CommandLineRenderer::fDeleteDocuments},
    };
    for (const auto& option : kYes)
        for (const char* name : option.names)
            if (name && word == name) {
                this->*option.field = Lower(NextValue(i)) == "yes";
                return true;
            }
    if (word == "-rendermutedchannels") {
        fRenderMutedChannels = Lower(NextValue(i)) != "no";
        return true;
    }
    if (word == "-premultiply") {
        fDontPremultiply = Lower(NextValue(i)) != "yes";
        return true;
    }
    return false;
}

void CommandLineRenderer::ParseAnimGIF(const PF_String& text)
{
    if (text.Length() >= 9 && text.Contains("numcolors")) {
        const auto words = text.ComponentsSeparatedByString(" ");
        for (int w = 0; w < words->Count(); ++w) {
            const PF_String word((*words)[w]);
            if (word.IsEmpty())
                break;
            if (word == "numcolors") {
                int count = 0;
                ReadInt(PF_String(w + 1 < words->Count() ? (*words)[w + 1] : ""), &count);
                const bool valid = count >= 2 && count <= 256 && (count & (count - 1)) == 0;
                fGIFColours = valid ? count : 256;
                break;
            }
        }
    }
    fGIFDithering = text.Length() >= 9 && text.Contains("dithering");
    fGIFTransparency = text.Length() >= 12 && text.Contains("transparency");
    fGIFFrameDifferencing = text.Length() >= 12 && text.Contains("differencing");
}

// A render with its window tells the user of a bad document in an alert too,
// before the error line.
void CommandLineRenderer::AlertUser(const char* message, const PF_Path& path) const
{
    if (fWithInterface)
        PF_DoAlert(nullptr, 1, PF_AlertString(message), path.Buffer(), nullptr, PF_AlertString("/Strings/OK=OK"),
                   nullptr, nullptr);
}

int CommandLineRenderer::AddDocument(const char* word)
{
    PF_Path path(word);
    path.AbsolutePath();
    const bool unknownOption = IsUnknownOption(word);
    if (unknownOption || !ItemExists(path.Buffer()) || IsFolder(path.Buffer())) {
        // The window's user has no terminal: a mistyped option is, to them, a document not found.
        AlertUser("/CommandLine/Renderer/TheProjectDocumentDoesNotExist=The project document does not exist", path);
        if (unknownOption)
            return RefuseUnknownOption(word);
        return Error(kErrUnreadable, "The project document does not exist: %s", path.Buffer());
    }
    const PF_String type = path.Type();
    if (type != "application/x-vnd.pf_zavodoc" && type != "application/x-vnd.pf_dorvdoc") {
        AlertUser("/CommandLine/Renderer/UnableToLoadProjectDocument=Unable to load project document (invalid type)",
                  path);
        return Error(kErrDamaged, "Unable to load project document (invalid type): %s", path.Buffer());
    }
    fDocuments.Add(path.Buffer());
    return 0;
}

int CommandLineRenderer::SetupRenderOptions(ZavoRenderOptions* o)
{
    ZavoRenderMgr::InitRenderOptions(o);
    o->videoCodec = fVideoCodec;
    o->audioCodec = fAudioCodec;
    o->quality = fQuality;
    o->depth = fDepth;
    o->startFrame = fStartFrame;
    o->endFrame = fEndFrame;
    o->antialiasing = fAntialiasing;
    o->shapeEffects = fShapeEffects;
    o->layerEffects = fLayerEffects;
    o->halfSize = fHalfSize;
    o->halfFps = fHalfFps;
    o->reducedParticles = fFewerParticles;
    o->renderMutedChannels = fRenderMutedChannels;
    o->extraImageQuality = fExtraSmoothing;
    o->useNTSCColors = fNTSCSafe;
    o->dontPremultiply = fDontPremultiply;
    o->variableWidths = fVariableWidths;
    o->enableMultithreading = fMultithreading;
    o->animGIF_numColors = fGIFColours;
    o->animGIF_dithering = fGIFDithering;
    o->animGIF_transparency = fGIFTransparency;
    o->animGIF_frameDifferencing = fGIFFrameDifferencing;
    o->mediaPluginOptions = fMediaOptions;

    const PF_String format = Lower(fFormatText);
    const PF_Path probe("render." + format);
    if (IsFormatNameEqual(format, "Animated GIF") || IsFormatNameEqual(format, "gif"))
        o->outputFormat = ZavoExportFormat::FromString("Movie|Animated GIF");
    else if (format == "svg")
        o->outputFormat = ZavoExportFormat::FromString("Movie|SVG");
    else if (probe.Supertype() != "image") {
        PF_String preset;
        if (const int result = MoviePresetName(format, &preset))
            return result;
        o->outputFormat = ZavoExportFormat::FromString(("Preset|" + preset).Buffer());
    }
    else if (probe.Type() == "image/x-photoshop")
        o->outputFormat = ZavoExportFormat::FromString("Image|PSD");
    else if (PF_ImageIo::FreeImageFormatCode(probe.Buffer()) < 0)
        // An image type with no writer ("x.gif") would fail only at the first frame.
        return Error(kErrUnknownFormat, UnknownFormatLine().Buffer(), "");
    else
        o->outputFormat = ZavoExportFormat::FromString(("Image|" + format).Buffer());

    if (fOutputPaths.Count() == 0 && !fOutputFolder.IsEmpty() && !IsFolder(fOutputFolder.Buffer()))
        return Error(kErrNoOutputFolder, "The output folder does not exist: %s", fOutputFolder.Buffer());
    return 0;
}

PF_String CommandLineRenderer::UnknownFormatLine() const
{
    return PF_String::StringWithFormat("Unknown output format \"%s\"; valid formats: %s", fFormatText.Buffer(),
                                       ValidFormatNames().Buffer());
}

// A movie format takes the preset "-options" names, or without one the first
// preset of its extension. Anything else is refused before a render starts.
int CommandLineRenderer::MoviePresetName(const PF_String& format, PF_String* name)
{
    if (fMediaOptions.IsEmpty()) {
        const int preset = DefaultPresetFor(format);
        if (preset < 0)
            return Error(kErrUnknownFormat, UnknownFormatLine().Buffer(), "");
        *name = PresetAt(preset).fName;
        return 0;
    }
    const int preset = PresetNamed(fMediaOptions);
    if (preset < 0) {
        const PF_String message = PF_String::StringWithFormat("Unknown movie preset \"%s\"; valid presets: %s",
                                                              fMediaOptions.Buffer(), ValidPresetNames().Buffer());
        return Error(kErrUnknownFormat, message.Buffer(), "");
    }
    *name = PresetAt(preset).fName;
    return 0;
}

PF_Path CommandLineRenderer::GetOutputPath(int index, const ZavoRenderOptions* options, const char* layerComp)
{
    const PF_String comp(layerComp);
    PF_Path out;
    if (index < fOutputPaths.Count()) {
        out = fOutputPaths[index];
        if (!out.IsEmpty() && IsFolder(out.Buffer())) {
            fOutputFolder = out;
            out = PF_Path();
        }
    }
    PF_Path folder;
    PF_String name;
    if (!out.IsEmpty()) {
        folder = out.Parent();
        name = out.Name();
    } else if (index < fDocuments.Count()) {
        const PF_Path document(fDocuments[index]);
        folder = fOutputFolder.IsEmpty() ? document.Parent() : fOutputFolder;
        name = document.Name();
    } else {
        return PF_Path();
    }
    PF_String base = name.LeftToLast('.');
    if (fAddFormatSuffix)
        base += "-" + fFormatText;
    // Every comp of a document gets a file of its own: without a folder per
    // comp, each would be written over the one before.
    const bool compSuffix = fAddLayerCompSuffix || (fRenderingEveryComp && !fFoldersForLayerComps);
    if (!comp.IsEmpty() && compSuffix)
        base += "-" + comp;
    const PF_String extension = options->outputFormat.Extension();
    if (!extension.IsEmpty())
        base += "." + extension;
    base.SanitizeFileName();
    PF_Path result = folder;
    if (!comp.IsEmpty() && fFoldersForLayerComps) {
        result.Append(CompAsFileName(comp).Buffer());
        (void)result.CreateDir(false, false);
    }
    result.Append(base.Buffer());
    return result;
}

int CommandLineRenderer::Render()
{
    int result = ParseArguments();
    // The movie libraries and encoders speak only through the same switches,
    // once a movie loads them.
    PF_MediaBaseIO::SetLogLevel(fQuiet     ? PF_MediaBaseIO::LogLevel::kSilent
                                : fVerbose ? PF_MediaBaseIO::LogLevel::kVerbose
                                           : PF_MediaBaseIO::LogLevel::kErrors);
    if (result == 0 && fDocuments.Count() == 0)
        result = Error(kErrNoDocument, "No input file specified.", "");
    if (result == 0)
        result = RenderAll();
    PauseIfAsked();
    return result;
}

void CommandLineRenderer::PauseIfAsked()
{
    if (fWithInterface || !fPause || !fConsole)
        return;
    fputs("Press ENTER key to continue...\n", fStandardOutput);
    fflush(fStandardOutput);
    (void)getchar();
}

int CommandLineRenderer::RenderAll()
{
    ZavoRenderOptions options;
    if (const int result = SetupRenderOptions(&options))
        return result;
    const int start = options.startFrame, end = options.endFrame;
    const bool extraQuality = options.extraImageQuality;
    int firstFailure = 0;
    // Documents of which a render failed, as the files they are; one named twice
    // (in any spelling) may have failed for one output only, and stays.
    PF_PathList failed;
    std::map<std::string, std::string> outputOwners;  // the file of an output: the document rendered to it
    const PF_String extension = options.outputFormat.Extension();
    for (int i = 0; i < fDocuments.Count(); ++i) {
        const PF_String path(fDocuments[i]);
        const std::vector<PF_String> comps = LayerCompNames(path.Buffer(), *this);
        const bool given = fLayerCompGiven && !comps.empty();
        const PF_String text = given ? fLayerComp : PF_String();
        bool complete = true;
        auto renderOne = [&](const PF_String& comp, const PF_String& outputName, int place) {
            options.startFrame = start;
            options.endFrame = end;
            options.extraImageQuality = extraQuality;
            options.exportLayerCompIndex = -1;
            options.savePath = OutputOfItsOwn(GetOutputPath(i, &options, outputName.Buffer()), path, extension,
                                              outputOwners);
            const int result = RenderDocument(path.Buffer(), &options, given ? comp.Buffer() : nullptr, place);
            if (result != 0) {
                complete = false;
                if (firstFailure == 0)
                    firstFailure = result;
            }
        };
        if (AsksForEveryComp(comps, text)) {
            fRenderingEveryComp = true;
            const std::vector<PF_String> outputNames = CompOutputNames(comps);
            for (size_t place = 0; place < comps.size(); ++place)
                renderOne(comps[place], outputNames[place], static_cast<int>(place));
            fRenderingEveryComp = false;
        } else {
            renderOne(text, text, fLayerCompIndex);
        }
        const std::string file = SameFileKey(PF_Path(path.Buffer()));
        if (!complete && failed.IndexOf(file.c_str()) < 0)
            failed.Add(file.c_str());
    }
    if (fDeleteDocuments)
        DeleteRenderedDocuments(failed);
    return firstFailure;
}

void CommandLineRenderer::DeleteRenderedDocuments(const PF_PathList& failed)
{
    PF_PathList kept;
    for (int i = 0; i < fDocuments.Count(); ++i) {
        if (failed.IndexOf(SameFileKey(PF_Path(fDocuments[i])).c_str()) >= 0)
            kept.Add(fDocuments[i]);
        else
            (void)PF_Path(fDocuments[i]).DeleteFile();
    }
    fDocuments = kept;
}

int CommandLineRenderer::LoadReportingWhatItSkips(ZavoDoc* doc, const char* path)
{
    CommandLineNotes notes;
    const int result = Documents().Load(doc, path);
    PassOn(notes);
    return result;
}

int CommandLineRenderer::InitializeRenderer(const char* path, ZavoDoc* doc, ZavoRenderOptions* o)
{
    // The window's user has no terminal: a document that does not load is told in an alert too.
    switch (LoadReportingWhatItSkips(doc, path)) {
    case ZavoRenderDocument::kDamaged:
        AlertUser("/CommandLine/Renderer/UnableToLoadDocument=Unable to load document (corrupt)", path);
        return Error(kErrDamaged, "Unable to load document (corrupt): %s", path);
    case ZavoRenderDocument::kNotOpened:
        AlertUser("/CommandLine/Renderer/FileCouldNotBeOpened=File could not be opened", path);
        return Error(kErrUnreadable, "File could not be opened: %s", path);
    case ZavoRenderDocument::kLoaded:
        break;
    }
    Documents().UseBakedPhysics(doc, true);
    doc->SetPath(path);
    o->document = doc;
    o->renderStyle = Documents().RenderStyle(doc);
    if (o->startFrame < 0)
        o->startFrame = Documents().StartFrame(doc);
    if (o->endFrame < 0)
        o->endFrame = Documents().EndFrame(doc) >= 1 ? Documents().EndFrame(doc) : Documents().AnimDuration(doc);
    ZavoRenderSession::FitFrameSize(doc, *o);
    return 0;
}

void CommandLineRenderer::ChooseLayerComp(ZavoDoc* doc, ZavoRenderOptions* o, const char* layerComp, int place)
{
    if (!layerComp)
        return;
    const bool placed = place >= 0 && place < Documents().CountLayerComps(doc) &&
                        Documents().LayerCompName(doc, place) == PF_String(layerComp);
    const int index = placed ? place : FindLayerComp(doc, layerComp);
    if (index >= 0)
        o->exportLayerCompIndex = index;
}

PF_Rect CommandLineRenderer::ProgressWindowRect(int frameWidth, int frameHeight, int screenWidth, int screenHeight)
{
    constexpr int kMargin = 32, kScreenRoom = 95;
    const int right = std::min(frameWidth + kMargin, screenWidth - kScreenRoom);
    const int bottom = std::min(frameHeight + kMargin, screenHeight - kScreenRoom);
    const int dx = (screenWidth + 1) / 2 - (right + 1) / 2;
    const int dy = (screenHeight + 1) / 2 - (bottom + 1) / 2;
    return PF_Rect(dx, dy, right + dx, bottom + dy);
}

void CommandLineRenderer::PrintSummary(ZavoDoc* doc, const ZavoRenderOptions* o, const char* layerComp)
{
    const int end = Documents().EndFrame(doc) >= 1 ? Documents().EndFrame(doc) : Documents().AnimDuration(doc);
    Print("----------------------------------------------------------------------\n");
    Print(PF_String::StringWithFormat("Document Path: %s\n", doc->Path().Buffer()));
    Print(PF_String::StringWithFormat("FPS: %.2f\n", static_cast<double>(Documents().FrameRate(doc))));
    Print(PF_String::StringWithFormat("Size: %dx%d\n", Documents().FrameWidth(doc), Documents().FrameHeight(doc)));
    Print(PF_String::StringWithFormat("Frames: %d-%d\n", Documents().StartFrame(doc), end));
    if (Documents().CountLayerComps(doc) > 0)
        Print(PF_String::StringWithFormat("Number of Layer Comps: %d\n", Documents().CountLayerComps(doc)));
    if (layerComp && *layerComp)
        Print(PF_String::StringWithFormat("Layer Comp: %s\n", layerComp));
    Print("----------\n");
    Print(PF_String::StringWithFormat("Save Path: %s\n", o->savePath.Buffer()));
    Print(PF_String::StringWithFormat("Output Format: %s\n", o->outputFormat.fName.Buffer()));
    if (!o->videoCodec.IsEmpty())
        Print(PF_String::StringWithFormat("Video Codec: %s\n", o->videoCodec.Buffer()));
    if (!o->audioCodec.IsEmpty())
        Print(PF_String::StringWithFormat("Audio Codec: %s\n", o->audioCodec.Buffer()));
    Print(PF_String::StringWithFormat("Frames to render: %d-%d\n", o->startFrame, o->endFrame));
    const struct {
        const char* label;
        bool on;
    } kSwitches[] = {
        {"Multi-threaded", o->enableMultithreading}, {"Half Size", o->halfSize},
        {"Half FPS", o->halfFps},                   {"Anti-aliasing", o->antialiasing},
        {"Shape Effects", o->shapeEffects},         {"Layer Effects", o->layerEffects},
        {"Reduced Particles", o->reducedParticles}, {"Extra Image Quality", o->extraImageQuality},
        {"Use NTSC Safe Colors", o->useNTSCColors}, {"Don't Premultiply", o->dontPremultiply},
        {"Variable Widths", o->variableWidths},
    };
    for (const auto& s : kSwitches)
        Print(PF_String::StringWithFormat("%s: %s\n", s.label, YesNo(s.on)));
    Print(PF_String::StringWithFormat("Pixel Depth: %d\n", o->depth));
    Print(PF_String::StringWithFormat("Hardware Acceleration: %s\n",
                                      ZavoGlobals::MediaHardwareAccelerationEnabled ? "Enabled" : "Disabled"));
    Print("----------\n");
}

// Missing media render as placeholders; without a window to ask in, the user
// learns of each file here, as of the errors, and the render goes on.
void CommandLineRenderer::WarnOfMissingMedia()
{
    for (const std::string& path : MissingMediaLog::Recorded())
        Warn(PF_String::StringWithFormat("Warning: missing media file: %s\n", path.c_str()).Buffer());
}

// Texts in fonts this machine lacks render in the fallback font; the user
// learns which, since the frames differ from the editor's on the machine
// that has the font.
void CommandLineRenderer::WarnOfMissingFonts(ZavoDoc* doc)
{
    PF_StringList fonts;
    for (int i = 0; i < doc->CountLayers(); ++i)
        doc->Layer(i)->GetFontsUsed(&fonts);
    const PF_String fallback = TextFont::FallbackName();
    for (int i = 0; i < fonts.Count(); ++i)
        if (!TextFont::IsInstalled(fonts[i]))
            Warn(PF_String::StringWithFormat("Warning: missing font: %s (drawn in %s)\n", fonts[i], fallback.Buffer())
                     .Buffer());
}

// A comp name the document lacks renders the document as it is: the user
// learns of it, since those are not the frames asked for.
void CommandLineRenderer::WarnOfMissingLayerComp(const char* path, const char* layerComp, const ZavoRenderOptions* o)
{
    if (layerComp && *layerComp && o->exportLayerCompIndex < 0)
        Warn(PF_String::StringWithFormat("Warning: missing layer comp: %s (rendered without one): %s\n", layerComp, path)
                 .Buffer());
}

int CommandLineRenderer::RenderDocument(const char* path, ZavoRenderOptions* o, const char* layerComp, int place)
{
    PF::PF_Activity awake;
    awake.Begin("Rendering a document");
    ZavoDoc doc;
    CommandLineDocHost::TakePathSources(doc);
    MissingMediaLog::Start();
    if (const int result = InitializeRenderer(path, &doc, o))
        return result;
    CommandLineNotes notes;  // of the layer scripts from here on
    WarnOfMissingMedia();
    WarnOfMissingFonts(&doc);
    // The command line's own rule: any number of movie layers render on threads.
    ZavoRenderSession session(&doc, *o, ZavoRenderSession::MovieLayers::kIgnore);
    if (!session.MakeTargetImage())
        return Error(kErrNotWritten, "Unable to create the frame image for: %s", path);
    ChooseLayerComp(&doc, o, layerComp, place);
    WarnOfMissingLayerComp(path, layerComp, o);
    if (fVerbose)
        PrintSummary(&doc, o, layerComp);
    int result = OpenOutput(session, *o);
    if (result == 0)
        result = RenderFrames(session, *o, notes);
    PassOn(notes);
    CloseLog();
    return result;
}

// The output's folder and writer; 0, 104 or 109 as reported.
int CommandLineRenderer::OpenOutput(ZavoRenderSession& session, const ZavoRenderOptions& o)
{
    const PF_Path& savePath = o.savePath;
    const PF_Path folder = savePath.Parent();
    const ZavoExportFormatType kind = o.outputFormat.fType;
    const bool movie = kind == EXPORT_FORMAT_MOVIE || kind == EXPORT_FORMAT_PRESET;
    if (!folder.IsEmpty() && !IsFolder(folder.Buffer()))
        return Error(kErrNoOutputFolder, "The output folder does not exist: %s", folder.Buffer());
    // Probed without truncating: an existing movie stays whole until the
    // writer puts the new one in its place.
    if (movie && !savePath.IsWritablePath())
        return Error(kErrNotWritten, "Unable to create movie for writing. Check path: %s", savePath.Buffer());
    // The GIF is copied to its path only once every frame is rendered: a
    // folder or a pipe there is refused now rather than after the whole render.
    const bool noFileThere = ItemExists(savePath.Buffer()) && !PF_RegularFile::Exists(savePath.Buffer());
    if (kind == EXPORT_FORMAT_ANIMATED_GIF && (noFileThere || !savePath.IsWritablePath()))
        return Error(kErrNotWritten, "Unable to create animated GIF for writing. Check path: %s", savePath.Buffer());
    switch (session.Open()) {
    case ZavoRenderSession::kOpened:
        return 0;
    case ZavoRenderSession::kMovieNotOpened: {
        const PF_Error* error = session.MovieError();
        const PF_String message =
            error ? PF_String::StringWithFormat("Unable to create movie (Error Code: %d, Reason: %s): %s", error->Code(),
                                                error->Reason().Buffer(), savePath.Buffer())
                  : PF_String::StringWithFormat("Unable to create movie (Unknown Error): %s", savePath.Buffer());
        return Error(kErrNotWritten, message.Buffer(), "");
    }
    case ZavoRenderSession::kGIFNotCreated:
        // The session's failure names the path and the system's reason.
        if (!session.Failure().IsEmpty())
            return Error(kErrNotWritten, "Unable to create animated GIF: %s", session.Failure().Buffer());
        return Error(kErrNotWritten, "Unable to create animated GIF (Unknown Error): %s", savePath.Buffer());
    case ZavoRenderSession::kNoFrameImage:
        break;
    }
    return Error(kErrNotWritten, "Unable to create the frame image for: %s", savePath.Buffer());
}

// Ticks the render to its end with a progress line per frame; 0 or 109 as reported.
int CommandLineRenderer::RenderFrames(ZavoRenderSession& session, const ZavoRenderOptions& o, CommandLineNotes& notes)
{
    const int span = o.endFrame - o.startFrame;
    const auto started = std::chrono::steady_clock::now();
    const auto printLine = [&](int f) {
        const int r = f - o.startFrame;
        const float elapsed = std::chrono::duration<float>(std::chrono::steady_clock::now() - started).count();
        const float perFrame = elapsed / static_cast<float>(r + 1);
        Print(PF_String::StringWithFormat("Frame %d (%d/%d)\t%0.2f secs/frame\t%0.2f secs remaining\n", f, r + 1,
                                          span + 1, static_cast<double>(perFrame),
                                          static_cast<double>(static_cast<float>(o.endFrame - f) * perFrame))
                  .Buffer());
    };
    // The manager's current frame is that of its first render thread, which
    // skips the frames the other threads begin: each frame of the range up to
    // `f`, at the render's step, that has no line yet gets its own.
    int reported = o.startFrame - 1;
    const auto printUpTo = [&](int f) {
        if (!fVerbose)
            return;
        const int step = std::max(o.frameInc, 1);
        const int last = std::min(f, o.endFrame);
        for (int next = reported < o.startFrame ? o.startFrame : reported + step; next <= last; next += step) {
            printLine(next);
            reported = next;
        }
    };
    // A frame drawn within one tick is behind the manager before the first
    // line, so the first frame has its line as the render begins.
    printUpTo(o.startFrame);
    (void)session.Run(nullptr, [&](ZavoRenderMgrBase& manager) {
        PassOn(notes);
        printUpTo(manager.CurFrame());
    });
    const bool finished = session.Finish(false);
    PassOn(notes);
    if (!finished) {
        const PF_String& why = session.Failure();
        return Error(kErrNotWritten, "Unable to write the rendered output. Check path: %s",
                     (why.IsEmpty() ? PF_String(o.savePath) : o.savePath + " (" + why + ")").Buffer());
    }
    // The last threads' frames end the run after the first thread's.
    printUpTo(o.endFrame);
    if (fVerbose)
        Print("Done!\n");
    return 0;
}
