/*
 * Keeps one node of a preset's tree: its name, a link to its parent, links to its children and its
 * attributes, in the order they were added. Reading by index past the end gives null or empty text
 * instead of failing. Values are found through one search by name, which reading a value by index
 * also uses.
 */
#include "gvmediapresetelement.h"

GVMediaPresetElement::GVMediaPresetElement(const char* name, GVMediaPresetElement* parent)
    : fName(name), fParent(parent) {}

GVMediaPresetElement::~GVMediaPresetElement() = default;

const char* GVMediaPresetElement::Name() const {
    return fName.c_str();
}

unsigned long GVMediaPresetElement::NumChildren() const {
    return fChildren.size();
}

GVMediaPresetElement* GVMediaPresetElement::Child(unsigned long index) const {
    return index < fChildren.size() ? fChildren[index] : nullptr;
}

GVMediaPresetElement* GVMediaPresetElement::Parent() const {
    return fParent;
}

unsigned long GVMediaPresetElement::NumAttributes() const {
    return fAttributes.size();
}

const char* GVMediaPresetElement::AttributeName(unsigned long index) const {
    return index < fAttributes.size() ? fAttributes[index].fName.c_str() : "";
}

// Goes by name, not position: with "width"=1 and then "WIDTH"=2, index 1 also gives "1".
const char* GVMediaPresetElement::AttributeValue(unsigned long index) const {
    return Attribute(AttributeName(index));
}

// The result points into the stored attribute, so a later AddAttribute may leave it dangling.
const char* GVMediaPresetElement::Attribute(const char* name) const {
    if (!name || !*name)
        return "";
    // Equal regardless of case: same length and a case-blind match over it.
    const GVString wanted(name);
    for (const GVMediaPresetAttribute& attribute : fAttributes)
        if (attribute.fName.Len() == wanted.Len() && attribute.fName.CmpNoCase(name) == 0)
            return attribute.fValue.c_str();
    return "";
}

// Does not set the child's parent link, which is fixed at construction; the caller keeps the two
// in step.
void GVMediaPresetElement::AddChild(GVMediaPresetElement* child) {
    fChildren.push_back(child);
}

// Later children move down one place, so a loop that removes must not step past the child that
// slides into `index`.
void GVMediaPresetElement::RemoveChild(unsigned long index) {
    if (index < fChildren.size())
        fChildren.erase(fChildren.begin() + static_cast<long>(index));
}

void GVMediaPresetElement::AddAttribute(const char* name, const char* value) {
    fAttributes.push_back({GVString(name), GVString(value)});
}
