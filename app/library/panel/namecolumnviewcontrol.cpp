/*
 * A picture cell with a name gets a refresh button at its right edge, and the name's width is
 * fitted to it. Changes of size and incoming messages lead to PlaceRefreshButton, which asks
 * RefreshButtonRect for a place and shortens the name to match. Messages also carry the
 * refreshable and refreshing states, and fRefreshing decides when the button starts and stops
 * turning.
 */
#include "namecolumnviewcontrol.h"

#include "pf_message.h"
#include "pf_refreshbutton.h"
#include "pf_textcontrol.h"

#include <algorithm>

#include <cstring>

NameColumnViewControl::NameColumnViewControl(const PF_image* image, unsigned int followFlags,
                                             PF_TextControlConfig* config)
    : PF_StaticPicture(image, nullptr, followFlags, config)
{
    AddRefreshButton();
}

NameColumnViewControl::NameColumnViewControl(const NameColumnViewControl& source)
    : PF_StaticPicture(source), fRefreshable(source.fRefreshable), fRefreshing(source.fRefreshing)
{
    // The copy makes a button of its own, since the pointer is not taken from the source. A copied
    // refreshing state sets nothing turning yet; AttachedToWindow does that.
    AddRefreshButton();
}

NameColumnViewControl::~NameColumnViewControl() = default;

void NameColumnViewControl::AddRefreshButton()
{
    fRefreshButton = new PF_RefreshButton(14021, nullptr, FOLLOW_LEFT | FOLLOW_TOP);
    // Idle rows show no button unless they are selected.
    fRefreshButton->fShowWhenIdle = false;
    AddChild(fRefreshButton);
    PlaceRefreshButton();
}

const char* NameColumnViewControl::ClassName() const
{
    return "NameColumnViewControl";
}

bool NameColumnViewControl::IsSubClassOf(const char* name) const
{
    return (name && std::strcmp(name, "NameColumnViewControl") == 0) || PF_StaticPicture::IsSubClassOf(name);
}

PF_BaseWidget* NameColumnViewControl::Clone()
{
    return new NameColumnViewControl(*this);
}

void NameColumnViewControl::SetShape(int width, int height)
{
    PF_StaticPicture::SetShape(width, height);
    PlaceRefreshButton();
}

void NameColumnViewControl::SetShapeEventless(int width, int height)
{
    PF_StaticPicture::SetShapeEventless(width, height);
    PlaceRefreshButton();
}

void NameColumnViewControl::OnResize(PF_Point oldSize, PF_Point newSize)
{
    PF_StaticPicture::OnResize(oldSize, newSize);
    PlaceRefreshButton();
}

void NameColumnViewControl::AttachedToWindow()
{
    PF_StaticPicture::AttachedToWindow();
    if (fRefreshing)
        fRefreshButton->Start();
}

PF_Rect NameColumnViewControl::RefreshButtonRect() const
{
    // Edges are inclusive. In a cell 200 wide, bounds.right is 199; with a picture ending at 20
    // and a button 16 wide, 20 + 4 + 16 = 40 leaves room, and the button covers 183 to 198.
    const PF_Rect bounds(0, 0, Width() - 1, Height() - 1);
    const PF_Rect picture = GetPictRect(ShownImage());
    const int width = fRefreshButton->Width();
    const int height = fRefreshButton->Height();
    if (picture.right + 4 + width >= bounds.right)
        return PF_Rect(0, 0, 0, 0);
    const int left = bounds.right - width;
    const int top = (Height() - height) / 2;
    return PF_Rect(left, top, left + width - 1, top + height - 1);
}

// The name ends short of the button. Without room for the button the name
// keeps the width the picture gives it: the button then waits unseen at the
// top-left corner, and a name of no width would hide the entry.
void NameColumnViewControl::PlaceRefreshButton()
{
    if (!fRefreshButton)
        return;
    const PF_Rect place = RefreshButtonRect();
    fRefreshButton->MoveTo(place.left, place.top);
    PF_TextControl* label = TextField();
    // The empty rectangle has equal left and right edges, which is how missing room is told apart.
    // With the button at 183 and the name starting at 24, the name gets 183 - 24 - 4 = 155.
    if (label && place.right > place.left)
        SetLabelWidth(place.left - static_cast<const PF_View*>(label)->Frame().left - 4);
}

void NameColumnViewControl::SetLabelWidth(int width)
{
    if (PF_TextControl* label = TextField()) {
        // A name that starts close to the button, or beyond it, would give a width of zero or
        // less, so 1 is the floor.
        label->SetShapeEventless(std::max(1, width), label->Height());
        label->OnFrameChange();
    }
}

void NameColumnViewControl::TakeObjectValueFrom(PF_Object* value, bool redraw, bool notify)
{
    PF_StaticPicture::TakeObjectValueFrom(value, redraw, notify);
    auto* message = dynamic_cast<PF_Message*>(value);
    if (!message)
        return;
    if (message->HasKey(kRefreshableKey))
        fRefreshable = message->GetBool(kRefreshableKey);
    fRefreshButton->Enable(fRefreshable);
    // A message without this key keeps the present state, so a value that only updates the
    // refreshable flag neither starts nor stops the turning.
    const bool refreshing = message->HasKey(kRefreshingKey) ? message->GetBool(kRefreshingKey) : fRefreshing;
    if (!refreshing && fRefreshing) {
        // The name has the whole cell again until the next value or layout
        // places the button.
        fRefreshing = false;
        fRefreshButton->Stop();
        // In a cell 200 wide with the name starting at 24, the width becomes 200 - 1 - 24 - 4 =
        // 171.
        if (PF_TextControl* label = TextField())
            SetLabelWidth(Width() - 1 - static_cast<const PF_View*>(label)->Frame().left - 4);
        // Going on would reach PlaceRefreshButton, which would shorten the name again at once.
        return;
    }
    PlaceRefreshButton();
    // Only the change from idle to refreshing starts the button, so repeated messages during one
    // refresh do not start it anew.
    if (refreshing && !fRefreshing) {
        fRefreshing = true;
        fRefreshButton->Start();
    }
}

void NameColumnViewControl::SetIsTableSelItem(bool selected)
{
    PF_StaticPicture::SetIsTableSelItem(selected);
    fRefreshButton->SetIsTableSelItem(selected);
}
