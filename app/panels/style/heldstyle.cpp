/*
 * Turns a style pointer into a key that can be looked up again: the constructor picks one of three
 * kinds, and Get searches the current lists by it.
 */
#include "heldstyle.h"

#include "commandcontext.h"
#include "m_mesh.h"
#include "m_shape.h"
#include "m_style.h"
#include "zavodoc.h"

HeldStyle::HeldStyle(ZavoDoc* doc, const ZavoLayer* layer, const M_Shape* shape, M_Style* style) : fDoc(doc)
{
    if (!style)
        return;
    if (shape) {
        fLayer = HeldLayer(doc, layer);
        fShape = shape;
        return;
    }
    for (int i = doc ? doc->CountStyles() - 1 : -1; i >= 0; --i)
        if (doc->Style(i) == style) {
            fUUID = style->fUUID;
            return;
        }
    // Reached when the document is null or does not list the style; the bare pointer must stay
    // valid.
    fFixed = style;
}

M_Style* HeldStyle::Get() const
{
    if (fFixed)
        return fFixed;
    if (fShape) {
        M_Mesh* mesh = CommandContext::MeshOf(fLayer.Get());
        for (int i = mesh ? mesh->CountShapes() - 1 : -1; i >= 0; --i)
            if (mesh->Shape(i) == fShape)
                return &mesh->Shape(i)->fMyStyle;
        return nullptr;
    }
    // A null document or empty UUID skips the search, so a default-constructed holder gives null.
    for (int i = fDoc && !fUUID.IsEmpty() ? fDoc->CountStyles() - 1 : -1; i >= 0; --i)
        if (M_Style* style = fDoc->Style(i); style && style->fUUID == fUUID)
            return style;
    return nullptr;
}
