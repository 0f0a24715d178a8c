#include "exportanimation.h"

#include "animwnd.h"
#include "exportsettingsdlog.h"
#include "pf_app.h"
#include "pf_basewidget.h"
#include "zavodoc.h"
#include "zavoexportsettingsdatabase.h"
#include "zavoglobals.h"
#include "zavorenderdocument.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

const char* Text(const char* request)
{
    return PF_App::gApp ? PF_App::gApp->AppString(request) : strchr(request, '=') + 1;
}

// The database's defaults over the document's frame range, in the format
// chosen last.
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
    options->startFrame = documents.StartFrame(doc);
    const int end = documents.EndFrame(doc);
    options->endFrame = end < 1 ? documents.AnimDuration(doc) : end;
    options->savePath = PF_Path();
    return options;
}

// Room for the frame, at most 640 x 360, and one row of bars.
PF_Rect WindowRectFor(ZavoDoc* doc)
{
    ZavoRenderDocument& documents = ZavoRenderDocument::Get();
    const int w = std::clamp(documents.FrameWidth(doc), 200, 640);
    const int h = std::clamp(documents.FrameHeight(doc), 100, 360);
    return PF_Rect(0, 0, w - 1, h + PF_BaseWidget::StandardHeight());
}

}  // namespace

AnimWnd* ExportAnimation::Run(PF_Wnd* owner, ZavoDoc* doc)
{
    if (!doc)
        return nullptr;
    ZavoExportSettingsDatabase database(PF_App::gApp ? PF_App::gApp->ExporterSettingsPath().Buffer() : nullptr);
    database.Load();
    std::unique_ptr<ZavoRenderOptions> options = OptionsFor(doc, database);
    auto* dialog = new ExportSettingsDlog(owner, {doc}, options.get(), &database, false,
                                          Text("/Dialogs/ExportAnimation/Title=Export Animation"));
    const int code = dialog->DoModal();  // deletes the dialog
    (void)database.Save();
    if (code != PF_Dialog::kOK)
        return nullptr;
    return new AnimWnd(WindowRectFor(doc), doc, options.release(), owner, true, false);
}
