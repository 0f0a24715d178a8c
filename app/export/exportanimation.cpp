#include "exportanimation.h"
#include "exportapp.h"

#include "animwnd.h"
#include "exportsettingsdlog.h"
#include "modalprogressrun.h"
#include "pf_app.h"
#include "pf_datetime.h"
#include "pf_screen.h"
#include "zavodoc.h"
#include "zavoexport.h"
#include "zavoexportsettingsdatabase.h"
#include "zavoglobals.h"
#include "zavorenderdocument.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

namespace {

// The frame range the document was last exported with: its own settings from
// this session, else the database's record of its file. False when it has
// none that makes sense.
bool LastExportedRange(ZavoDoc* doc, const ZavoExportSettingsDatabase& database, int& start, int& end)
{
    const ZavoExportSettings* last = doc->fExportSettings.fLoaded ? &doc->fExportSettings : nullptr;
    if (!last && !doc->Path().IsEmpty())
        last = database.SettingsFor(doc->Path().Buffer());
    if (!last || last->fRenderOptions.startFrame < 0 || last->fRenderOptions.endFrame < last->fRenderOptions.startFrame)
        return false;
    start = last->fRenderOptions.startFrame;
    end = last->fRenderOptions.endFrame;
    return true;
}

// The database's defaults over the document's frame range, or the range it
// was last exported with, in the format chosen last.
std::unique_ptr<ZavoRenderOptions> OptionsFor(ZavoDoc* doc, const ZavoExportSettingsDatabase& database)
{
    auto options = std::make_unique<ZavoRenderOptions>(database.fDefaultOptions);
    if (options->outputFormat.fType == EXPORT_FORMAT_NONE) {
        const char* preferred = ZavoGlobals::PreferredExportFormat.IsEmpty()
                                    ? "Preset|MP4 (MPEG4-AAC)"
                                    : ZavoGlobals::PreferredExportFormat.Buffer();
        options->outputFormat = ZavoExportFormat::FromString(preferred);
    }
    ZavoRenderDocument& documents = ZavoRenderDocument::Get();
    if (!LastExportedRange(doc, database, options->startFrame, options->endFrame)) {
        options->startFrame = documents.StartFrame(doc);
        const int end = documents.EndFrame(doc);
        options->endFrame = end < 1 ? documents.AnimDuration(doc) : end;
    }
    options->savePath = PF_Path();
    return options;
}

// The confirmed settings become the document's, for the export with previous
// settings, and the database's one record for the document's file.
void Remember(ZavoDoc* doc, const ZavoRenderOptions& options, ZavoExportSettingsDatabase& database)
{
    ZavoExportSettings settings;
    settings.fExportTime = PF_DateTime::asString();
    settings.fRenderOptions = options;
    settings.fLoaded = true;
    doc->fExportSettings = settings;
    if (!doc->Path().IsEmpty())
        database.SetSettings(doc->Path().Buffer(), std::make_unique<ZavoExportSettings>(settings));
}

// The export writes beside an existing output. A range can reach a million
// frame files to look at, and a share answers slowly: the look runs on a
// worker behind a progress, whose Cancel ends it and starts no export (false).
bool MoveBesideExistingOutput(PF_Wnd* owner, ZavoRenderOptions* options)
{
    std::atomic<bool> cancel{false};
    ModalProgressRun::RunBehindDialog(
        owner, ExportText("/Windows/Main/Exporting=Exporting"), options->savePath.Buffer(),
        [options, &cancel] {
            if (ZavoExport::ExportPathExists(*options, &cancel))
                options->savePath = ZavoExport::RenameExportPath(*options);
            return 0;
        },
        &cancel);
    return !cancel;
}

}  // namespace

std::unique_ptr<ZavoRenderOptions> ExportAnimation::Confirm(PF_Wnd* owner, ZavoDoc* doc)
{
    if (!doc)
        return nullptr;
    ZavoExportSettingsDatabase database(PF_App::gApp ? PF_App::gApp->ExporterSettingsPath().Buffer() : nullptr);
    database.Load();
    std::unique_ptr<ZavoRenderOptions> options = OptionsFor(doc, database);
    auto* dialog = new ExportSettingsDlog(owner, {doc}, options.get(), &database, false,
                                          ExportText("/Dialogs/ExportAnimation/Title=Export Animation"));
    const int code = dialog->DoModal();  // deletes the dialog
    if (code != PF_Dialog::kOK) {
        (void)database.Save();
        return nullptr;
    }
    Remember(doc, *options, database);
    (void)database.Save();
    if (!options->overwriteExistingFiles && !MoveBesideExistingOutput(owner, options.get()))
        return nullptr;
    return options;
}

AnimWnd* ExportAnimation::Run(PF_Wnd* owner, ZavoDoc* doc)
{
    std::unique_ptr<ZavoRenderOptions> options = Confirm(owner, doc);
    if (!options)
        return nullptr;
    PFScreenInfo screen;
    const PF_Rect area = PF_Screen::ScreenInfoAtIndex(0, &screen) ? screen.visibleFrame : PF_Rect(0, 0, 1440, 900);
    ZavoRenderDocument& documents = ZavoRenderDocument::Get();
    const PF_Rect rect = WindowRect(documents.FrameWidth(doc), documents.FrameHeight(doc), area);
    return new AnimWnd(rect, doc, options.release(), owner, true, false);
}

PF_Rect ExportAnimation::WindowRect(int width, int height, const PF_Rect& area)
{
    // Screen areas end one past their last pixel.
    const int areaWidth = area.right - area.left, areaHeight = area.bottom - area.top;
    PF_Rect rect(0, 0, std::min(width + 32, areaWidth - 96), std::min(height + 32, areaHeight - 96));
    const int dx = areaWidth / 2 - (rect.right - rect.left + 1) / 2;
    const int dy = areaHeight / 2 - (rect.bottom - rect.top + 1) / 2;
    return PF_Rect(rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy);
}
