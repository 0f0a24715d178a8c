#include "rendererlauncher.h"

#include "layercomp.h"
#include "pf_app.h"
#include "pf_argumentlist.h"
#include "pf_documentformat.h"
#include "pf_launchapp.h"
#include "pf_message.h"
#include "pf_resourcesfolder.h"
#include "pf_tempfile.h"
#include "zavodoc.h"
#include "zavodoccontroller.h"
#include "zavoexportformat.h"
#include "zavorenderoptions.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

namespace {

constexpr PF_DocumentFormatType kCompressedDocument = 1;

const char* ConflictSuffix()
{
    if (PF_App::gApp)
        return PF_App::gApp->AppString("/Renderer/RenderConflictSuffix= - Render ");
    return " - Render ";
}

bool IsQuickTimeExtension(const char* extension)
{
    for (const char* name : {"QuickTime Movie", "quicktime", "qt", "mov"})
        if (IsFormatNameEqual(extension, name))
            return true;
    return false;
}

void AddPair(PF_ArgumentList& arguments, const char* name, const char* value)
{
    arguments.Add(name);
    arguments.Add(value);
}

void AddNumber(PF_ArgumentList& arguments, const char* name, int value)
{
    AddPair(arguments, name, PF_String::StringWithFormat("%d", value).Buffer());
}

// The copies live in a folder of this user's own (mode 0700) inside the
// temporary folder, so that no other user can see, replace or plant the file
// the second instance renders and then deletes. A folder that a cleaner of
// the temporary folder took away is made afresh: every later render would
// otherwise go silently unstarted.
PF_Path RenderFolder()
{
    static std::mutex guard;
    static PF_Path folder;
    const std::lock_guard<std::mutex> lock(guard);
    struct stat status;
    if (!folder.IsEmpty() && lstat(folder.Buffer(), &status) == 0 && S_ISDIR(status.st_mode) &&
        status.st_uid == geteuid())
        return folder;
    folder = PF_Path();
    const PF_Path temp = PF_TempFolder();
    if (temp.IsEmpty())
        return folder;
    PF_String pattern = temp;
    pattern += "/zavo-render-XXXXXX";
    std::string buffer = pattern.Buffer();
    if (mkdtemp(buffer.data()))
        folder = PF_Path(buffer.c_str());
    return folder;
}

// The longest file name the system takes, in bytes.
constexpr size_t kLongestName = 255;
// Room for the counter of a clash ("10000" at most).
constexpr size_t kCounterDigits = 5;

// The base name cut, at a character's start, so that the copy's name with the
// clash suffix, its counter and the extension fits the system: a longer name
// would leave the render of a document of a long name unstarted while an
// earlier copy of it is still being rendered.
PF_String FittedBaseName(const PF_String& base, const PF_String& extension)
{
    const size_t taken = static_cast<size_t>(extension.Length()) + std::strlen(ConflictSuffix()) + kCounterDigits;
    const std::string text = base.Buffer();
    size_t room = taken < kLongestName ? kLongestName - taken : 1;
    if (text.size() <= room)
        return base;
    while (room > 1 && (static_cast<unsigned char>(text[room]) & 0xC0) == 0x80)
        --room;
    return PF_String(text.substr(0, room).c_str());
}

// The document's file name with the compressed document extension; an
// untitled document is "Untitled".
PF_String CopyName(const ZavoDoc& doc)
{
    const PF_String extension = PF_DocumentFormat::FileExtensionForType(kCompressedDocument, true);
    PF_String name = doc.Path().Name();
    if (name.IsEmpty())
        name = "Untitled";
    if (name.EndsWith(extension.Buffer()))
        name = name.Left(name.Length() - extension.Length());
    else if (const int dot = name.ReverseFind('.'); dot > 0)
        name = name.Left(dot);
    return FittedBaseName(name, extension) + extension;
}

}  // namespace

std::function<void(const char*, PF_ArgumentList&)> RendererLauncher::sLaunch = PF_LaunchApp;

PF_Path RendererLauncher::GetZavoExporterPath()
{
    return PF_ExecutablePath();
}

PF_ArgumentList RendererLauncher::Arguments(const char* copyPath) const
{
    const ZavoRenderOptions& o = *fOptions;
    const PF_String extension = o.outputFormat.Extension();
    PF_ArgumentList arguments;
    arguments.Add("-render-with-ui");
    AddPair(arguments, "-format", extension.Buffer());
    if (IsQuickTimeExtension(extension.Buffer()))
        AddMovieCodecSettings(arguments);
    if (o.startFrame != -1)
        AddNumber(arguments, "-start", o.startFrame);
    if (o.endFrame != -1)
        AddNumber(arguments, "-end", o.endFrame);
    AddSwitches(arguments);
    AddLayerComp(arguments);
    if (o.outputFormat.fType == EXPORT_FORMAT_PRESET)
        AddPair(arguments, "-options", o.outputFormat.fName.Buffer());
    if (IsFormatNameEqual(extension.Buffer(), "Animated GIF") || IsFormatNameEqual(extension.Buffer(), "gif")) {
        PF_String gif = PF_String::StringWithFormat("numcolors %d", o.animGIF_numColors);
        if (o.animGIF_dithering)
            gif += " dithering";
        if (o.animGIF_transparency)
            gif += " transparency";
        if (o.animGIF_frameDifferencing)
            gif += " differencing";
        AddPair(arguments, "-animgif", gif.Buffer());
    }
    if (!o.savePath.IsEmpty())
        AddPair(arguments, "-output", o.savePath.Buffer());
    AddPair(arguments, "-deletedocument", "yes");
    arguments.Add(copyPath);
    return arguments;
}

void RendererLauncher::AddMovieCodecSettings(PF_ArgumentList& arguments) const
{
    if (!fPrefs)
        return;
    const struct {
        const char* key;
        const char* option;
    } kSettings[] = {{"qtCodec", "-videocodec"}, {"qtDepth", "-depth"}, {"qtQuality", "-quality"}};
    for (const auto& setting : kSettings)
        if (fPrefs->HasKey(setting.key))
            AddNumber(arguments, setting.option, fPrefs->GetInt(setting.key));
}

// Only what differs from the renderer's defaults is passed.
void RendererLauncher::AddSwitches(PF_ArgumentList& arguments) const
{
    const ZavoRenderOptions& o = *fOptions;
    const struct {
        bool given;
        const char* option;
        const char* value;
    } kSwitches[] = {
        {o.halfSize, "-halfsize", "yes"},
        {o.halfFps, "-halffps", "yes"},
        {!o.antialiasing, "-aa", "no"},
        {!o.shapeEffects, "-shapefx", "no"},
        {!o.layerEffects, "-layerfx", "no"},
        {o.reducedParticles, "-fewparticles", "yes"},
        {!o.renderMutedChannels, "-rendermutedchannels", "no"},
        {!o.extraImageQuality, "-extrasmooth", "no"},
        {o.useNTSCColors, "-ntscsafe", "yes"},
        {o.dontPremultiply, "-premultiply", "no"},
        {o.variableWidths, "-variablewidths", "yes"},
        {!o.enableMultithreading, "-multithreaded", "no"},
    };
    for (const auto& entry : kSwitches)
        if (entry.given)
            AddPair(arguments, entry.option, entry.value);
}

void RendererLauncher::AddLayerComp(PF_ArgumentList& arguments) const
{
    const int index = fOptions->exportLayerCompIndex;
    if (!fDoc || index < 0 || index >= fDoc->CountLayerComps())
        return;
    const LayerComp* comp = fDoc->GetLayerComp(index);
    if (!comp)
        return;
    AddPair(arguments, "-layercomp", comp->Name().Buffer());
    // The renderer takes the first comp of a name: a later one of the same
    // name is told by its place.
    for (int earlier = 0; earlier < index; ++earlier) {
        if (const LayerComp* other = fDoc->GetLayerComp(earlier); other && other->Name() == comp->Name()) {
            AddNumber(arguments, "-layercompindex", index);
            return;
        }
    }
}

PF_Path RendererLauncher::ReserveCopyPath() const
{
    const PF_Path folder = RenderFolder();
    if (folder.IsEmpty() || !fDoc)
        return PF_Path();
    PF_Path path = folder;
    path.Append(CopyName(*fDoc).Buffer());
    // A free name can be taken before it is created: O_EXCL settles the race.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const PF_Path candidate = path.RenameOnConflict(ConflictSuffix());
        if (candidate.IsEmpty())
            return PF_Path();
        const int fd = open(candidate.Buffer(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            close(fd);
            return candidate;
        }
        if (errno != EEXIST)
            return PF_Path();
    }
    return PF_Path();
}

// The user's document keeps counting as unsaved: saving the copy clears its
// modified mark, so a marked document is marked again.
bool RendererLauncher::SaveCopy(const PF_Path& path) const
{
    // The copy is written on a worker, as a save is, so that a large document
    // does not hold the window for the length of its save.
    const bool wasModified = fDoc->fDirty;
    const bool saved =
        ZavoDocController::sharedController()->saveCopy(fDoc, nullptr, path.Buffer(), kCompressedDocument, "Rendersave");
    if (wasModified)
        fDoc->SetDirty();
    return saved;
}

void RendererLauncher::Launch()
{
    if (!fDoc || !fOptions)
        return;
    const PF_Path copy = ReserveCopyPath();
    if (copy.IsEmpty()) {
        syslog(LOG_ERR, "Could not make the render copy of %s", fDoc->Path().Buffer());
        return;
    }
    // A copy that failed to save still goes to the renderer, which alerts the
    // user that the document it was given does not exist; this instance
    // would stay silent.
    if (!SaveCopy(copy)) {
        syslog(LOG_ERR, "Could not save the render copy %s", copy.Buffer());
        unlink(copy.Buffer());
    }
    PF_ArgumentList arguments = Arguments(copy.Buffer());
    if (sLaunch)
        sLaunch(GetZavoExporterPath().Buffer(), arguments);
}
