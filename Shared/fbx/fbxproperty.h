#pragma once
// A handle to one property of an FBX object (cheap to copy; valid while its object lives).
#include <string>

#include "fbxtime.h"
#include "fbxtypes.h"

namespace zfbx {

class FbxObject;
class FbxAnimLayer;
class FbxAnimCurve;
class FbxAnimCurveNode;
struct FbxPropertyRecord;

// Data types of user-defined properties.
struct FbxDataType {
    EFbxType type = eFbxUndefined;
};
FbxDataType FbxGetDataTypeFromEnum(EFbxType type);

struct FbxPropertyFlags {
    enum EFlags { eNone = 0, eAnimatable = 1, eUserDefined = 16 };
};

class FbxProperty {
public:
    FbxProperty() = default;

    // A user-defined property; with checkDuplicate an existing one of that name is returned.
    static FbxProperty Create(FbxObject* object, const FbxDataType& type, const char* name,
                              const char* label = "", bool checkDuplicate = true);

    bool IsValid() const { return fObject != nullptr; }
    const char* GetName() const;
    EFbxType GetPropertyDataType() const;
    FbxObject* GetFbxObject() const { return fObject; }

    void ModifyFlag(FbxPropertyFlags::EFlags flag, bool on);
    bool GetFlag(FbxPropertyFlags::EFlags flag) const;

    // Values; a value of another type than the property's is converted where it makes sense.
    void Set(bool v);
    void Set(int v);
    void Set(double v);
    void Set(const FbxDouble3& v);
    void Set(const FbxTime& v);
    void Set(const char* v);
    void Set(const std::string& v) { Set(v.c_str()); }
    bool GetBool() const;
    int GetInt() const;
    double GetDouble() const;
    FbxDouble3 GetDouble3() const;
    FbxTime GetTime() const;
    std::string GetString() const;

    bool ConnectSrcObject(FbxObject* object);
    int GetSrcObjectCount() const;
    FbxObject* GetSrcObject(int index) const;

    // The curve node that animates this property on a layer, made when missing if asked.
    FbxAnimCurveNode* GetCurveNode(FbxAnimLayer* layer, bool create = false);
    // One component's curve ("X", "Y", "Z"; null for a single-valued property).
    FbxAnimCurve* GetCurve(FbxAnimLayer* layer, const char* component = nullptr, bool create = false);

private:
    friend class FbxObject;
    FbxProperty(FbxObject* object, int index) : fObject(object), fIndex(index) {}
    FbxPropertyRecord* Record() const;

    FbxObject* fObject = nullptr;
    int fIndex = -1;
};

}  // namespace zfbx
