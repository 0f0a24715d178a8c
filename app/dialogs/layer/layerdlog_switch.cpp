// LayerDlog: the Switch tab; switch data files and lip sync, by the external
// mouth-shape tool or by the loudness of the sound.
#include "layerdlog.h"

#include "apptext.h"
#include "audiolayer.h"
#include "pf_app.h"
#include "pf_box.h"
#include "pf_checkbox.h"
#include "pf_divider.h"
#include "pf_layoutview.h"
#include "pf_menu.h"
#include "pf_message.h"
#include "pf_popupmenu.h"
#include "pf_progressdialog.h"
#include "pf_regularfile.h"
#include "pf_smartalert.h"
#include "pf_statictext.h"
#include "pf_tempfile.h"
#include "pf_audioextractor.h"
#include "switchlayer.h"
#include "zavodoc.h"
#include "saturatedframe.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr unsigned int kFollow = FOLLOW_LEFT | FOLLOW_TOP;
constexpr int kMaxSources = 100;
constexpr const char* kLoudnessShapes[] = {"rest", "etc", "E", "L", "AI"};

SwitchLayer* AsSwitch(ZavoLayer* layer)
{
    return layer && layer->LayerType() == LT_SWITCH ? static_cast<SwitchLayer*>(layer) : nullptr;
}

// The start of each window of one frame's length over the sound, summed in
// single precision as the keys were always placed. At rates far above the
// sound's own the sum of a long sound drifts from the frames and then stands
// still, once a frame is near the sum's precision: from the first step off by
// more than a quarter frame, the windows are summed in double precision.
std::vector<float> WindowStarts(float duration, float step)
{
    std::vector<float> starts;
    float t = 0;
    for (; t < duration && std::fabs((t + step) - t - step) <= step / 4; t += step)
        starts.push_back(t);
    for (double exact = t; exact < duration; exact += step)
        starts.push_back(static_cast<float>(exact));
    return starts;
}

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// The next line of `file` without its line feed; false at its end.
bool ReadLine(FILE* file, std::string& line)
{
    line.clear();
    int c = EOF;
    while ((c = std::fgetc(file)) != EOF && c != '\n')
        line.push_back(static_cast<char>(c));
    return c != EOF || !line.empty();
}

// A data file the switch layer can read: its magic first line and at least
// one line that starts with a frame number and names a child.
bool HasKeyedLines(FILE* file)
{
    std::string line;
    if (!ReadLine(file, line) || line.rfind("ZavoSwitch1", 0) != 0)
        return false;
    while (ReadLine(file, line)) {
        char* end = nullptr;
        (void)std::strtol(line.c_str(), &end, 10);
        if (end != line.c_str() && *end != '\0' && std::strspn(end, " \t\r") < std::strlen(end))
            return true;
    }
    return false;
}

// A file nobody else can have put there first: created here, never through a link.
bool CreateExclusively(const PF_Path& path)
{
    const int fd = ::open(path.Buffer(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// A private folder (mode 0700) for one run's files; removed with them.
class PrivateFolder {
public:
    PrivateFolder()
    {
        std::string pattern = std::string(PF_TempFolder().Buffer()) + "/zavo-lipsync-XXXXXX";
        if (::mkdtemp(pattern.data()))
            fPath = pattern;
    }
    ~PrivateFolder()
    {
        for (const std::string& file : fFiles)
            ::unlink(file.c_str());
        if (!fPath.empty())
            ::rmdir(fPath.c_str());
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    bool IsValid() const { return !fPath.empty(); }
    PF_Path File(const char* name)
    {
        fFiles.push_back(fPath + "/" + name);
        return PF_Path(fFiles.back().c_str());
    }

private:
    std::string fPath;
    std::vector<std::string> fFiles;
};

}  // namespace

void LayerDlog::BuildSwitchTab()
{
    PF_LayoutView* page = NewPage(kSwitchTab);
    auto& c = fSwitch;
    c.page = page;
    auto* column = new PF_LayoutView(1, 4, PF_Point(8, 8), kFollow);
    column->AddChild(new PF_StaticText(
        AppText("/Dialogs/LayerSettings/SwitchTab/SelectLipSyncSource=Select audio sync source:"), TEXT_LEFT, kFollow));
    c.source = new PF_PopupMenu(160, true, kFollow, nullptr);
    c.source->SetMenu(LipSyncMenu());
    column->AddChild(c.source);
    Remember("/Dialogs/LayerSettings/SwitchTab/SelectLipSyncSource=Select audio sync source:", c.source);
    c.interpolate =
        AddCheckBox(column, "/Dialogs/LayerSettings/SwitchTab/InterpolateSubLayers=Interpolate sub-layers");
    column->AddChildWithOptions(new PF_Divider(false, kFollow), ALIGN_FILL, 0);
    c.frameByFrame =
        AddCheckBox(column, "/Dialogs/LayerSettings/SwitchTab/FrameByFrameDrawing=Frame-by-frame drawing");
    auto* box = new PF_Box(AppText("/Dialogs/LayerSettings/SwitchTab/SwitchSettings=Switch Settings"), kFollow);
    box->AddChild(column);
    page->AddChild(box);
    AddCopyAllBox(page);
}

PF_Menu* LayerDlog::LipSyncMenu()
{
    auto* menu = new PF_Menu("Lip-Sync");
    menu->AddItem(AppText("/Menus/LayerBlendMode/None=None"), 0, kNoSwitchData, 0, nullptr);
    menu->AddItem("", 0, 0, 0, nullptr);
    std::vector<ZavoLayer*> sources;
    fDoc->GatherAudioLayers(sources, nullptr);
    fLipSyncSources.clear();
    for (size_t i = 0; i < sources.size() && i <= kMaxSources; ++i) {
        menu->AddItem(PF_MenuTextForName(sources[i]->Name()).Buffer(), 0, kFirstAudioSource + static_cast<int>(i), 0, nullptr);
        fLipSyncSources.push_back({sources[i], sources[i]->UUID()});
    }
    if (!sources.empty())
        menu->AddItem("", 0, 0, 0, nullptr);
    menu->AddItem(AppText("/Menus/LayerBlendMode/SwitchDataFile=Switch Data File..."), 0, kSwitchDataFile, 0,
                  nullptr);
    menu->SetChecked(kNoSwitchData, true);
    return menu;
}

void LayerDlog::CheckLipSyncItem(int id)
{
    PF_Menu* menu = fSwitch.source->Menu();
    menu->UncheckAll();
    menu->SetChecked(id, true);
    fSwitch.source->Refresh();
}

void LayerDlog::ChooseSwitchData(PF_Message* message)
{
    if (!fSwitch.page || !AsSwitch(ReferenceLayer()))
        return;
    if (message->fWhat == kNoSwitchData) {
        fPendingSwitchDataPath = PF_Path();
        return;
    }
    if (!message->HasKey("path")) {
        CheckLipSyncItem(kNoSwitchData);
        PF_App::OpenFileDialog(DialogWindow(), AppText("/Dialogs/LayerSettings/SelectSwitchData=Select Data"), this,
                               kSwitchDataFile, "*.dat;*.txt", nullptr, nullptr, false);
        return;
    }
    fPendingSwitchDataPath = PF_Path(message->GetString("path").Buffer());
    CheckLipSyncItem(kSwitchDataFile);
}

void LayerDlog::Update_SwitchTab(bool save, ZavoLayer* layer, ZavoLayer* other)
{
    auto& c = fSwitch;
    SwitchLayer* switcher = AsSwitch(layer);
    if (!c.page || !switcher)
        return;
    if (!save) {
        c.interpolate->SetValue(switcher->fInterpMode, false, false);
        c.frameByFrame->SetValue(switcher->fFrameByFrame, false, false);
        fPendingSwitchDataPath = PF_Path();
        // Sounds may have come, gone or been renamed since the menu was made.
        c.source->SetMenu(LipSyncMenu());
        c.source->Refresh();
        return;
    }
    SwitchLayer* reference = AsSwitch(other);
    if (!reference)
        return;
    const bool copyAll = CopyAll(fCopyAll[kSwitchTab]);
    const int frame = switcher->EvaluatedDocFrame();
    const int checked = c.source->Menu()->FirstCheckedMsg();
    if (checked == kSwitchDataFile && !fPendingSwitchDataPath.IsEmpty() &&
        (copyAll || fPendingSwitchDataPath != reference->fSourceFile))
        switcher->SetSourceFile(fPendingSwitchDataPath.Buffer(), 0);
    if (checked >= kFirstAudioSource && checked <= kFirstAudioSource + kMaxSources) {
        // The sound the item names, wherever the sounds stand now; none when it is gone.
        const size_t index = static_cast<size_t>(checked - kFirstAudioSource);
        std::vector<ZavoLayer*> sources;
        fDoc->GatherAudioLayers(sources, nullptr);
        ZavoLayer* named = index < fLipSyncSources.size() ? Resolve(fLipSyncSources[index]) : nullptr;
        if (named && std::find(sources.begin(), sources.end(), named) != sources.end())
            LipSync(switcher, static_cast<AudioLayer*>(named));
        if (!StillHeld(switcher) || !StillHeld(reference))
            return;  // dismissed, or the layer deleted, while the tool worked
    }
    if (copyAll || c.interpolate->Value() != reference->fInterpMode)
        switcher->fInterpMode = c.interpolate->Value();
    if (copyAll || c.frameByFrame->Value() != reference->fFrameByFrame)
        switcher->fFrameByFrame = c.frameByFrame->Value();
    switcher->SetCurFrame(frame, false, kMuteHonoured);
}

// Keys the switch channel from the sound: the mouth-shape tool when the
// layer has every mouth shape and the tool answers, else the loudness. The
// old keys go only once the new ones can be made.
void LayerDlog::LipSync(SwitchLayer* layer, AudioLayer* source)
{
    const PF_AudioExtractor* sound = source->Extractor();
    if (!sound || !sound->fSamples || sound->fSampleRate <= 0) {
        PF_SmartAlert::QuickAlert(DialogWindow(),
                                  AppText("/Dialogs/LayerSettings/SwitchSettings/AudioFileMissingOrDamaged=The "
                                          "selected audio file is missing or damaged"),
                                  1, source->AudioFile().Buffer(), AppText("/Strings/OK=OK"), nullptr);
        return;
    }
    const bool visemes = layer->ContainsVisemes();
    if (!visemes && layer->CountLayers() < 2) {
        PF_SmartAlert::QuickAlert(
            DialogWindow(),
            AppText("/Dialogs/LayerSettings/SwitchSettings/CantLipSync1=This switch layer can't be lip synced."), 1,
            AppText("/Dialogs/LayerSettings/SwitchSettings/CantLipSync2=It doesn't appear to contain mouth shapes."),
            AppText("/Strings/OK=OK"), nullptr);
        return;
    }
    const int offset = Saturated(static_cast<long long>(layer->TotalTimingOffset()) - source->TotalTimingOffset());
    // One window a frame at any rate a document may have, below one a second too.
    const float step = 1.0f / fDoc->Fps();
    const float duration = static_cast<float>(sound->fFrames) / static_cast<float>(sound->fSampleRate);
    const std::vector<float> starts = WindowStarts(duration, step);
    const ToolOutcome tool = visemes ? LipSyncWithTool(layer, source, offset, starts.size()) : ToolOutcome::kUnusable;
    if (tool != ToolOutcome::kUnusable)
        return;  // keyed by the tool, or stopped by the user or a layer gone: the layer keeps its keys then
    // The sound may have gone with its layer while the tool worked.
    if (!StillHeld(layer) || !StillHeld(source) || source->Extractor() != sound)
        return;
    ClearLipSyncKeys(layer, offset, starts.size());
    LipSyncByLoudness(layer, *sound, source->TotalTimingOffset(), starts, step);
}

void LayerDlog::ClearLipSyncKeys(SwitchLayer* layer, int offset, size_t windows)
{
    for (size_t k = 0; k < windows; ++k)
        layer->SwitchValues()->DeleteKey(Saturated(static_cast<long long>(offset) + 1 + static_cast<long long>(k)));
}

// The tool reads a WAV copy of the sound and writes a data file; only a
// clean exit with at least one keyed line counts.
LayerDlog::ToolOutcome LayerDlog::LipSyncWithTool(SwitchLayer* layer, AudioLayer* source, int offset,
                                                  size_t windows)
{
    const PF_AudioExtractor* sound = source->Extractor();
    PF_Path tool = PF_App::ResourcesDir();
    tool.Append("Rhubarb").Append("rhubarb");
    if (!tool.FileExists() || !sRunLipSyncTool)
        return ToolOutcome::kUnusable;
    PrivateFolder folder;
    if (!folder.IsValid())
        return ToolOutcome::kUnusable;
    const PF_Path wav = folder.File("rhubarb_temp.wav");
    const PF_Path dat = folder.File("rhubarb_temp.dat");
    if (!CreateExclusively(wav) || !sound->ExportWAVFile(wav.Buffer(), true))
        return ToolOutcome::kUnusable;
    const int rate = Nearest(fDoc->Fps());
    const std::vector<PF_String> arguments = {tool,
                                              "-f",
                                              "dat",
                                              "--datFrameRate",
                                              std::to_string(rate).c_str(),
                                              "--datUsePrestonBlair",
                                              "--quiet",
                                              "-o",
                                              dat,
                                              wav};
    bool cancelled = false;
    const int status = RunToolWithProgress(arguments, &cancelled);
    // Panels work meanwhile: a sound deleted or replaced is keyed from no more.
    if (cancelled || !StillHeld(layer) || !StillHeld(source) || source->Extractor() != sound)
        return ToolOutcome::kCancelled;
    if (status != 0)
        return ToolOutcome::kUnusable;
    // The file checked is the file keyed from; a FIFO there would hold the dialog for ever.
    const File data(PF_RegularFile::OpenForReading(dat.Buffer()));
    if (!data || !HasKeyedLines(data.get()))
        return ToolOutcome::kUnusable;
    ClearLipSyncKeys(layer, offset, windows);
    layer->SetSourceFile(dat.Buffer(), data.get(), offset);
    return ToolOutcome::kKeyed;
}

// The tool may take a minute and more: a progress with Cancel shows over the
// dialog, and the events go on meanwhile.
int LayerDlog::RunToolWithProgress(const std::vector<PF_String>& arguments, bool* cancelled)
{
    auto* progress = new PF_ProgressDialog(
        AppText("/Dialogs/LayerSettings/SwitchSettings/LipSyncProgressTitle=Lip Sync"), DialogWindow());
    *progress->fProgressMessage =
        AppText("/Dialogs/LayerSettings/SwitchSettings/FindingMouthShapes=Finding the mouth shapes of the sound...");
    progress->fCancellable = true;
    progress->StartModal();
    fToolProgress = progress;
    const int status = sRunLipSyncTool(arguments, [progress, cancelled] {
        progress->Pump();
        *cancelled = progress->Cancelled();
        return !*cancelled;
    });
    fToolProgress = nullptr;
    progress->EndModal();  // its window goes, and the progress with it
    // Dismissed meanwhile: the layer may have gone with its document.
    if (!fDoc)
        *cancelled = true;
    return status;
}

// Two passes over the windows: the quietest and loudest levels first, then a
// key wherever the scaled level changes, and the rest shape after the sound.
void LayerDlog::LipSyncByLoudness(SwitchLayer* layer, const PF_AudioExtractor& sound, int sourceOffset,
                                  const std::vector<float>& starts, float step)
{
    std::vector<float> levels;
    float lo = 1.0f, hi = 0.0f;
    for (float t : starts) {
        levels.push_back(sound.GetRMSAmplitude(t, step));
        lo = std::min(lo, levels.back());
        hi = std::max(hi, levels.back());
    }
    const bool visemes = layer->ContainsVisemes();
    const int children = layer->CountLayers();
    const int top = visemes ? 4 : children - 1;
    int last = -1;
    for (size_t k = 0; k < levels.size(); ++k) {
        const float n = hi == lo ? 0.0f : (levels[k] - lo) / (hi - lo);
        const int choice = std::clamp(Nearest(n * static_cast<float>(top)), 0, top);
        if (choice == last)
            continue;
        last = choice;
        const int frame = Saturated(1LL - sourceOffset + static_cast<long long>(k));
        if (visemes)
            layer->SetValue(frame, layer->PickSubVariant(kLoudnessShapes[choice]).Buffer());
        else
            layer->SetValue(frame, layer->Layer(choice)->Name());
    }
    const int after = Saturated(1LL - sourceOffset + static_cast<long long>(levels.size()));
    layer->SetValue(after, visemes ? "rest" : layer->Layer(0)->Name());
}
