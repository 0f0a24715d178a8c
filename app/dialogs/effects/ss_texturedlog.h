#pragma once
#include "ss_texture.h"
#include "ss_texturefiledlog.h"

// The older texture's settings: the picture file, tiled or stretched over the shape.
class SS_TextureDlog final : public SS_TextureFileDlog {
public:
    static constexpr int kStretch = kOnce;

    SS_TextureDlog(PF_Wnd* owner, ZavoDoc* doc, rgb_color color, rgb_color backColor, float lineWidth);

    static void Edit(M_ShapeStyle* effect, rgb_color color, rgb_color backColor, float lineWidth, PF_Wnd* owner,
                     ZavoDoc* doc);

    void AddControls(PF_LayoutView* layout) override;

    SS_Texture fEditStyle;

protected:
    // The older texture also hands the working copy a copy of its access to the file.
    void CopySettings(const SS_TextureFile& from, SS_TextureFile& to) override;
};
