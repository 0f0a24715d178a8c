#include "pf_spinnerwnd.h"

#include "pf_layer.h"
#include "pf_layoutview.h"
#include "pf_message.h"
#include "pf_spinner.h"
#include "pf_statictext.h"

PF_SpinnerWnd::PF_SpinnerWnd(const char* title, const char* text, PF_Wnd* parent, unsigned int kind)
    : PF_Wnd(title, PF_Rect(0, 0, 32, 32), false, kind, parent), fSpinner(new PF_Spinner(3, true))
{
    auto* layer = new PF_Layer(FOLLOW_LEFT | FOLLOW_TOP);
    auto* column = new PF_LayoutView(1, 8, PF_Point(8, 8), FOLLOW_LEFT | FOLLOW_TOP);
    column->Push(0, ALIGN_CENTER, 8, PF_Point(0, 0));
    column->AddChild(fSpinner);
    column->Pop();
    if (text) {
        column->Push(0, ALIGN_CENTER, 8, PF_Point(0, 0));
        column->AddChild(new PF_StaticText(text, TEXT_LEFT, FOLLOW_LEFT | FOLLOW_TOP));
        column->Pop();
    }
    layer->AddChild(column);
    layer->DoLayout();
    // The toolkit keeps the top-left corner where it is.
    SetContentSize(layer->Width(), layer->Height());
    AddLayer(layer);
}

PF_SpinnerWnd::~PF_SpinnerWnd() = default;

void PF_SpinnerWnd::HandleMessage(PF_Message* message)
{
    if (message->fWhat == kShowMessage)
        Show();
    else
        PF_Wnd::HandleMessage(message);
}
