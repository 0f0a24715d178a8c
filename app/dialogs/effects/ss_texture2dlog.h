#pragma once
#include "ss_texture2.h"
#include "styledlog.h"

class PF_Button;
class PF_CheckBox;
class PF_RadioButton;

// The image texture's settings: the picture or movie file, tiled or drawn once,
// and whether the picture's transparency cuts the shape.
class SS_Texture2Dlog final : public StyleDlog {
public:
    static constexpr int kSelectTexture = -454;  // the button, and the open panel's reply with "path"
    static constexpr int kTile = -455;
    static constexpr int kDontRepeat = -456;
    static constexpr int kTextureApplied = -101000;  // posted when OK applies the texture

    SS_Texture2Dlog(PF_Wnd* owner, ZavoDoc* doc, rgb_color color, rgb_color backColor, float lineWidth);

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
    PF_CheckBox* ThroughAlphaBox() const { return fThroughAlphaCheck; }

    SS_Texture2 fEditStyle;

private:
    void ShowFileName();

    PF_Button* fSelectButton = nullptr;
    PF_RadioButton* fTileRadio = nullptr;
    PF_RadioButton* fOnceRadio = nullptr;
    PF_CheckBox* fThroughAlphaCheck = nullptr;
};
