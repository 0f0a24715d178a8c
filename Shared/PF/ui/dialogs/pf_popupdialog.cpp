#include "pf_popupdialog.h"

#include "pf_app.h"
#include "pf_colorops.h"
#include "pf_deletionwatch.h"
#include "pf_dialog.h"
#include "pf_font.h"
#include "pf_graphics.h"
#include "pf_layer.h"
#include "pf_wnd.h"

#include <algorithm>
#include <cstring>
#include <utility>

PF_PopupDialog::PF_PopupDialog(const char* title, bool staysOpen, int messageId, int, unsigned int followFlags)
    : PF_BaseWidget(followFlags, true), fTitle(title), fStaysOpen(staysOpen), fMessageID(messageId)
{
    SetFont(PF_App::gRegularFont);
    const int r = StandardHeight();
    const int titleWidth = PF_App::gRegularFont ? PF_App::gRegularFont->StringWidth(fTitle.Buffer(), false) : 0;
    SetShape(r + titleWidth + 3 * r / 4, r);
}

PF_PopupDialog::~PF_PopupDialog()
{
    delete fDialog;  // its destructor takes it out of its window
}

const char* PF_PopupDialog::ClassName() const { return "PF_PopupDialog"; }

bool PF_PopupDialog::IsSubClassOf(const char* name) const
{
    return (name && std::strcmp(name, "PF_PopupDialog") == 0) || PF_BaseWidget::IsSubClassOf(name);
}

// A dialog replaced while it shows goes off its window, and the button is
// dismissed with it, so that its next press opens the new dialog. Told last:
// the owner's handler may delete the button.
void PF_PopupDialog::SetDialog(PF_Dialog* dialog)
{
    if (!dialog || dialog == fDialog)
        return;
    PF_Dialog* previous = fDialog;
    fDialog = dialog;
    fDialog->fPopupOwner = this;
    if (!previous)
        return;
    previous->fPopupOwner = nullptr;
    if (!previous->IsAttached())
        return;
    if (PF_Wnd* owner = previous->OwnerWindow())
        owner->RemoveLayer(previous);
    if (fOpen)
        DialogDismissed();
}

// The button's own tip comes down with it as any view's does.
void PF_PopupDialog::DetachedFromWindow()
{
    PF_BaseWidget::DetachedFromWindow();
    if (!fDialog || !fDialog->IsAttached())
        return;
    if (PF_Wnd* owner = fDialog->OwnerWindow())
        owner->RemoveLayer(fDialog);
    fOpen = false;  // put back later, the button must open it with its first press
}

void PF_PopupDialog::OnMouseDown(PF_Point, int, unsigned int, PF_Message*)
{
    if (!IsEnabled())
        return;
    if (fDismissTimer.IsRunning() && fDismissTimer.ElapsedTime() < kReopenGuard)
        return;  // the click that has just closed the pop-up from outside
    if (fOpen || !fDialog) {
        // The dialog tells the button when it closes; while its validation
        // refuses, here or in the click outside that reached the button, the
        // pop-up stays and so does the pressed look.
        if (fStaysOpen && fDialog && fDialog->IsAttached()) {
            fDialog->DismissDialog();
        } else if (!fDialog || !fDialog->IsAttached()) {
            fOpen = false;
            RedrawWidget();
        }
        return;
    }
    // Shown in a window of its own (a script's dialog it runs itself), the
    // dialog cannot pop up as well: the button would stay pressed over nothing.
    if (!Layer() || !Layer()->Window() || fDialog->IsShownOrShowing())
        return;
    // The owner's handler may delete the button, close its window or take its
    // dialog: what the pop-up opens from is read again afterwards.
    const PF_DeletionWatch self(static_cast<const PF_View*>(this));
    SendMessage(fMessageID);
    PF_Layer* layer = self.Gone() ? nullptr : Layer();
    PF_Wnd* window = layer ? layer->Window() : nullptr;
    if (!window || !fDialog)
        return;
    fOpen = true;
    RedrawWidget();
    const PF_Rect frame = LayerFrame();
    const PF_Point below(frame.left + layer->Frame().left, frame.bottom + layer->Frame().top);
    fDialog->DoPopup(window, below, fStaysOpen);
}

void PF_PopupDialog::DialogDismissed()
{
    fOpen = false;
    RedrawWidget();
    // Started first: the owner's handler may delete the button.
    fDismissTimer.Start();
    SendMessage(fMessageID);
}

void PF_PopupDialog::RedrawMe(PF_Graphics* graphics)
{
    if (!graphics)
        return;
    const int w = Width() - 1, h = Height() - 1, H = h + 1;
    graphics->SetSmoothing(true);
    const int corner = 2 * FontScaled(2 * gWidgetRoundness + 1);
    rgb_color top = PF_ColorOps::ButtonGradient1, bottom = PF_ColorOps::ButtonGradient2;
    if (fOpen)
        std::swap(top, bottom);
    graphics->RoundedGradientFill(PF_Rect(0, 0, w, h), corner, true, top, bottom);
    if (IsEnabled()) {
        graphics->SetColor(PF_ColorOps::WidgetOutline);
        graphics->FrameRoundedRect(PF_Rect(0, 0, w, h), corner);
    }
    const float shift = fOpen ? 1.0f : 0.0f;
    const float cx = static_cast<float>(w) - H / 2.0f + shift, cy = H / 2.0f + shift, d = H / 7.0f;
    graphics->SetColor(IsEnabled() ? PF_ColorOps::WidgetMark : PF_ColorOps::DisabledText);
    PF_Vector2 corners[4] = {{cx - d, cy - d}, {cx, cy + d}, {cx + d, cy - d}, {cx - d, cy - d}};
    graphics->BeginShape();
    for (int i = 0; i < 3; ++i)
        graphics->AddLine(&corners[i], 0, 1);
    graphics->EndShape();
    if (!graphics->fFont)
        return;
    PF_Rect text(2 * corner, 0, w - H, h);
    if (fOpen)
        text = PF_Rect(text.left + 1, text.top + 1, text.right + 1, text.bottom + 1);
    // The clip is a rectangle and the image drawn through it: both go back.
    const PF_Rect saved = graphics->fClipRect;
    const PF_image savedImage = graphics->fClipImage;
    graphics->SetClipRect(text);
    graphics->SetColor(IsEnabled() ? PF_ColorOps::Text : PF_ColorOps::DisabledText);
    // Measured in the face the title is drawn with at the context's scale.
    const bool doubleFace = graphics->ViewPixelScaling() >= 2;
    const bool tooWide = graphics->fFont->StringWidth(fTitle.Buffer(), doubleFace) > text.right - text.left + 1;
    graphics->DrawString(fTitle.Buffer(), text, tooWide ? TEXT_LEFT : TEXT_CENTER, TEXT_CENTER);
    graphics->fClipRect = saved;
    graphics->fClipImage = savedImage;
}
