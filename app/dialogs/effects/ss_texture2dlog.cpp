/*
 * Adds the through transparency setting to the shared texture file dialog and supplies its texts
 * and file patterns. Path and fill mode are left to the base class; the overrides here call it
 * first and then handle the extra flag, both when copying settings and when exchanging data with
 * the controls.
 */
#include "ss_texture2dlog.h"
#include "dialogtext.h"

#include "pf_checkbox.h"
#include "pf_layoutview.h"

namespace {

// The extra patterns must begin with a semicolon: they are appended to the image formats' list,
// and their first character is skipped when that list is empty.
const SS_TextureFileDlog::Setup kTexture2 = {
    "/Dialogs/Styles/Texture2/Title=Texture",
    "/Dialogs/Styles/Texture2/SelectImage=Select Texture...",
    "/Dialogs/Styles/Texture2/FillMode=Fill mode:",
    "/Dialogs/Styles/Texture2/Tile=Tile",
    "/Dialogs/Styles/Texture2/DontRepeat=Don't Repeat",
    ";*.tif;*.tiff;*.exr;*.psd;*.mov;*.qt;*.avi;*.mp4;*.m4v;*.mpg;*.mpeg;*.wmv;*.asf;*.gif",
};

}  // namespace

SS_Texture2Dlog::SS_Texture2Dlog(PF_Wnd* owner, ZavoDoc* doc, rgb_color color, rgb_color backColor, float lineWidth)
    : SS_TextureFileDlog(kTexture2, owner, doc, color, backColor, lineWidth, &fEditStyle)
{
}

void SS_Texture2Dlog::Edit(M_ShapeStyle* effect, rgb_color color, rgb_color backColor, float lineWidth,
                           PF_Wnd* owner, ZavoDoc* doc)
{
    Run(new SS_Texture2Dlog(owner, doc, color, backColor, lineWidth), effect, doc);
}

void SS_Texture2Dlog::CopySettings(const SS_TextureFile& from, SS_TextureFile& to)
{
    SS_TextureFileDlog::CopySettings(from, to);
    // Both references must be SS_Texture2 objects, as the casts are not checked. The base class
    // passes the effect and fEditStyle, in either order.
    static_cast<SS_Texture2&>(to).fThroughAlpha = static_cast<const SS_Texture2&>(from).fThroughAlpha;
}

void SS_Texture2Dlog::AddControls(PF_LayoutView* layout)
{
    OpenColumn(layout);
    AddFileControls(layout);
    fThroughAlphaCheck = new PF_CheckBox(
        DialogText("/Dialogs/Styles/Texture2/ThroughTransparency=Through transparency"), kControlChanged,
        FOLLOW_LEFT | FOLLOW_TOP);
    layout->AddChild(fThroughAlphaCheck);
    layout->Pop();
}

void SS_Texture2Dlog::UpdateData(bool fromControls)
{
    SS_TextureFileDlog::UpdateData(fromControls);
    if (fromControls)
        fEditStyle.fThroughAlpha = fThroughAlphaCheck->Value();
    else
        fThroughAlphaCheck->SetValue(fEditStyle.fThroughAlpha, true, false);
}
