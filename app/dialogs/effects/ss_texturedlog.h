#pragma once
#include "ss_texture.h"
#include "styledlog.h"

class PF_Button;
class PF_RadioButton;

// The older texture's settings: the picture file, tiled or stretched over the shape.
class SS_TextureDlog final : public StyleDlog {
public:
    static constexpr int kSelectTexture = -454;  // the button, and the open panel's reply with "path"
    static constexpr int kTile = -455;
    static constexpr int kStretch = -456;
    static constexpr int kTextureApplied = -101000;  // posted when OK applies the texture

    SS_TextureDlog(PF_Wnd* owner, ZavoDoc* doc, rgb_color color, rgb_color backColor, float lineWidth);

    static void Edit(M_ShapeStyle* effect, rgb_color color, rgb_color backColor, float lineWidth, PF_Wnd* owner,
                     ZavoDoc* doc);

    void AddControls(PF_LayoutView* layout) override;
    void UpdateData(bool fromControls) override;
    bool ValidateData() override { return true; }
    void ApplyStyle() override;
    void HandleMessage(PF_Message* message) override;

    PF_Button* SelectButton() const { return fSelectButton; }
    PF_RadioButton* TileRadio() const { return fTileRadio; }
    PF_RadioButton* OnceRadio() const { return fOnceRadio; }

    SS_Texture fEditStyle;

private:
    void ShowFileName();

    PF_Button* fSelectButton = nullptr;
    PF_RadioButton* fTileRadio = nullptr;
    PF_RadioButton* fOnceRadio = nullptr;
};
