#pragma once
#include "pf_view.h"

#include <memory>

class PF_Menu;

// A bar of the main window: a vertical gradient with a two-line edge toward
// the document area, holding the views the main window puts in it. The top
// bar also offers the "Reset Tool" menu on its second child view.
class CtrlView : public PF_View {
public:
    // `topBar`: the bar sits above the document area, so its edge is at its
    // bottom. `offersResetMenu`: a click on the second child opens the menu.
    CtrlView(unsigned int followFlags, bool topBar, bool offersResetMenu);
    ~CtrlView() override;

    void OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void InitBackground() override;

    // The menu of the last click that opened it; null before.
    PF_Menu* ResetMenu() const { return fResetMenu.get(); }

private:
    bool fTopBar;
    bool fOffersResetMenu;
    std::unique_ptr<PF_Menu> fResetMenu;
};
