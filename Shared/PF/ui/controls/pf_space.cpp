#include "pf_space.h"

#include <cstring>

PF_Space::PF_Space(int width, int height) : PF_BaseWidget(FOLLOW_LEFT | FOLLOW_TOP, false)
{
    SetIsFlexibleView(true);
    fPreferredSize = PF_Point(width, height);
    SetShape(width, height);
}

PF_Space::~PF_Space() = default;

const char* PF_Space::ClassName() const { return "PF_Space"; }

bool PF_Space::IsSubClassOf(const char* name) const
{
    return (name && strcmp(name, "PF_Space") == 0) || PF_BaseWidget::IsSubClassOf(name);
}

PF_BaseWidget* PF_Space::Clone()
{
    auto* clone = new PF_Space(Width(), Height());
    static_cast<PF_BaseWidget&>(*clone) = *this;
    return clone;
}
