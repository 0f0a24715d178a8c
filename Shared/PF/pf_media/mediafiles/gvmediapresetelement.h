#pragma once
#include <vector>

#include "gvmediapresetattribute.h"

// One element of a preset's tree. The preset owns every element; the parent and
// child links do not own.
class GVMediaPresetElement {
public:
    GVMediaPresetElement(const char* name, GVMediaPresetElement* parent);
    virtual ~GVMediaPresetElement();

    virtual const char* Name() const;
    virtual unsigned long NumChildren() const;
    // Null when `index` is not below the count.
    virtual GVMediaPresetElement* Child(unsigned long index) const;
    virtual GVMediaPresetElement* Parent() const;
    virtual unsigned long NumAttributes() const;
    // The empty text when `index` is not below the count.
    virtual const char* AttributeName(unsigned long index) const;
    // The value of the first attribute named like the one at `index`.
    virtual const char* AttributeValue(unsigned long index) const;
    // The value of the first attribute whose name matches regardless of letter case;
    // the empty text when `name` is empty or missing.
    virtual const char* Attribute(const char* name) const;
    virtual void AddChild(GVMediaPresetElement* child);
    // Takes the child out of the list; the preset still owns it.
    virtual void RemoveChild(unsigned long index);
    virtual void AddAttribute(const char* name, const char* value);

private:
    GVString fName;
    GVMediaPresetElement* fParent;
    std::vector<GVMediaPresetElement*> fChildren;
    std::vector<GVMediaPresetAttribute> fAttributes;
};
