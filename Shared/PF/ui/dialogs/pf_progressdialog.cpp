#include "pf_progressdialog.h"

#include "pf_alert.h"
#include "pf_app.h"
#include "pf_button.h"
#include "pf_eventpump_qt.h"
#include "pf_font.h"
#include "pf_layoutview.h"
#include "pf_message.h"
#include "pf_modalruns_qt.h"
#include "pf_path.h"
#include "pf_progressbar.h"
#include "pf_progressdialogwnd.h"
#include "pf_spinner.h"
#include "pf_statictext.h"
#include "pf_wnd.h"

#include <cmath>
#include <string>

namespace {

constexpr int kIndicatorWidth = 200;
// However long a name the message carries (a path read from a document), the
// window stays one a screen can show: the message is cut in its middle, which
// keeps what is being done and the file's extension.
constexpr int kWidestMessage = 4096;

int WidthIn(const PF_Font* font, const PF_String& text)
{
    return font ? font->StringWidth(text.Buffer(), false) : 0;
}

PF_String CutInMiddle(const PF_String& text, int chars)
{
    PF_String cut(text);
    cut.TruncateVisibleCharsToLength(chars, true, PFTextTruncationMiddle);
    return cut;
}

// The longest middle cut that fits, found by halving: a font measures only a
// text's first few thousand bytes, so no estimate from the whole width holds.
PF_String FittedMessage(const PF_String& text, const PF_Font* font)
{
    if (WidthIn(font, text) <= kWidestMessage)
        return text;
    int low = 1, high = text.VisibleCharLength() - 1;
    while (low < high) {
        const int mid = low + (high - low + 1) / 2;
        if (WidthIn(font, CutInMiddle(text, mid)) <= kWidestMessage)
            low = mid;
        else
            high = mid - 1;
    }
    return CutInMiddle(text, low);
}

} // namespace

struct PF_ProgressDialog::RunningSession {
    explicit RunningSession(PF_ProgressDialog& dialog)
        : fScope([&dialog] {
              if (dialog.fCancellable)
                  dialog.fCancelled = true;
          })
    {
    }
    PFi_ModalRuns::Scope fScope;
};

PF_ProgressDialog::PF_ProgressDialog(const char* title, PF_Wnd* owner)
    : PF_Dialog(title, owner), fProgressMessage(std::make_unique<PF_String>())
{
}

PF_ProgressDialog::~PF_ProgressDialog() = default;

bool PF_ProgressDialog::HasOwner()
{
    return fRunning != nullptr || PF_Dialog::HasOwner();
}

void PF_ProgressDialog::SetWindowMessageWithPath(const char* message, const char* path)
{
    const std::string text = std::string(message ? message : "") + PF_Path(path).Name().Buffer();
    fProgressMessage = std::make_unique<PF_String>(text.c_str());
    if (fMessageView && DialogWindow())
        ShowMessage();
}

// A caller naming each file in turn: the window fits the new text, its top-left corner kept.
void PF_ProgressDialog::ShowMessage()
{
    fMessageView->SetText(FittedMessage(*fProgressMessage, fMessageView->Font()).Buffer());
    const PF_Point size = fRoot->PreferredSize();
    fRoot->SetShape(size.x, size.y);
    fRoot->DoLayout();
    PF_Wnd* window = DialogWindow();
    const PF_Point topLeft = window->GetLocation();
    window->SetContentSize(size.x, size.y);
    window->MoveTo(topLeft);
    SetShape(size.x, size.y);
    InitBackground();
    OnDraw(PF_Rect(0, 0, size.x - 1, size.y - 1));
}

void PF_ProgressDialog::StartModal()
{
    if (DialogWindow())
        return;
    OnPreModal();
    auto* root = new PF_LayoutView(1, 8, PF_Point(8, 8), 3);
    fRoot = root;
    root->Push(0, 1, 8, PF_Point(0, 0));
    fMessageView = new PF_StaticText("", TEXT_LEFT, 3, PF_App::gRegularLargeFont);
    fMessageView->SetText(FittedMessage(*fProgressMessage, fMessageView->Font()).Buffer());
    root->AddChild(fMessageView);
    root->Pop();
    root->Push(0, 1, 8, PF_Point(0, 0));
    if (fStyle == kSpinning) {
        root->AddChild(new PF_Spinner(1, true));
    } else {
        fIndicator = new PF_ProgressBar(kIndicatorWidth, 3);
        root->AddChild(fIndicator);
    }
    root->Pop();
    fCancelled = false;
    if (fCancellable) {
        root->Push(0, 1, 8, PF_Point(0, 0));
        root->AddChild(new PF_Button(PF_AlertString("/Strings/Cancel=Cancel"), kCancelRequested, 64, false,
                                     FOLLOW_LEFT | FOLLOW_TOP));
        root->Pop();
    }
    AddChild(root);
    const PF_Point size = root->PreferredSize();
    root->SetShape(size.x, size.y);
    root->DoLayout();
    SetShape(size.x, size.y);
    // OK and Cancel end the session's run as they end a modal dialog's.
    auto* window = new PF_ProgressDialogWnd(this, Title().Buffer(), PF_Rect(0, 0, size.x - 1, size.y - 1),
                                            OwnerOfDialog(), false);
    SetDialogWindow(window);
    if (!fWindowName.IsEmpty())
        window->fLocationKey = fWindowName;
    window->CenterOnParentWindow(true);
    UpdateData(false);
    if (fIndicator && fDeterminate)
        SetProgressValue(fMinimum);
    window->BeginModalSession();
    fRunning = std::make_unique<RunningSession>(*this);
    Pump();
}

void PF_ProgressDialog::SetProgressValue(double value)
{
    if (!fIndicator || !fDeterminate)
        return;
    const double span = fMaximum - fMinimum;
    const double share = span > 0 ? (value - fMinimum) / span : 1.0;
    fIndicator->SetValue(static_cast<float>(std::isnan(share) ? 0.0 : share), false);
    fIndicator->RedrawWidget();
}

void PF_ProgressDialog::HandleMessage(PF_Message* message)
{
    if (message && message->fWhat == kCancelRequested) {
        fCancelled = true;
        return;
    }
    PF_Dialog::HandleMessage(message);
}

void PF_ProgressDialog::Pump()
{
    if (DialogWindow())
        PFi_ProcessPendingEvents();
}

void PF_ProgressDialog::EndModal()
{
    if (!fRunning)
        return;
    fRunning.reset();
    if (PF_Wnd* window = DialogWindow())
        window->EndModalSession();  // the closing window deletes its layers, this dialog among them
    else
        delete this;
}
