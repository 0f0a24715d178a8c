#pragma once
#include "pf_layer.h"
#include "pf_path.h"
#include "pf_view.h"
#include "pf_wnd.h"

// The welcome window: a borderless picture shown modally over the main
// window, with areas that open the manual and the community pages (these
// only while the maker's site has an address) and one that turns the window off for later starts. Any other click, a
// click outside or a key closes it.
class PF_Graphics;

class WelcomeWnd : public PF_Wnd {
public:
    using PF_Wnd::PF_Wnd;

    void OnPressOnBlockedWindow() override;
    void OnPressOnFloatingPanel() override;

private:
    void PressOutside();
};

// Draws the welcome picture with the version line and acts on clicks.
class WelcomeLayer : public PF_Layer {
public:
    // The name of the factory content set: the welcome picture's folder.
    static constexpr const char* kContentSet = "Rez";

    explicit WelcomeLayer(const PF_image* picture);  // not owned
    ~WelcomeLayer() override;

    void HandleMessage(PF_Message* message) override;
    void OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void OnMouseDownOutside(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void OnKeyDown(int key, unsigned int modifiers, int plainKey) override;
    void InitBackground() override;

private:
    void Close();
    void CoverWebButtons(PF_Graphics* graphics) const;

    const PF_image* fPicture;
};

// Shows the welcome window over `parent` (may be null) until the user closes
// it; the modal result, -1007.
int WelcomeScreen(PF_Wnd* parent);
