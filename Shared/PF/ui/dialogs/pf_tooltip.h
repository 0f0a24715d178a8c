#pragma once
#include "pf_layer.h"
#include "pf_string.h"

class PF_Font;

// The small delayed help box beside the pointer. Each pointer move over a view
// with a tip text calls Go; the tip comes up in a borderless window of its own
// once the pointer has rested for the show delay, goes down after the hide
// delay, when the pointer leaves it, or on a click or key, and then stays away
// until the pointer moves more than 8 pixels or a second has passed. At most
// one tip is up in the whole program. Main thread only.
class PF_ToolTip : public PF_Layer {
public:
    static constexpr int kShowCode = -1004;  // show delay; after a removal, the end of the suppression
    static constexpr int kHideCode = -1005;

    PF_ToolTip();
    PF_ToolTip(const PF_ToolTip& other);  // the settings and texts; no window, no timers
    ~PF_ToolTip() override;  // takes the tip down without starting a timer

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    void HandleMessage(PF_Message* message) override;
    bool IsClonable() const override { return true; }
    PF_ToolTip* Clone() const override;  // caller owns
    void OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void OnMouseMove(PF_Point where, unsigned int modifiers, PF_Message* details) override;
    void OnMouseUp(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void OnKeyDown(int key, unsigned int modifiers, int plainKey) override;
    void InitBackground() override;
    bool IsModal() override { return false; }
    bool HasOwner() override { return true; }
    unsigned int PopupWindowKind() const override;

    // Asks for `text` to be shown for a pointer at `where` (window coordinates);
    // a wrap width of -1 means no wrapping.
    void Go(PF_Wnd* window, PF_Point where, const char* text, int wrapWidth);
    void RemoveMe();
    // The tip's view leaves the window the tip stands over (or the window
    // goes): the tip comes down and its timers there go, so that it never
    // reaches that window again nor kills a timer of the next one.
    void LeaveWindow();
    // A key pressed in any window takes the tip on screen down: the tip's own
    // window never has the keyboard.
    static void RemoveCurrent();

    bool IsShowing() const { return fShowing; }
    bool IsSuppressed() const { return fSuppressed; }
    bool IsTwoLines() const { return fTwoLines; }
    bool IsWrapped() const { return fWrapped; }
    const PF_String& Text() const { return fText; }
    const PF_String& FirstLine() const { return fFirstLine; }
    const PF_String& SecondLine() const { return fSecondLine; }

    float fShowDelay = 0.75f;  // seconds from the last Go to the appearance
    float fHideDelay = 3.0f;   // seconds the tip stays up

    static PF_ToolTip* gCurrentToolTip;  // the tip on screen, or null

private:
    struct Layout {
        int width = 0;
        int height = 0;
    };
    Layout LayOut(const char* text);
    PF_Point Place(PF_Point where, Layout size) const;
    void HandleShowTimer();
    void HandleHideTimer();
    void RebuildInPlace(PF_Point where, const char* text, Layout size);
    void StartTimer(unsigned int& id, float seconds, int what);
    void KillTimer(unsigned int& id);
    PF_Point ToScreen(PF_Wnd* window, PF_Point where) const;
    // The window under the tip's own window, that clicks pass through to.
    PF_Wnd* WindowBelow() const;

    PF_Point fPointer;  // at the last Go, screen coordinates
    PF_String fText;
    PF_Wnd* fWnd = nullptr;  // not owned
    PF_Font* fFont;          // not owned
    unsigned int fShowTimer = 0;
    unsigned int fHideTimer = 0;
    bool fShowing = false;
    bool fTwoLines = false;
    PF_String fFirstLine;
    PF_String fSecondLine;
    bool fSuppressed = false;
    bool fWrapped = false;
    int fWrapWidth = -1;
};
