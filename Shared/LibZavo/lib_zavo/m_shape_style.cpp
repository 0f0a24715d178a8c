// The style side of a shape: its own style and its inherited document styles.
#include "m_shape.h"

#include "m_shapestyle.h"
#include "pf_error.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"

#include <cstring>

// Copies the style by saving it to a writer in memory and loading it back here with the same omit
// flags. Copying a shape to itself or from null changes nothing.
void M_Shape::CopyStyleProperties(M_Shape* from, bool omitFill, bool omitLine, const char* path, ZavoDoc*)
{
    if (!from || from == this)
        return;
    // Through a snapshot, so that a group left out keeps this shape's own values.
    ZavoDocWriter writer(true);
    from->fMyStyle.Save(writer, omitFill, omitLine, path);
    ZavoDocReader reader;
    PF_Error* error = nullptr;
    if (reader.loadFromWriter(writer, &error)) {
        ZavoDocReader::catchReadFailures(
            [&] { (void)fMyStyle.Load(reader, omitFill, omitLine, path, nullptr); }, &error);
    }
    delete error;
    // These fields lie outside the snapshot, so they are copied whatever the omit flags say and
    // even when the load failed. The inherited style pointers are shared with the source shape,
    // not cloned.
    f3DThickness = from->f3DThickness;
    fInheritedStyleName = from->fInheritedStyleName;
    fInheritedStyle = from->fInheritedStyle;
    fInheritedStyleName2 = from->fInheritedStyleName2;
    fInheritedStyle2 = from->fInheritedStyle2;
}

bool M_Shape::ArePropertiesEqual(const M_Shape* other) const
{
    // Inherited styles are compared by name, not by pointer.
    return std::strcmp(fInheritedStyleName.Buffer(), other->fInheritedStyleName.Buffer()) == 0 &&
           std::strcmp(fInheritedStyleName2.Buffer(), other->fInheritedStyleName2.Buffer()) == 0 &&
           fMyStyle.ArePropertiesEqual(&other->fMyStyle);
}

void M_Shape::RemoveStyles()
{
    // Names and pointers are cleared together so that the two never disagree.
    fInheritedStyleName = "";
    fInheritedStyleName2 = "";
    fInheritedStyle = nullptr;
    fInheritedStyle2 = nullptr;
}

void M_Shape::MakePlain()
{
    RemoveStyles();
    fMyStyle.fBrushName = "";
    fMyStyle.fBrush = nullptr;
    // Inherited styles are merely unlinked above, but the shape's own effects are deleted.
    // Deleting null does nothing, and the pointers are reset afterwards because fMyStyle lives on.
    delete fMyStyle.fFillStyle;
    delete fMyStyle.fFillStyle2;
    delete fMyStyle.fLineStyle;
    fMyStyle.fFillStyle = nullptr;
    fMyStyle.fFillStyle2 = nullptr;
    fMyStyle.fLineStyle = nullptr;
}

bool M_Shape::HasPositionDependentStyles() const
{
    // Either inherited style may be null, as may any effect within a style. The casts give the
    // list a single pointer type.
    for (const M_Style* style : {&fMyStyle, static_cast<const M_Style*>(fInheritedStyle),
                                 static_cast<const M_Style*>(fInheritedStyle2)}) {
        if (!style)
            continue;
        for (const M_ShapeStyle* effect : {style->fFillStyle, style->fFillStyle2, style->fLineStyle}) {
            if (effect && effect->IsPositionDependent())
                return true;
        }
    }
    return false;
}
