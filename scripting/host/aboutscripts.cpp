/*
 * Builds a modal dialog with a scrolling list of scripts above a right-aligned OK button. The
 * constructor assembles the view tree from the outside in, because the list takes its width from
 * the clip view of the scrolling view around it.
 */
#include "aboutscripts.h"

#include "aboutscriptsview.h"
#include "pf_button.h"
#include "pf_layoutview.h"
#include "pf_scrollingview.h"
#include "scriptmanager.h"

namespace {

constexpr int kListWidth = 700;
constexpr int kListHeight = 300;
constexpr int kSpacing = 8;
constexpr int kButtonWidth = 64;

}  // namespace

AboutScripts::AboutScripts(const ScriptManager& scripts, PF_Wnd* owner)
    : PF_Dialog(ScriptManager::LocalText("/Dialogs/AboutScripts/Title=Installed Scripts").Buffer(), owner),
      fList(nullptr)
{
    auto* layout = new PF_LayoutView(1, kSpacing, PF_Point(kSpacing, kSpacing), FOLLOW_LEFT | FOLLOW_TOP);
    AddChild(layout);
    auto* scrolling = new PF_ScrollingView(kListWidth, kListHeight, FOLLOW_LEFT | FOLLOW_TOP, PF_ScrollingView::kBothBars);
    layout->AddChild(scrolling);
    fList = new AboutScriptsView(scripts, scrolling->fClipView->Width());
    // The scrolling view needs both the pointer to its content and the content as a child of its
    // clip view; the scroll bars are updated once the list is in place with its full height.
    scrolling->fScrolledView = fList;
    scrolling->fClipView->AddChild(fList);
    scrolling->UpdateScrollbars();
    layout->Push(0, ALIGN_RIGHT, kSpacing, PF_Point(0, 0));
    auto* ok = new PF_Button(ScriptManager::LocalText("/Strings/OK=OK").Buffer(), kOK, kButtonWidth, true,
                             FOLLOW_LEFT | FOLLOW_TOP);
    layout->AddChildWithOptions(ok, ALIGN_RIGHT, 0);
    layout->Pop();
    // One button serves both roles, so confirming and cancelling end the dialog alike.
    fDefaultButton = ok;
    fCancelButton = ok;
}

void AboutScripts::Run(const ScriptManager& scripts, PF_Wnd* owner)
{
    (new AboutScripts(scripts, owner))->DoModal();
}
