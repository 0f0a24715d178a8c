// MainLayer: the handlers of the control bar and of the Edit, Draw, Bone,
// Animation and View menus. Until each menu has its handlers, its ids go on
// to the window; the viewport layouts and the view resets work already.
#include "mainlayer.h"

#include "pf_message.h"
#include "zavoview.h"

bool MainLayer::RunControlBarCommand(int32_t what, PF_Message*, const CommandContext&)
{
    constexpr int kFirstLayoutButton = 3003;
    if (what < kFirstLayoutButton || what > kFirstLayoutButton + 3)
        return false;
    if (fDoc) {
        CreateViewports(what - kFirstLayoutButton + 1, false, false);
        SelectLayoutButton(fLayout);
    }
    return true;
}

bool MainLayer::RunEditCommand(int32_t, PF_Message*, const CommandContext&)
{
    return false;
}

bool MainLayer::RunDrawCommand(int32_t, PF_Message*, const CommandContext&)
{
    return false;
}

bool MainLayer::RunBoneCommand(int32_t, PF_Message*, const CommandContext&)
{
    return false;
}

bool MainLayer::RunAnimationCommand(int32_t, PF_Message*, const CommandContext&)
{
    return false;
}

bool MainLayer::RunViewCommand(int32_t what, PF_Message*, const CommandContext&)
{
    switch (what) {
    case 3620:
        SendMessage(3681);
        return true;
    case 3621:
    case 3649:
        if (fCurView)
            fCurView->ResetView(what == 3621 ? 2 : 0);
        return true;
    default:
        return false;
    }
}
