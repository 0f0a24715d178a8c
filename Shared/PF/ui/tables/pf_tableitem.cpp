#include "pf_tableitem.h"

#include "pf_string.h"

#include <cstring>

PF_TableItem::PF_TableItem(PF_Object* object, int childIndex, int level, PF_TableItem* parent)
    : fObject(object), fChildIndex(childIndex), fLevel(level), fParent(parent)
{
}

const char* PF_TableItem::ClassName() const { return "PF_TableItem"; }

bool PF_TableItem::IsSubClassOf(const char* name) const
{
    return name && (strcmp(name, "PF_TableItem") == 0 || strcmp(name, "PF_Object") == 0);
}

const char* PF_TableItem::Description()
{
    PF_String own(PF_Object::Description());
    if (fObject) {
        own += " - ";
        own += fObject->Description();
    }
    DescriptionString() = own;
    return DescriptionString().Buffer();
}
