/*
 * Implements property handles: an object pointer plus an index, looked up through Record() on each
 * access. A default handle has no object, so its reads give neutral values and its writes do
 * nothing. Numbers, times and text sit in separate fields of the record, and the setter's argument
 * type picks the field. Curve access goes through the animation layer, which is searched before a
 * new curve node is made.
 */
#include "fbxproperty.h"

#include <algorithm>

#include "fbxanimcurvenode.h"
#include "fbxanimlayer.h"
#include "fbxobject.h"

namespace zfbx {

namespace {

struct FileTypeNames {
    const char* type;
    const char* label;
};

FileTypeNames UserFileType(EFbxType type)
{
    switch (type) {
    case eFbxBool: return {"bool", ""};
    case eFbxInt: return {"int", "Integer"};
    case eFbxDouble: return {"double", "Number"};
    case eFbxDouble3: return {"Vector3D", "Vector"};
    case eFbxTime: return {"KTime", "Time"};
    default: return {"KString", ""};
    }
}

}  // namespace

FbxDataType FbxGetDataTypeFromEnum(EFbxType type)
{
    return FbxDataType{type};
}

// With checkDuplicate, an existing property of that name is returned whatever its type, and the
// requested type is not applied. A new property starts as not animatable, and its user flag is
// left to ModifyFlag.
FbxProperty FbxProperty::Create(FbxObject* object, const FbxDataType& type, const char* name,
                                const char* /*label*/, bool checkDuplicate)
{
    if (!object || !name)
        return FbxProperty();
    if (checkDuplicate)
        if (FbxProperty existing = object->FindProperty(name); existing.IsValid())
            return existing;
    const FileTypeNames names = UserFileType(type.type);
    return object->AddProperty(name, type.type, names.type, names.label, false);
}

FbxPropertyRecord* FbxProperty::Record() const
{
    return fObject ? &fObject->PropertyRecord(fIndex) : nullptr;
}

// The text belongs to the record, so the pointer must not outlive the object.
const char* FbxProperty::GetName() const
{
    return fObject ? Record()->name.c_str() : "";
}

EFbxType FbxProperty::GetPropertyDataType() const
{
    return fObject ? Record()->type : eFbxUndefined;
}

// Flags other than the two tested here are ignored.
void FbxProperty::ModifyFlag(FbxPropertyFlags::EFlags flag, bool on)
{
    if (!fObject)
        return;
    if (flag == FbxPropertyFlags::eUserDefined)
        Record()->userDefined = on;
    else if (flag == FbxPropertyFlags::eAnimatable)
        Record()->animatable = on;
}

bool FbxProperty::GetFlag(FbxPropertyFlags::EFlags flag) const
{
    if (!fObject)
        return false;
    if (flag == FbxPropertyFlags::eUserDefined)
        return Record()->userDefined;
    return flag == FbxPropertyFlags::eAnimatable && Record()->animatable;
}

void FbxProperty::Set(bool v) { Set(v ? 1.0 : 0.0); }
void FbxProperty::Set(int v) { Set(double(v)); }

void FbxProperty::Set(double v)
{
    // A single number fills all three parts of a vector property: Set(2.0) stores (2, 2, 2) there,
    // but (2, 0, 0) in a property of another type.
    if (auto* r = Record())
        r->number = r->type == eFbxDouble3 ? FbxDouble3(v, v, v) : FbxDouble3(v, 0, 0);
}

void FbxProperty::Set(const FbxDouble3& v)
{
    if (auto* r = Record())
        r->number = v;
}

void FbxProperty::Set(const FbxTime& v)
{
    if (auto* r = Record())
        r->ticks = v.Get();
}

void FbxProperty::Set(const char* v)
{
    if (auto* r = Record())
        r->text = v ? v : "";
}

bool FbxProperty::GetBool() const { return GetDouble() != 0; }
int FbxProperty::GetInt() const { return int(GetDouble()); }
double FbxProperty::GetDouble() const { return fObject ? Record()->number.x : 0; }
FbxDouble3 FbxProperty::GetDouble3() const { return fObject ? Record()->number : FbxDouble3(); }
FbxTime FbxProperty::GetTime() const { return FbxTime(fObject ? Record()->ticks : 0); }
std::string FbxProperty::GetString() const { return fObject ? Record()->text : std::string(); }

// Connecting an object twice keeps one entry and still returns true. The object is not owned;
// ForgetObject removes it from the list.
bool FbxProperty::ConnectSrcObject(FbxObject* object)
{
    auto* r = Record();
    if (!r || !object)
        return false;
    if (std::find(r->sources.begin(), r->sources.end(), object) == r->sources.end())
        r->sources.push_back(object);
    return true;
}

int FbxProperty::GetSrcObjectCount() const
{
    return fObject ? int(Record()->sources.size()) : 0;
}

FbxObject* FbxProperty::GetSrcObject(int index) const
{
    // An invalid handle has a count of 0, so it returns here before Record() could yield null.
    if (index < 0 || index >= GetSrcObjectCount())
        return nullptr;
    return Record()->sources[index];
}

FbxAnimCurveNode* FbxProperty::GetCurveNode(FbxAnimLayer* layer, bool create)
{
    if (!fObject || !layer)
        return nullptr;
    if (FbxAnimCurveNode* found = layer->FindCurveNode(fObject, GetName()))
        return found;
    if (!create)
        return nullptr;
    return FbxAnimCurveNode::CreateForProperty(*this, layer);
}

FbxAnimCurve* FbxProperty::GetCurve(FbxAnimLayer* layer, const char* component, bool create)
{
    FbxAnimCurveNode* node = GetCurveNode(layer, create);
    if (!node)
        return nullptr;
    // Without a component, the property's own name serves as the curve name.
    return node->GetCurve(component ? component : GetName(), create);
}

}  // namespace zfbx
