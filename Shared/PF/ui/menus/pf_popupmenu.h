#pragma once
#include "pf_basewidget.h"
#include "pf_string.h"

#include <memory>

class PF_Menu;
struct PF_image;

// A button with a label or an image and a down arrow whose press opens its
// menu below it; the chosen command travels up the view tree. As a choice
// control (shows the checked item) it shows the checked item's label and
// choosing an item checks it alone.
class PF_PopupMenu : public PF_BaseWidget {
public:

    PF_PopupMenu(int width, bool showsChecked, unsigned int followFlags, PF_image* arrowImage);
    // An image button: the image (borrowed) beside the arrow area.
    PF_PopupMenu(PF_image* image, bool showsChecked, unsigned int followFlags, PF_image* arrowImage);
    ~PF_PopupMenu() override;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    PF_PopupMenu* Clone() override;

    void SetMenu(PF_Menu* menu);  // takes ownership
    PF_Menu* Menu() const { return fMenu.get(); }
    // Hands the menu back to the caller (who owns it then); the pop-up keeps none.
    [[nodiscard]] PF_Menu* ReleaseMenu();
    // The composite control the button is part of, or null; not owned.
    PF_BaseWidget* OwnerWidget() const { return fOwnerWidget; }
    void SetOwnerWidget(PF_BaseWidget* owner) { fOwnerWidget = owner; }
    void SetTitleFallback(bool on) { fTitleFallback = on; }
    void SetMenuFollowsPress(bool on) { fMenuFollowsPress = on; }
    void SetTruncation(PFTextTruncation mode) { fTruncation = mode; }
    void SetLabelIndent(int indent) { fLabelIndent = indent; }
    PF_Point OpenPoint() const { return fOpenPoint; }  // window coordinates
    // The label drawn now, shortened to the label area when too wide.
    PF_String ShownLabel() const;

    // Called by the menu when it closes.
    void Stop();

    void HandleMessage(PF_Message* message) override;
    void DetachedFromWindow() override;
    void OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void OnMouseMove(PF_Point where, unsigned int modifiers, PF_Message* details) override;
    void OnMouseUp(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void RedrawMe(PF_Graphics* graphics) override;

private:
    PF_String FullLabel() const;
    PF_Rect LabelArea() const;
    void DrawImage(PF_Graphics* graphics, PF_Rect r);
    const PF_image* CheckedIcon() const;
    int LabelRoom() const;
    bool DrawCheckedIcon(PF_Graphics* graphics, PF_Rect* area) const;
    bool IsIconSubItemCommand(int command) const;
    void CheckChoice(int command);
    void Notify(int code);

    bool fPressed = false;
    bool fShowsChecked;
    bool fTitleFallback = false;
    std::unique_ptr<PF_Menu> fMenu;
    PF_BaseWidget* fOwnerWidget = nullptr;  // not owned
    PF_image* fImage = nullptr;       // borrowed
    PF_image* fArrowImage = nullptr;  // borrowed
    bool fMenuFollowsPress = true;
    PFTextTruncation fTruncation = PFTextTruncationEnd;
    PF_Point fOpenPoint;
    int fLabelIndent = 0;
};
