#include "fbxfiletexture.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "fbxmanager.h"
#include "fbxscene.h"
#include "fbxwritecontext.h"
#include "pf_regularfile.h"

namespace zfbx {

namespace {

// Whole-file read for embedding; a file that cannot be read is referred to by path only.
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes)
{
    // A FIFO named as a texture would wait for a writer for ever.
    FILE* file = PF_RegularFile::OpenForReading(path.c_str());
    if (!file)
        return false;
    bytes.clear();
    uint8_t block[65536];
    size_t got = 0;
    while ((got = std::fread(block, 1, sizeof(block), file)) > 0)
        bytes.insert(bytes.end(), block, block + got);
    const bool failed = std::ferror(file);
    std::fclose(file);
    return !failed;
}

const char* AlphaSourceName(FbxFileTexture::EAlphaSource source)
{
    switch (source) {
    case FbxFileTexture::eRGBIntensity: return "RGB_Intensity";
    case FbxFileTexture::eBlack: return "Alpha_Black";
    default: return "None";
    }
}

}  // namespace

FbxFileTexture* FbxFileTexture::Create(FbxScene* scene, const char* name)
{
    return scene ? scene->GetFbxManager()->Make<FbxFileTexture>(scene, name) : nullptr;
}

FbxFileTexture::FbxFileTexture(FbxManager* manager, FbxScene* scene, const char* name)
    : FbxObject(manager, scene, name), fVideoId(manager->NextUniqueId())
{
    fTextureUse = AddProperty("TextureTypeUse", eFbxInt, "enum", "", false);
    fUseMaterial = AddProperty("UseMaterial", eFbxBool, "bool", "", false);
    fSwapUV = AddProperty("UVSwap", eFbxBool, "bool", "", false);
    fTranslation = AddProperty("Translation", eFbxDouble3, "Vector", "", true);
    fRotation = AddProperty("Rotation", eFbxDouble3, "Vector", "", true);
    fScaling = AddProperty("Scaling", eFbxDouble3, "Vector", "", true);
    fScaling.Set(FbxDouble3(1, 1, 1));
    UVSet = AddProperty("UVSet", eFbxString, "KString", "", false);
    UVSet.Set("default");
}

bool FbxFileTexture::SetFileName(const char* path)
{
    fFileName = path ? path : "";
    return true;
}

void FbxFileTexture::WriteVideo(FbxWriteContext& out) const
{
    const std::string name = GetName();
    out.BeginObject("Video", fVideoId, name, "Video", "Clip");
    out.Leaf("Type", std::string("Clip"));
    out.Out().BeginNode("Properties70");
    out.Out().BeginNode("P");
    for (const char* s : {"Path", "KString", "XRefUrl", ""})
        out.Out().AddString(s);
    out.Out().AddString(fFileName);
    out.Out().EndNode();
    out.Out().EndNode();
    out.Leaf("UseMipMap", int32_t(0));
    out.Leaf("Filename", fFileName);
    out.Leaf("RelativeFilename", fFileName);
    std::vector<uint8_t> bytes;
    if (out.EmbedMedia() && !fFileName.empty() && ReadFileBytes(fFileName, bytes)) {
        out.Out().BeginNode("Content");
        out.Out().AddRaw(bytes);
        out.Out().EndNode();
    }
    out.Out().EndNode();
}

void FbxFileTexture::WriteBody(FbxWriteContext& out) const
{
    out.Leaf("Type", std::string("TextureVideoClip"));
    out.Leaf("Version", int32_t(202));
    out.Leaf("TextureName", GetName() + std::string("\0\x01Texture", 9));
    out.WriteProperties(*this);
    out.Leaf("Media", GetName() + std::string("\0\x01Video", 7));
    out.Leaf("FileName", fFileName);
    out.Leaf("RelativeFilename", fFileName);
    auto pair = [&out](const char* name, double a, double b) {
        out.Out().BeginNode(name);
        out.Out().AddDouble(a);
        out.Out().AddDouble(b);
        out.Out().EndNode();
    };
    const FbxDouble3 t = fTranslation.GetDouble3(), s = fScaling.GetDouble3();
    pair("ModelUVTranslation", t.x, t.y);
    pair("ModelUVScaling", s.x, s.y);
    out.Leaf("Texture_Alpha_Source", std::string(AlphaSourceName(fAlphaSource)));
    out.Out().BeginNode("Cropping");
    for (int i = 0; i < 4; ++i)
        out.Out().AddInt32(0);
    out.Out().EndNode();
}

void FbxFileTexture::WriteObject(FbxWriteContext& out) const
{
    FbxObject::WriteObject(out);
    WriteVideo(out);
}

void FbxFileTexture::WriteConnections(FbxWriteContext& out) const
{
    out.ConnectObject(fVideoId, GetUniqueID());
}

void FbxFileTexture::CountDefinitions(FbxWriteContext& out) const
{
    out.CountObject("Texture");
    out.CountObject("Video");
}

}  // namespace zfbx
