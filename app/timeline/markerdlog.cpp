#include "markerdlog.h"

#include "pf_app.h"
#include "pf_button.h"
#include "pf_checkbox.h"
#include "pf_keys.h"
#include "pf_layoutview.h"
#include "pf_statictext.h"
#include "pf_string.h"
#include "pf_textcontrol.h"
#include "timelinetext.h"

#include <cstring>
#include <string>

namespace {

constexpr unsigned int kFollow = FOLLOW_LEFT | FOLLOW_TOP;

}  // namespace

MarkerDlog* MarkerDlog::sCurrent = nullptr;

MarkerDlog::MarkerDlog(PF_Wnd* owner, PF_String* text, bool* documentWide)
    : PF_Dialog(TimelineText("/Dialogs/MarkerDlog/Title=Edit Marker").c_str(), owner),
      fText(text),
      fDocumentWide(documentWide)
{
    auto* column = new PF_LayoutView(1, 8, PF_Point(8, 8), kFollow);
    column->AddChild(
        new PF_StaticText(TimelineText("/Dialogs/MarkerDlog/AddTimelineMarker=Add timeline marker").c_str(), TEXT_LEFT, kFollow));
    // A multi-line field: Return adds a line break instead of confirming.
    fTextField = new PF_TextControl(256, text ? text->Buffer() : "", 0, PF_TextControl::FIELD_MULTILINE, kFollow);
    fTextField->SetShapeForced(256, 128);
    column->AddChild(fTextField);
    if (documentWide) {
        fDocumentWideBox =
            new PF_CheckBox(TimelineText("/Dialogs/MarkerDlog/DocumentWideMarker=Document-wide marker").c_str(), 0, kFollow);
        column->AddChild(fDocumentWideBox);
    }
    AddStandardOKAndCancelButtons(column);
    AddChild(column);
    sCurrent = this;
}

MarkerDlog::~MarkerDlog()
{
    if (sCurrent == this)
        sCurrent = nullptr;
}

void MarkerDlog::UpdateData(bool toData)
{
    if (toData) {
        if (fText) {
            const char* value = fTextField->Value();
            *fText = value ? value : "";
        }
        if (fDocumentWide)
            *fDocumentWide = fDocumentWideBox->Value();
        return;
    }
    fTextField->SetValue(fText ? fText->Buffer() : "", true, true);
    if (fDocumentWide)
        fDocumentWideBox->SetValue(*fDocumentWide, true, false);
    if (fTextField->AcceptsFocus())
        SetFocus(fTextField);
    fTextField->OnKeyDown('a', PF_Modifier::Command, 'a');
}
