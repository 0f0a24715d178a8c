/*
 * Sets up the shared texture file dialog for a picture that is tiled or stretched. Beyond its
 * texts and patterns it differs in CopySettings, which also gives the working copy its own access
 * object for the file.
 */
#include "ss_texturedlog.h"

#include "pf_layoutview.h"
#include "pf_secureaccess.h"

#include <memory>

namespace {

const SS_TextureFileDlog::Setup kTexture = {
    "/Dialogs/Styles/Texture/Title=Texture",
    "/Dialogs/Styles/Texture/SelectImage=Select Texture...",
    "/Dialogs/Styles/Texture/FillMode=Fill mode:",
    "/Dialogs/Styles/Texture/Tile=Tile",
    "/Dialogs/Styles/Texture/Stretch=Stretch",
    ";*.tif;*.tiff;*.exr;*.psd",
};

}  // namespace

SS_TextureDlog::SS_TextureDlog(PF_Wnd* owner, ZavoDoc* doc, rgb_color color, rgb_color backColor, float lineWidth)
    : SS_TextureFileDlog(kTexture, owner, doc, color, backColor, lineWidth, &fEditStyle)
{
}

void SS_TextureDlog::Edit(M_ShapeStyle* effect, rgb_color color, rgb_color backColor, float lineWidth,
                          PF_Wnd* owner, ZavoDoc* doc)
{
    Run(new SS_TextureDlog(owner, doc, color, backColor, lineWidth), effect, doc);
}

void SS_TextureDlog::AddControls(PF_LayoutView* layout)
{
    OpenColumn(layout);
    AddFileControls(layout);
    layout->Pop();
}

void SS_TextureDlog::CopySettings(const SS_TextureFile& from, SS_TextureFile& to)
{
    SS_TextureFileDlog::CopySettings(from, to);
    // The address test tells the direction: the access is duplicated when the settings go into the
    // working copy, not when they go back to the effect. Each side owns a separate object.
    if (&to == &fEditStyle && from.fTextureAccess)
        to.fTextureAccess = std::make_unique<PF_SecureAccess>(*from.fTextureAccess);
}
