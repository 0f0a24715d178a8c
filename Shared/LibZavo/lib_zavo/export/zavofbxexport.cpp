#include "zavofbxexport.h"

#include "fbxobject.h"
#include "fbxproperty.h"

void TagFbxObjectAsOrviaStudio(void* object)
{
    auto* target = static_cast<zfbx::FbxObject*>(object);
    if (!target)
        return;
    zfbx::FbxProperty tag = zfbx::FbxProperty::Create(target, zfbx::FbxGetDataTypeFromEnum(zfbx::eFbxBool),
                                                      "JQZ_FBX", "", true);
    tag.ModifyFlag(zfbx::FbxPropertyFlags::eUserDefined, true);
    tag.Set(true);
}

std::string FbxSafeImageName(const std::string& layerName)
{
    constexpr size_t kMaxBytes = 100;
    std::string out;
    for (unsigned char c : layerName)
        out.push_back(c == '/' || c == '\\' || c < 0x20 || c == 0x7f ? '_' : char(c));
    // A leading dot would hide the file, and "." or ".." would name a folder.
    size_t dots = 0;
    while (dots < out.size() && out[dots] == '.')
        ++dots;
    out.replace(0, dots, std::string(dots, '_'));
    if (out.size() > kMaxBytes) {
        size_t cut = kMaxBytes;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xc0) == 0x80)
            --cut;  // never split a UTF-8 sequence
        out.resize(cut);
    }
    return out.empty() ? std::string("layer") : out;
}
