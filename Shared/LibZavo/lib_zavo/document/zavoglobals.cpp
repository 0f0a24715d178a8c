#include "zavoglobals.h"

#include "pf_path.h"

int ZavoGlobals::DefaultInterp = 1;
int ZavoGlobals::DefaultInterval = 1;
rgb_color ZavoGlobals::FillCol = {255, 255, 255, 255};
rgb_color ZavoGlobals::LineCol = {0, 0, 0, 255};
float ZavoGlobals::LineWidth = 4.0f / 1080.0f;
int ZavoGlobals::CurveInterpretation = 1;
PF_ArrayList ZavoGlobals::BrushList;
bool ZavoGlobals::AutoNaming = false;
bool ZavoGlobals::ActiveSelectionIsKeyframes = false;
M_Shape* ZavoGlobals::NewShapeProperties = nullptr;
M_Shape* ZavoGlobals::NewShapePropertiesWhenNULL = nullptr;
bool ZavoGlobals::UseMasterAnimChannel = false;
bool ZavoGlobals::UseDegreesInTimeline = false;
bool ZavoGlobals::FBXPreviewMode = false;
bool ZavoGlobals::AllowMissingMediaAlerts = true;
ZavoDoc* ZavoGlobals::ReferencedDocument = nullptr;

void ZavoGlobals::LocateMissingMedia(PF_Path& path, const char* documentPath, ZavoDoc*)
{
    if (path.IsEmpty() || path.FileExists() || !documentPath || !*documentPath)
        return;
    PF_Path beside = PF_Path(documentPath).Parent();
    beside.Append(path.Name().Buffer());
    if (beside.FileExists())
        path = beside;
}
