#pragma once
// Base of every object of an FBX scene: a name, a unique id and typed properties.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fbxproperty.h"

namespace zfbx {

class FbxManager;
class FbxScene;
class FbxWriteContext;

// One property's value and its links; owned by its object.
struct FbxPropertyRecord {
    std::string name;
    EFbxType type = eFbxUndefined;
    std::string fileType;   // the type name written to the file ("Lcl Translation", "ColorRGB" ...)
    std::string fileLabel;  // the second type name ("Vector", "Color", "Number" ...)
    bool animatable = false;
    bool userDefined = false;
    FbxDouble3 number;  // bool, int and double use x
    int64_t ticks = 0;
    std::string text;
    std::vector<FbxObject*> sources;  // objects connected to this property (not owned)
};

class FbxObject {
public:
    FbxObject(const FbxObject&) = delete;
    FbxObject& operator=(const FbxObject&) = delete;
    virtual ~FbxObject();

    const std::string& GetName() const { return fName; }
    void SetName(const char* name) { fName = name ? name : ""; }
    int64_t GetUniqueID() const { return fId; }
    FbxManager* GetFbxManager() const { return fManager; }
    FbxScene* GetScene() const { return fScene; }

    // Frees the object at once; every link to it is removed.
    void Destroy();

    FbxProperty FindProperty(const char* name) const;
    int PropertyCount() const { return int(fProperties.size()); }
    FbxPropertyRecord& PropertyRecord(int index) { return *fProperties[index]; }
    const FbxPropertyRecord& PropertyRecord(int index) const { return *fProperties[index]; }

    // What the writer needs: the record kind in "Objects" (null when the object is written
    // elsewhere or not at all), its subtype, and the object's own body and links.
    virtual const char* FbxObjectType() const { return nullptr; }
    virtual const char* FbxObjectSubType() const { return ""; }
    virtual const char* FbxNamePrefix() const { return FbxObjectType(); }
    virtual void WriteObject(FbxWriteContext& out) const;  // the record: header, then body
    virtual void WriteBody(FbxWriteContext&) const {}
    virtual void WriteConnections(FbxWriteContext&) const {}
    virtual void CountDefinitions(FbxWriteContext& out) const;

    // Called when another object goes away, so no dangling link remains.
    virtual void ForgetObject(FbxObject* gone);

protected:
    FbxObject(FbxManager* manager, FbxScene* scene, const char* name);

    FbxProperty AddProperty(const char* name, EFbxType type, const char* fileType, const char* fileLabel,
                            bool animatable);

private:
    friend class FbxProperty;
    friend class FbxManager;

    FbxManager* fManager;
    FbxScene* fScene;
    std::string fName;
    int64_t fId;
    std::vector<std::unique_ptr<FbxPropertyRecord>> fProperties;
};

}  // namespace zfbx
