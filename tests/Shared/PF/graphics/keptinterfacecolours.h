/*
 * Copies the interface colours when a scope object is built and writes them back when it is
 * destroyed, so one test's theme does not reach the next. The list and the saved array share their
 * index. The array takes its length from the list, so a colour added to the list is kept without
 * further change.
 */
#pragma once
// Every interface colour, for tests that change them: KeptInterfaceColours
// puts them back when its scope ends.
#include "pf_colorops.h"

#include <iterator>

// A colour left out here would hold on to a test's value after the scope has ended.
inline rgb_color* const kInterfaceColours[] = {
    &PF_ColorOps::WindowBackground, &PF_ColorOps::Text, &PF_ColorOps::DisabledText,
    &PF_ColorOps::EditableText, &PF_ColorOps::SelectedText, &PF_ColorOps::TextHighlight,
    &PF_ColorOps::WidgetOutline, &PF_ColorOps::WidgetFill, &PF_ColorOps::WidgetHighlight,
    &PF_ColorOps::WidgetShadow, &PF_ColorOps::WidgetMark, &PF_ColorOps::ButtonGradient1,
    &PF_ColorOps::ButtonGradient2, &PF_ColorOps::TextBackground, &PF_ColorOps::DisabledTextBackground,
    &PF_ColorOps::Selection, &PF_ColorOps::BoxOutline, &PF_ColorOps::BoxGradient1,
    &PF_ColorOps::BoxGradient2, &PF_ColorOps::TabBackground, &PF_ColorOps::TabGradient1,
    &PF_ColorOps::TabGradient2, &PF_ColorOps::ToolTipBackground, &PF_ColorOps::ButtonDownBackground,
    &PF_ColorOps::ProgressBackground1, &PF_ColorOps::ProgressBackground2, &PF_ColorOps::ProgressGradient1,
    &PF_ColorOps::ProgressGradient2, &PF_ColorOps::ThumbGradient1, &PF_ColorOps::ThumbGradient2,
    &PF_ColorOps::HighlightColor, &PF_ColorOps::Shadow1, &PF_ColorOps::ListSelectionText,
    &PF_ColorOps::DarkHighlight, &PF_ColorOps::LightHighlight,
};

class KeptInterfaceColours {
public:
    KeptInterfaceColours()
    {
        for (size_t i = 0; i < std::size(kInterfaceColours); ++i)
            fSaved[i] = *kInterfaceColours[i];
    }
    ~KeptInterfaceColours()
    {
        for (size_t i = 0; i < std::size(kInterfaceColours); ++i)
            *kInterfaceColours[i] = fSaved[i];
    }
    // A copy would write the saved values back a second time, undoing changes made in between.
    KeptInterfaceColours(const KeptInterfaceColours&) = delete;
    KeptInterfaceColours& operator=(const KeptInterfaceColours&) = delete;

private:
    rgb_color fSaved[std::size(kInterfaceColours)];
};
