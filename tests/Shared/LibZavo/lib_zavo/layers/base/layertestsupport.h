#pragma once

#include "bonelayer.h"
#include "grouplayer.h"
#include "m_skeleton.h"
#include "pf_rect.h"
#include "xgraphics.h"
#include "zavodoc.h"
#include "zavodocreader.h"
#include "zavolayer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#define EXPECT_VEC2(v, ex, ey)       \
    do {                             \
        EXPECT_FLOAT_EQ((v).x, (ex)); \
        EXPECT_FLOAT_EQ((v).y, (ey)); \
    } while (0)
#define EXPECT_VEC3(v, ex, ey, ez)   \
    do {                             \
        EXPECT_FLOAT_EQ((v).x, (ex)); \
        EXPECT_FLOAT_EQ((v).y, (ey)); \
        EXPECT_FLOAT_EQ((v).z, (ez)); \
    } while (0)

// What a shell command prints on its standard output.
inline std::string CommandOutput(const std::string& command)
{
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            text.append(buffer, n);
        pclose(pipe);
    }
    return text;
}

// A layer whose one render pass fills a rectangle in layer coordinates with a
// flat colour, and which reads no keys of its own.
class TestLayer : public ZavoLayer {
public:
    TestLayer() = default;
    ZavoLayer* Clone() const override { return new TestLayer(*this); }
    int LayerType() const override { return fType; }
    bool LoadSelf(const ZavoDocReader&) override { return true; }
    int CountRenderPasses() override { return 1; }
    void RenderMe(ZavoDoc* doc, XGraphics* g, const PF_image* target, const PF_image*, int,
                  ZavoRenderOptions*) override
    {
        ++fPassesDrawn;
        if (g->AttachToImage(target) != 0)
            return;
        g->Push();
        PF_Matrix m;
        GetLayerTransform(doc ? doc->CurrentFrame() : 0, &m, nullptr);
        g->ApplyMatrix(m);
        g->SetColor(fColour);
        PF_Vector2 corners[5] = {{fLeft, fBottom}, {fRight, fBottom}, {fRight, fTop}, {fLeft, fTop}, {fLeft, fBottom}};
        g->BeginShape();
        for (int i = 0; i < 4; ++i)
            g->AddLine(&corners[i], 0.0f, 1.0f);
        g->EndShape();
        g->Pop();
    }

    int fType = LT_IMAGE;  // a leaf layer that depth of field blurs; never a vector layer, which has a mesh
    // The filled square in layer units (y up; half the image height is 1).
    float fLeft = -0.2f, fBottom = -0.2f, fRight = 0.2f, fTop = 0.2f;
    rgb_color fColour{255, 0, 0, 255};
    int fPassesDrawn = 0;

protected:
    TestLayer(const TestLayer& other)
        : ZavoLayer(other), fType(other.fType), fLeft(other.fLeft), fBottom(other.fBottom), fRight(other.fRight),
          fTop(other.fTop), fColour(other.fColour)
    {
    }
};

// A group of another layer type (particle, switch) for the tree walks. A bone
// layer underneath, since code that meets a switch layer takes it for one.
class TypedGroup : public BoneLayer {
public:
    explicit TypedGroup(int type) : fType(type) {}
    int LayerType() const override { return fType; }
    bool UsesBaseAsSource() const override { return fBaseAsSource; }
    AnimString* SwitchKeys() override { return fType == LT_SWITCH ? &fSwitch : nullptr; }

    int fType;
    bool fBaseAsSource = false;
    AnimString fSwitch;
};

// Reads one layer object into the layer; the reader's exceptions pass through.
inline bool LoadLayerJSON(ZavoLayer& layer, const std::string& json)
{
    ZavoDocReader reader;
    if (!reader.load(json.data(), json.size(), nullptr))
        return false;
    return layer.Load(reader);
}

// A bone of a test skeleton with a given name and parent, resting at angle 0.
inline M_Bone* AddTestBone(M_Skeleton& skeleton, const char* name, int parent)
{
    M_Bone* bone = skeleton.AddBone(0);
    bone->fName = name;  // as a document may store it: SetName would drop double quotes
    bone->fParent = parent;
    bone->fAnimParent.SetValue(0, static_cast<float>(parent));
    bone->fAnimAngle.SetValue(0, 0.0f);
    bone->fAngle = 0.0f;
    return bone;
}
