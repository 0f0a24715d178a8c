/*
 * A spinner dialog gains a Cancel button, and the button and the close box both send one code to
 * the owner until Finish cuts both paths.
 */
#include "libraryprogresswnd.h"

#include "apptext.h"
#include "pf_button.h"
#include "pf_layer.h"

#include <algorithm>

LibraryProgressWnd::LibraryProgressWnd(const char* title, const char* text, PF_Wnd* parent, PF_Handler* owner,
                                       int cancelCode)
    : PF_SpinnerWnd(title, text, parent, kKind),
      fOwner(owner),
      fCancelCode(cancelCode),
      fCancel(new PF_Button(AppText("/Strings/Cancel=Cancel"), cancelCode, 80, false, FOLLOW_LEFT | FOLLOW_TOP))
{
    // The button sits centred below the spinner and its text.
    PF_Layer* layer = LayerAt(0);
    fCancel->fMessageTarget = owner;
    const int width = std::max(layer->Width(), fCancel->Width() + 16);
    const int height = layer->Height() + fCancel->Height() + 8;
    // The layer's old height becomes the button's top, so this comes before SetShape makes the
    // layer taller. With a layer 200 wide and a button 80 wide, the left edge is (200 - 80) / 2 =
    // 60.
    fCancel->MoveTo((width - fCancel->Width()) / 2, layer->Height());
    layer->SetShape(width, height);
    layer->AddChild(fCancel);
    SetContentSize(width, height);
}

bool LibraryProgressWnd::CloseOK()
{
    if (!fOwner)
        return true;
    fOwner->SendMessage(fCancelCode);
    return false;
}

void LibraryProgressWnd::Finish()
{
    fOwner = nullptr;
    fCancel->fMessageTarget = nullptr;
    fCancel->Enable(false);
    CloseWhenIdle();
}
