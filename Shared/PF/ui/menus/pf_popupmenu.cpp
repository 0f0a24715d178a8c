#include "pf_popupmenu.h"

#include "pf_app.h"
#include "pf_clock.h"
#include "pf_colorops.h"
#include "pf_combobox.h"
#include "pf_deletionwatch.h"
#include "pf_font.h"
#include "pf_graphics.h"
#include "pf_image.h"
#include "pf_layer.h"
#include "pf_menu.h"
#include "pf_message.h"
#include "pf_messageids.h"
#include "pf_notificationcenter.h"
#include "pf_textcontrol.h"
#include "pf_vector2.h"
#include "pf_wnd.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// A press this close to the menu's closing is the press that closed it.
constexpr double kSameEventSeconds = 0.01;

int VisibleChars(const PF_String& text)
{
    int count = 0;
    for (const char* p = text.Buffer(); *p; ++p) {
        if ((static_cast<unsigned char>(*p) & 0xC0) != 0x80)
            ++count;
    }
    return count;
}

int WidthOf(const PF_String& text)
{
    return PF_App::gRegularFont ? PF_App::gRegularFont->StringWidth(text.Buffer(), false) : 0;
}

PF_String Truncated(const PF_String& text, int chars, PFTextTruncation mode)
{
    PF_String copy(text);
    copy.TruncateVisibleCharsToLength(std::max(chars, 0), true, mode);
    return copy;
}

}  // namespace

PF_PopupMenu::PF_PopupMenu(int width, bool showsChecked, unsigned int followFlags, PF_image* arrowImage)
    : PF_BaseWidget(followFlags, true), fShowsChecked(showsChecked), fArrowImage(arrowImage)
{
    SetFont(PF_App::gRegularFont);
    SetShapeEventless(width, StandardHeight());
}

PF_PopupMenu::PF_PopupMenu(PF_image* image, bool showsChecked, unsigned int followFlags, PF_image* arrowImage)
    : PF_BaseWidget(followFlags, true), fShowsChecked(showsChecked), fImage(image), fArrowImage(arrowImage)
{
    SetFont(PF_App::gRegularFont);
    const int b = StandardHeight();
    const int width = image ? image->fWidth + b : b;
    const int height = image ? std::max(image->fHeight, b) : b;
    SetShapeEventless(width, height);
    fPreferredSize = PF_Point(width, height);
}

PF_PopupMenu::~PF_PopupMenu()
{
    if (fMenu) {
        fMenu->SetOwningPopup(nullptr);
        fMenu->Stop();
    }
}

const char* PF_PopupMenu::ClassName() const { return "PF_PopupMenu"; }

bool PF_PopupMenu::IsSubClassOf(const char* name) const
{
    return name && (strcmp(name, "PF_PopupMenu") == 0 || PF_BaseWidget::IsSubClassOf(name));
}

void PF_PopupMenu::SetMenu(PF_Menu* menu)
{
    if (fMenu) {
        fMenu->SetOwningPopup(nullptr);
        fMenu->Stop();
    }
    fMenu.reset(menu);
    if (menu) {
        menu->SetTarget(this);
        menu->SetOwningPopup(this);
    }
}

PF_Menu* PF_PopupMenu::ReleaseMenu()
{
    if (fMenu) {
        fMenu->SetOwningPopup(nullptr);
        fMenu->SetTarget(nullptr);
        fMenu->Stop();
    }
    return fMenu.release();
}

PF_PopupMenu* PF_PopupMenu::Clone()
{
    auto* copy = fImage ? new PF_PopupMenu(fImage, fShowsChecked, FollowFlags(), fArrowImage)
                        : new PF_PopupMenu(Width(), fShowsChecked, FollowFlags(), fArrowImage);
    static_cast<PF_BaseWidget&>(*copy) = *this;
    copy->fTitleFallback = fTitleFallback;
    copy->fMenuFollowsPress = fMenuFollowsPress;
    copy->fTruncation = fTruncation;
    copy->fLabelIndent = fLabelIndent;
    if (fMenu)
        copy->SetMenu(fMenu->Clone());
    return copy;
}

void PF_PopupMenu::Notify(int code)
{
    PF_Message message(code);
    message.SetPtr("PF_PopupMenu", this);
    PF_NotificationCenter::DefaultCenter()->PostNotification(message);
}

// An observer of the notices may take the button away.
void PF_PopupMenu::Stop()
{
    const PF_DeletionWatch self(this);
    Notify(PF_MessageId::kPopupMenuClosed);
    if (self.Gone())
        return;
    RedrawWidget();
    // The combo box that made this button types on once its menu has gone.
    if (fOwnerWidget && fOwnerWidget->IsSubClassOf("PF_ComboBox"))
        PF_View::GainFocus(static_cast<PF_ComboBox*>(fOwnerWidget)->TextField());
}

void PF_PopupMenu::DetachedFromWindow()
{
    if (fMenu)
        fMenu->Stop();
    PF_BaseWidget::DetachedFromWindow();
}

// --- Pointer ---

void PF_PopupMenu::OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details)
{
    PF_BaseWidget::OnMouseDown(where, button, modifiers, details);
    const int w = Width() - 1, h = Height() - 1;
    if (!IsEnabled() || !fMenu || where.x < 0 || where.y < 0 || where.x > w || where.y > h)
        return;
    const double closed = fMenu->CloseTime();
    // The press that just closed the menu, however long the closing took.
    if (closed > 0 && std::fabs(PF_PressTime() - closed) <= kSameEventSeconds)
        return;
    PF_Layer* layer = Layer();
    PF_Wnd* window = layer ? layer->Window() : nullptr;
    if (!window)
        return;
    const PF_DeletionWatch self(this);
    Notify(PF_MessageId::kPopupMenuOpening);
    if (self.Gone())
        return;
    fPressed = true;
    PF_Point point(0, h);
    if (fMenuFollowsPress && where.x > 16)
        point.x = where.x - 16;
    const PF_Rect frame = LayerFrame();
    fOpenPoint = PF_Point(point.x + frame.left + layer->Frame().left, point.y + frame.top + layer->Frame().top);
    // The button's size, which a menu of fixed width keeps as it opens.
    if (!fMenu->IsShown())
        fMenu->SetShape(w + 1, h + 1);
    // A menu that several pop-ups show answers the one that opened it; a
    // menu of this pop-up alone keeps the target its owner gave it.
    if (fMenu->OwningPopup() != this) {
        fMenu->SetTarget(this);
        fMenu->SetOwningPopup(this);
    }
    fMenu->Go(window, fOpenPoint, 0);
    RedrawWidget();
}

void PF_PopupMenu::OnMouseMove(PF_Point where, unsigned int modifiers, PF_Message* details)
{
    PF_BaseWidget::OnMouseMove(where, modifiers, details);
    if (!IsEnabled() || !IsMouseButtonHeld())
        return;
    fPressed = where.x >= 0 && where.y >= 0 && where.x < Width() && where.y < Height();
    RedrawWidget();
}

void PF_PopupMenu::OnMouseUp(PF_Point where, int button, unsigned int modifiers, PF_Message* details)
{
    PF_BaseWidget::OnMouseUp(where, button, modifiers, details);
    if (!IsEnabled())
        return;
    fPressed = false;
    RedrawWidget();
}

// --- Choosing ---

bool PF_PopupMenu::IsIconSubItemCommand(int command) const
{
    for (int i = 0; i < fMenu->CountItems(); ++i) {
        const PF_MenuItem* item = fMenu->ItemAt(i);
        if (item->fIconSubItem && item->fCommand == command)
            return true;
    }
    return false;
}

// Items may share a command and be told apart by their place, so the item
// the menu reports as chosen is the one checked; a command other than that
// item's (sent by code rather than chosen) checks every item that carries it.
void PF_PopupMenu::CheckChoice(int command)
{
    if (IsIconSubItemCommand(command))
        return;
    PF_MenuItem* chosen = fMenu->ItemAt(fMenu->ChosenIndex());
    fMenu->UncheckAll();
    if (chosen && chosen->fCommand == command)
        chosen->fChecked = true;
    else
        fMenu->SetChecked(command, true);
    RedrawWidget();
}

void PF_PopupMenu::HandleMessage(PF_Message* message)
{
    if (fShowsChecked && fMenu)
        CheckChoice(message->fWhat);
    if (Parent())
        Parent()->HandleMessage(message);
    else if (PF_Layer* layer = Layer())
        layer->HandleMessage(message);
}

// --- Drawing ---

PF_String PF_PopupMenu::FullLabel() const
{
    if (!fMenu)
        return PF_String("");
    if (!fShowsChecked)
        return fMenu->Title();
    PF_String label = fMenu->FirstCheckedLabel();
    if (label.IsEmpty() && fTitleFallback)
        label = fMenu->Title();
    return label;
}

PF_Rect PF_PopupMenu::LabelArea() const
{
    const int r = FontScaled(2 * gWidgetRoundness + 1);
    return PF_Rect(4 * r, 0, Width() - 1 - Height(), Height() - 1);
}

// The checked item's icon a choice button shows before its label, or null.
const PF_image* PF_PopupMenu::CheckedIcon() const
{
    const PF_Point iconSize = fMenu ? fMenu->IconSize() : PF_Point(0, 0);
    if (!fShowsChecked || iconSize.x <= 0 || iconSize.y <= 0)
        return nullptr;
    const PF_MenuItem* checked = fMenu->ItemAt(fMenu->FirstChecked());
    const PF_image* icon = checked ? checked->fIcon : nullptr;
    return icon && icon->fPixels ? icon : nullptr;
}

// The width the label may take: a label too wide to stand centred beside the
// checked item's icon starts after the icon's box (see DrawCheckedIcon).
int PF_PopupMenu::LabelRoom() const
{
    const PF_Rect area = LabelArea();
    const int room = area.right - area.left;
    if (!CheckedIcon())
        return room;
    const int boxEnd = area.left + fMenu->IconSize().x;
    if (WidthOf(FullLabel()) < area.right - boxEnd)
        return room;
    return area.right - (boxEnd + 2);
}

// Shortens the label by an estimate, then a character at a time while still
// too wide, or grows it back while a longer cut still fits.
PF_String PF_PopupMenu::ShownLabel() const
{
    const PF_String label = FullLabel();
    const int room = LabelRoom();
    const int width = WidthOf(label);
    if (room <= 0 || fTruncation == PFTextTruncationNone || width <= room)
        return label;
    const int chars = VisibleChars(label);
    int n = static_cast<int>(int64_t{chars} * room / width);  // a long name would wrap in int
    PF_String shown = Truncated(label, n, fTruncation);
    if (n > 0 && WidthOf(shown) > room) {
        // The widest cut that fits, by halving rather than a character at a
        // time: fonts measure only a text's first few thousand bytes, so the
        // estimate for a very long name lies far above what fits.
        int low = 0, high = n - 1;
        while (low < high) {
            const int mid = low + (high - low + 1) / 2;
            if (WidthOf(Truncated(label, mid, fTruncation)) <= room)
                low = mid;
            else
                high = mid - 1;
        }
        n = low;
        shown = Truncated(label, n, fTruncation);
    }
    if (WidthOf(shown) < room - 4) {
        for (int more = n + 1; more < chars; ++more) {
            PF_String longer = Truncated(label, more, fTruncation);
            if (WidthOf(longer) >= room - 4)
                break;
            shown = longer;
        }
    }
    return shown;
}

void PF_PopupMenu::DrawImage(PF_Graphics* graphics, PF_Rect r)
{
    const int width = r.right - r.left + 1, height = r.bottom - r.top + 1;
    auto blit = [&](const PF_image* image, float x, float y) {
        if (IsEnabled())
            graphics->BlitAlpha(image, x, y, false);
        else
            graphics->BlitAlphaMod(image, x, y, -160);
    };
    if (fImage && fImage->fWidth <= width)
        blit(fImage, static_cast<float>(r.left + width / 2 - fImage->fWidth / 2),
             static_cast<float>(r.top + (height + 1) / 2 - fImage->fHeight / 2));
    if (fArrowImage && fArrowImage->fWidth <= width)
        blit(fArrowImage, static_cast<float>(r.right - 5 - fArrowImage->fWidth),
             static_cast<float>(r.top + (height - fArrowImage->fHeight) / 2));
}

// A choice button whose menu has an icon column shows the checked item's icon
// at the left of the label area; when the label fits beside it the two are
// centred together in the button. `area` becomes what is left for the label.
// True when the icon and label were centred as a group.
bool PF_PopupMenu::DrawCheckedIcon(PF_Graphics* graphics, PF_Rect* area) const
{
    const PF_image* icon = CheckedIcon();
    if (!icon)
        return false;
    const PF_Point iconSize = fMenu->IconSize();
    const int areaHeight = area->bottom - area->top + 1;
    const int top = area->top + std::max(0, (areaHeight - iconSize.y) / 2);
    PF_Rect box(area->left + 2, top, area->left + iconSize.x - 2, std::min(top + iconSize.y - 1, area->bottom) - 4);
    const int labelWidth = WidthOf(FullLabel());
    const bool grouped = labelWidth < area->right - (box.right + 2);
    if (grouped) {
        const int boxWidth = box.right - box.left + 1;
        const int left = (Width() - (boxWidth + 5 + labelWidth)) / 2;
        box = PF_Rect(left, box.top, left + boxWidth - 1, box.bottom);
    }
    const int spareX = box.right - box.left + 1 - icon->fWidth;
    const int spareY = box.bottom - box.top + 1 - icon->fHeight;
    graphics->BlitAlpha(icon, static_cast<float>(box.left + (spareX > 0 ? spareX / 2 + 1 : 0)),
                        static_cast<float>(box.top + (spareY > 0 ? spareY / 2 + 1 : 0)), false);
    area->left = box.right + 4;
    return grouped;
}

void PF_PopupMenu::RedrawMe(PF_Graphics* graphics)
{
    const int w = Width() - 1, h = Height() - 1, big = h + 1;
    const bool pressedLook = (IsMouseButtonHeld() && fPressed) || (fMenu && fMenu->IsShown());
    const int r = FontScaled(2 * gWidgetRoundness + 1);
    PF_Rect all(0, 0, w, h);
    graphics->SetSmoothing(true);
    graphics->RoundedGradientFill(all, 2 * r, true,
                                  pressedLook ? PF_ColorOps::ButtonGradient2 : PF_ColorOps::ButtonGradient1,
                                  pressedLook ? PF_ColorOps::ButtonGradient1 : PF_ColorOps::ButtonGradient2);
    if (IsEnabled()) {
        graphics->SetColor(PF_ColorOps::WidgetOutline);
        graphics->DrawLine(0, 0, static_cast<float>(w), 0);
        graphics->DrawLine(0, static_cast<float>(h), static_cast<float>(w), static_cast<float>(h));
        graphics->DrawLine(0, 0, 0, static_cast<float>(h));
        graphics->DrawLine(static_cast<float>(w), 0, static_cast<float>(w), static_cast<float>(h));
    }
    if (!fArrowImage) {
        const int s = big / 7, shift = pressedLook ? 1 : 0;
        const float cx = static_cast<float>(w - big / 2 + shift), cy = static_cast<float>(big / 2 + shift);
        const PF_Vector2 corners[] = {{cx - s, cy - s}, {cx, cy + s}, {cx + s, cy - s}};
        graphics->SetColor(IsEnabled() ? PF_ColorOps::WidgetMark : PF_ColorOps::DisabledText);
        graphics->BeginShape();
        for (int i = 0; i < 3; ++i) {
            PF_Vector2 edge[2] = {corners[i], corners[(i + 1) % 3]};
            graphics->AddLine(edge, -1, -1);
        }
        graphics->EndShape();
    } else {
        DrawImage(graphics, all);
    }
    if (fImage) {
        all.right -= StandardHeight();
        DrawImage(graphics, all);
        graphics->SetSmoothing(false);
        return;
    }
    PF_Rect area = LabelArea();
    if (pressedLook)
        area = PF_Rect(area.left + 1, area.top + 1, area.right + 1, area.bottom + 1);
    graphics->SetClipRect(area);
    const bool grouped = DrawCheckedIcon(graphics, &area);
    graphics->SetColor(IsEnabled() ? PF_ColorOps::Text : PF_ColorOps::DisabledText);
    graphics->fFont = PF_App::gRegularFont;
    const PF_String label = ShownLabel();
    const bool fits = WidthOf(FullLabel()) <= area.right - area.left;
    if (!grouped && fits && fLabelIndent == 0)
        graphics->DrawString(label.Buffer(), area, TEXT_CENTER, TEXT_CENTER);
    else
        graphics->DrawString(label.Buffer(), PF_Rect(area.left + fLabelIndent, area.top, area.right, area.bottom),
                             TEXT_LEFT, TEXT_CENTER);
    graphics->SetClipRect(PF_Rect(-100000, -100000, 100000, 100000));
    graphics->SetSmoothing(false);
}
