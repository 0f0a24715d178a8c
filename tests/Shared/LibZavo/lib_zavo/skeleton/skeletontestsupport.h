#pragma once
// Helpers shared by the skeleton tests: skeletons through their two stored
// forms, channel comparisons and small rigs.
#include "m_skeleton.h"
#include "pf_memstream.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"

#include <gtest/gtest.h>

#include <string>

constexpr float kHalfPi = 1.5707964f;

// The legacy block of a skeleton as written for `version`.
inline std::string LegacyText(M_Skeleton& skeleton, int version)
{
    PF_MemStream stream;
    stream.OpenWrite(256);
    stream.fVersion = version;
    skeleton.Save(&stream);
    return std::string(stream.Data(), static_cast<size_t>(stream.FileSize()));
}

// Reads a legacy block into `skeleton`; `error` receives the stream's error text.
inline bool ReadLegacy(M_Skeleton& skeleton, const std::string& text, int version, std::string* error = nullptr)
{
    PF_MemStream stream;
    stream.OpenRead(text.data(), static_cast<int>(text.size()));
    stream.fVersion = version;
    const bool read = skeleton.Load(&stream);
    if (error)
        *error = stream.fError.Buffer();
    return read;
}

inline std::string JSONText(M_Skeleton& skeleton)
{
    ZavoDocWriter writer(true);
    skeleton.Save(writer);
    return std::string(writer.text(), writer.length());
}

inline bool ReadJSON(M_Skeleton& skeleton, const std::string& text)
{
    ZavoDocReader reader;
    if (!reader.load(text.data(), text.size(), nullptr))
        return false;
    return ZavoDocReader::catchReadFailures([&] { skeleton.Load(reader); }, nullptr);
}

inline bool SameValue(PF_Vector2 a, PF_Vector2 b)
{
    return a.x == b.x && a.y == b.y;
}

template <class Value>
bool SameValue(Value a, Value b)
{
    return a == b;
}

// Keys (frames and values) of two channels of one class.
template <class Channel>
void ExpectSameKeys(Channel& a, Channel& b, const char* what)
{
    SCOPED_TRACE(what);
    ASSERT_EQ(a.CountKeys(), b.CountKeys());
    for (int k = 0; k < a.CountKeys(); ++k) {
        const int frame = a.GetKeyWhen(k);
        EXPECT_EQ(frame, b.GetKeyWhen(k));
        EXPECT_TRUE(SameValue(a.GetValue(frame), b.GetValue(frame))) << "key " << k;
    }
}

// A channel with one key at frame 0 holding `value`.
template <class Channel, class Value>
void ExpectSingleKey(Channel& channel, Value value, const char* what)
{
    SCOPED_TRACE(what);
    ASSERT_EQ(channel.CountKeys(), 1);
    EXPECT_EQ(channel.GetKeyWhen(0), 0);
    EXPECT_TRUE(SameValue(channel.GetValue(0), value));
}

// A bone of a test skeleton at frame 0 with a name, a parent, a rest angle
// and a position relative to its parent.
inline M_Bone* AddRigBone(M_Skeleton& skeleton, int parent, float angle, PF_Vector2 pos, float length)
{
    M_Bone* bone = skeleton.AddBone(0);
    bone->fParent = parent;
    bone->fAnimParent.SetValue(0, static_cast<float>(parent));
    bone->fAnimAngle.SetValue(0, angle);
    bone->fAnimPos.SetValue(0, pos);
    bone->fAngle = angle;
    bone->fPos = pos;
    bone->fLength = length;
    return bone;
}

// Every channel of the skeleton's bones evaluated at `frame`, and the bones'
// current values taken from them, as a bone layer's frame evaluation does.
inline void EvaluateAt(M_Skeleton& skeleton, int frame)
{
    for (int i = 0; i < skeleton.CountBones(); ++i) {
        M_Bone* b = skeleton.Bone(i);
        if (!b)
            continue;  // a slot left empty by a deletion
        for (AnimChannel* c : std::initializer_list<AnimChannel*>{&b->fAnimPos, &b->fAnimAngle, &b->fAnimScale,
                                                                   &b->fFlipH, &b->fFlipV, &b->fAnimParent,
                                                                   &b->fTargetBone, &b->fBoneDynamics})
            c->SetCurFrame(frame, kMuteHonoured);
        b->fPos = b->fAnimPos.value;
        b->fAngle = b->fAnimAngle.value;
        b->fScale = b->fAnimScale.value;
        b->fParent = InterpSetting::Nearest(b->fAnimParent.value);
    }
    skeleton.EvaluateFixedAngleBones();
    skeleton.UpdateBoneMatrix(-1);
}

inline PF_Vector2 Mapped(const PF_Matrix& m, PF_Vector2 p)
{
    m.Transform(p);
    return p;
}
