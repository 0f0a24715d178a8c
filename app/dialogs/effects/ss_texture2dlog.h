#pragma once
#include "ss_texture2.h"
#include "ss_texturefiledlog.h"

class PF_CheckBox;

// The image texture's settings: the picture or movie file, tiled or drawn once,
// and whether the picture's transparency cuts the shape.
class SS_Texture2Dlog final : public SS_TextureFileDlog {
public:
    static constexpr int kDontRepeat = kOnce;

    SS_Texture2Dlog(PF_Wnd* owner, ZavoDoc* doc, rgb_color color, rgb_color backColor, float lineWidth);

    static void Edit(M_ShapeStyle* effect, rgb_color color, rgb_color backColor, float lineWidth, PF_Wnd* owner,
                     ZavoDoc* doc);

    void AddControls(PF_LayoutView* layout) override;
    void UpdateData(bool fromControls) override;

    PF_CheckBox* ThroughAlphaBox() const { return fThroughAlphaCheck; }

    SS_Texture2 fEditStyle;

protected:
    void CopySettings(const SS_TextureFile& from, SS_TextureFile& to) override;

private:
    PF_CheckBox* fThroughAlphaCheck = nullptr;
};
