/*
 * Keeps a register of the places where event records store a view pointer, so that a closing view
 * can be replaced in all of them at once. A ViewField enters itself when made and leaves when
 * destroyed; Forget walks the register in between. The register holds addresses, so the pointer a
 * ViewField watches must live at least as long as the ViewField, which a record ensures by
 * declaring the view first.
 */
#include "viewfield.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

// Guards the list for registering, leaving and Forget, since records may be made on different
// threads.
std::mutex gFieldsLock;
std::vector<const ViewField*> gFields;

}  // namespace

ViewField::ViewField(ZavoView** field, ZavoView* fallback) : fField(field), fFallback(fallback)
{
    const std::lock_guard<std::mutex> lock(gFieldsLock);
    gFields.push_back(this);
}

ViewField::~ViewField()
{
    const std::lock_guard<std::mutex> lock(gFieldsLock);
    // Each object is in the list once, so this removes exactly its own entry; left behind, the
    // entry would make Forget read a destroyed object.
    std::erase(gFields, this);
}

// Must be called while the view is closing, before its address can be used again, since fields are
// matched by address alone.
void ViewField::Forget(const ZavoView* view)
{
    const std::lock_guard<std::mutex> lock(gFieldsLock);
    for (const ViewField* field : gFields) {
        // A field naming view A with fallback B turns to B when A closes. When B closes next, the
        // field and its fallback are the same view, so it becomes null.
        if (*field->fField == view)
            *field->fField = field->fFallback == view ? nullptr : field->fFallback;
    }
}
