#include "pf_menubar.h"

#include "pf_layer.h"
#include "pf_menu.h"


PF_MenuBar::PF_MenuBar() : PF_View(FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT)
{
    SetShapeEventless(Width(), kHeight);
}

PF_MenuBar::~PF_MenuBar()
{
    if (gMenuBar == this)
        gMenuBar = nullptr;
}

const char* PF_MenuBar::ClassName() const { return "PF_MenuBar"; }

PF_Point PF_MenuBar::PreferredSize()
{
    return PF_Point(Width(), kHeight);
}

void PF_MenuBar::AddMenu(PF_Menu* menu)
{
    if (menu)
        fMenus.emplace_back(menu);
}

PF_Menu* PF_MenuBar::MenuAt(int index) const
{
    if (index < 0 || index >= CountMenus())
        return nullptr;
    return fMenus[static_cast<size_t>(index)].get();
}

PF_MenuBar* PF_MenuBar::Clone() const
{
    auto* copy = new PF_MenuBar;
    copy->SetShapeEventless(Width(), Height());
    for (const auto& menu : fMenus)
        copy->AddMenu(menu->Clone());
    return copy;
}

PF_MenuItem* PF_MenuBar::FindItem(int command) const
{
    for (const auto& menu : fMenus) {
        if (PF_MenuItem* found = menu->FindItem(command))
            return found;
    }
    return nullptr;
}

void PF_MenuBar::MenuClosed() {}

void PF_MenuBar::OnMenuMove(PF_Point, unsigned int, PF_Message*) {}
