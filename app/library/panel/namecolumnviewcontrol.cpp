#include "namecolumnviewcontrol.h"

#include "pf_message.h"
#include "pf_refreshbutton.h"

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
    AddRefreshButton();
}

NameColumnViewControl::~NameColumnViewControl() = default;

void NameColumnViewControl::AddRefreshButton()
{
    fRefreshButton = new PF_RefreshButton(14021, nullptr, FOLLOW_LEFT | FOLLOW_TOP);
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

void NameColumnViewControl::PlaceRefreshButton()
{
    if (!fRefreshButton)
        return;
    const PF_Rect place = RefreshButtonRect();
    fRefreshButton->MoveTo(place.left, place.top);
}

void NameColumnViewControl::TakeObjectValueFrom(PF_Object* value, bool redraw, bool notify)
{
    PF_StaticPicture::TakeObjectValueFrom(value, redraw, notify);
    auto* message = dynamic_cast<PF_Message*>(value);
    if (!message)
        return;
    fRefreshable = message->GetBool(kRefreshableKey);
    const bool refreshing = message->GetBool(kRefreshingKey);
    if (refreshing != fRefreshing) {
        fRefreshing = refreshing;
        if (refreshing)
            fRefreshButton->Start();
        else
            fRefreshButton->Stop();
    }
    fRefreshButton->Enable(fRefreshable);
    PlaceRefreshButton();
}

void NameColumnViewControl::SetIsTableSelItem(bool selected)
{
    PF_StaticPicture::SetIsTableSelItem(selected);
    fRefreshButton->SetIsTableSelItem(selected);
}
