#pragma once
#include "aboutwnd.h"
#include "pf_baseimage.h"
#include "pf_layer.h"
#include "pf_rgbcolor.h"
#include "pf_string.h"

#include <vector>

class PF_Font;

// The splash picture, and in the About mode the version line and the credits,
// which scroll up one pixel a tick and fade in at the bottom and out at the top.
// A click, a click outside, a key or (with a positive close-after time) the
// time ends the modal run with -1007.
class AboutLayer : public PF_Layer {
public:
    // One line of the credits file: leading "." marks the bold font.
    struct CreditLine {
        PF_String fText;
        bool fBold = false;
    };

    // `picture` is not owned; `seconds` of 0 or less keep the box until dismissed.
    AboutLayer(const PF_image* picture, int seconds);
    ~AboutLayer() override;

    void HandleMessage(PF_Message* message) override;
    void AttachedToWindow() override;
    void OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void OnMouseDownOutside(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void OnKeyDown(int key, unsigned int modifiers, int plainKey) override;
    void InitBackground() override;

    // Reads the credits text: one line each, trimmed; a missing file gives none.
    static std::vector<CreditLine> ReadCredits(const char* path);
    // Draws the visible credit lines into the credits image and onto the layer.
    void UpdateCredits();
    // One tick of the timer: draw, scroll, and close when the time is up.
    void Tick();

    std::vector<CreditLine> fCredits;
    int fScrollOffset = 0;  // pixels
    PF_Rect fCreditsArea;   // layer coordinates
    PF_BaseImage fCreditsImage;

private:
    bool AboutMode() const { return fCloseAfter <= 0; }
    int LineHeight() const;
    void Dismiss();

    const PF_image* fPicture;
    int fCloseAfter;
    unsigned int fTimer = 0;
    double fStarted = 0;  // framework clock seconds
    rgb_color fTextColor{220, 220, 220, 255};
    rgb_color fShadowColor{0, 0, 0, 255};
};

// Shows the splash picture modally, centred on the owner's screen: with the
// version and the credits until dismissed (seconds 0), or bare for `seconds`.
// The end code, -1007.
int AboutBox(PF_Wnd* owner, int seconds);
