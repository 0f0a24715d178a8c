/*
 * Builds the modal window around a TextOptionsView and adds Cancel and OK below the options.
 * Filling, reading and checking the data are passed on to that view, which also runs the preview;
 * this class adds only the first focus and the place of the window. StandBeside has to be called
 * before the window is placed, since PlaceModalWindow reads the canvas it left.
 */
#include "textdlog.h"

#include "dialogtext.h"
#include "pf_button.h"
#include "pf_screen.h"
#include "pf_textcontrol.h"
#include "pf_wnd.h"
#include "textoptionsview.h"
#include "zavoglobals.h"

#include <algorithm>

TextDlog::TextDlog(ZavoDoc* doc, PF_Wnd* owner, bool layerMode, bool forceNewLayer)
    : PF_Dialog(DialogText("/Dialogs/InsertText/Title=Insert Text"), owner), fDoc(doc)
{
    fWindowName = "TextDlog";
    // Every new text starts without inherited styles.
    ZavoGlobals::InsertText.InheritedStyle1 = "";
    // Cleared before the options view is made, because its constructor copies the record as the
    // state to go back to.
    ZavoGlobals::InsertText.InheritedStyle2 = "";
    fOptions = new TextOptionsView(doc, nullptr, layerMode, forceNewLayer);
    fOptions->PushH(ALIGN_RIGHT, 8);
    fCancelButton = new PF_Button(DialogText("/Strings/Cancel=Cancel"), kCancel, 64, false, FOLLOW_LEFT | FOLLOW_TOP);
    fOptions->AddChild(fCancelButton);
    fDefaultButton = new PF_Button(DialogText("/Strings/OK=OK"), kOK, 64, true, FOLLOW_LEFT | FOLLOW_TOP);
    fOptions->AddChild(fDefaultButton);
    fOptions->Pop();
    AddChild(fOptions);
}

TextDlog::~TextDlog() = default;

// On opening, the text entry takes the focus with its text selected, so that
// typing replaces it.
void TextDlog::UpdateData(bool fromControls)
{
    fOptions->UpdateData(fromControls);
    // The view shows the record again whenever its window is activated, so the focus is set once
    // and later typing keeps its place.
    if (fromControls || fFocusDone || !fDoc)
        return;
    PF_TextControl* entry = fOptions->TextEntry();
    if (!entry || !entry->AcceptsFocus())
        return;
    SetFocus(entry);
    fFocusDone = true;
}

bool TextDlog::ValidateData()
{
    fOptions->ValidateData();
    return true;
}

PF_Point TextDlog::BesideCanvas(PF_Rect canvas, PF_Point size, PF_Rect screen)
{
    const int middle = (canvas.left + canvas.right) / 2;
    const int gap = (canvas.right - canvas.left + 1) / 4;
    const int y = std::max(screen.top, screen.top + (screen.bottom - screen.top - size.y) / 2);
    // A canvas from 0 to 799 has its middle at 399 and a gap of 200: a dialog 500 wide on a screen
    // from 0 to 1920 starts at 599.
    if (middle + gap + size.x <= screen.right)
        return PF_Point(middle + gap, y);
    if (middle - gap - size.x >= screen.left)
        return PF_Point(middle - gap - size.x, y);
    const bool rightIsFarther = screen.right - middle >= middle - screen.left;
    return PF_Point(rightIsFarther ? std::max(screen.left, screen.right - size.x) : screen.left, y);
}

void TextDlog::PlaceModalWindow(PF_Wnd* window)
{
    PFScreenInfo screen;
    // An unset canvas has its right edge left of its left edge and leaves the window where it is.
    if (fCanvas.right < fCanvas.left || !PF_Screen::ScreenInfoForWnd(OwnerOfDialog(), &screen))
        return;
    const PF_Rect content = window->ContentBounds();
    const PF_Point size(content.right - content.left + 1, content.bottom - content.top + 1);
    window->MoveTo(BesideCanvas(fCanvas, size, screen.visibleFrame));
}
