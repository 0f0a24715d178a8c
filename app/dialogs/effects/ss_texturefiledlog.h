#pragma once
#include "styledlog.h"

class PF_Button;
class PF_RadioButton;
class SS_TextureFile;

// What the two texture dialogs share: the button that opens the open panel
// (its caption becomes the file's name), the two fill mode radio buttons, and
// OK announcing the applied texture to the content library. The texts and the
// file patterns are each dialog's own.
class SS_TextureFileDlog : public StyleDlog {
public:
    static constexpr int kSelectTexture = -454;  // the button, and the open panel's reply with "path"
    static constexpr int kTile = -455;
    static constexpr int kOnce = -456;  // stretched, or not repeated

    struct Setup {
        const char* title;
        const char* selectLabel;
        const char* fillModeLabel;
        const char* tileLabel;
        const char* onceLabel;
        const char* extraPatterns;  // after the image formats' own
    };

    void UpdateData(bool fromControls) override;
    bool ValidateData() override { return true; }
    void ApplyStyle() override;
    void HandleMessage(PF_Message* message) override;

    PF_Button* SelectButton() const { return fSelectButton; }
    PF_RadioButton* TileRadio() const { return fTileRadio; }
    PF_RadioButton* OnceRadio() const { return fOnceRadio; }

protected:
    SS_TextureFileDlog(const Setup& setup, PF_Wnd* owner, ZavoDoc* doc, rgb_color color, rgb_color backColor,
                       float lineWidth, SS_TextureFile* workingCopy);

    // Copies the effect's file settings into the working copy and runs the dialog.
    static void Run(SS_TextureFileDlog* dialog, M_ShapeStyle* effect, ZavoDoc* doc);
    // The file's settings from one effect into another: the path and the fill
    // mode here, whatever else a texture adds in its dialog.
    virtual void CopySettings(const SS_TextureFile& from, SS_TextureFile& to);
    // The button, the label and the radio buttons, in the open column.
    void AddFileControls(PF_LayoutView* layout);

private:
    void ShowFileName();

    Setup fSetup;
    SS_TextureFile* fFile;  // the working copy
    PF_Button* fSelectButton = nullptr;
    PF_RadioButton* fTileRadio = nullptr;
    PF_RadioButton* fOnceRadio = nullptr;
};
