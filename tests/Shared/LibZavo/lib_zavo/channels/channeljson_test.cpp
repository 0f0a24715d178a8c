// The JSON channel object of every channel class: layout, round trips through the
// file and the snapshot forms, copying, short value arrays and wrong kinds.
#include "animbool.h"
#include "animcolor.h"
#include "animstring.h"
#include "animval.h"
#include "animvec2.h"
#include "animvec3.h"
#include "pf_error.h"
#include "pf_memstream.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Goes to both the writer and the reader to select the file form. The tests take the text itself
// from memory and not from this path.
constexpr const char* kDocPath = "/tmp/channeljson_test/scene.zavoproj";
constexpr int kLegacyVersion = 56;  // the current legacy text version

// The writer's constructor picks the form: with a document path it writes the file form, without
// one the snapshot form. The text is copied out before the writer is destroyed.
std::string SaveText(AnimChannel& ch, bool fileSave, bool withActions = true, bool actionsOnly = false)
{
    std::unique_ptr<ZavoDocWriter> writer =
        fileSave ? std::make_unique<ZavoDocWriter>(kDocPath, nullptr, false) : std::make_unique<ZavoDocWriter>(false);
    ch.Save(*writer, withActions, actionsOnly);
    EXPECT_TRUE(writer->isComplete());
    return std::string(writer->text(), writer->length());
}

// A reader without a document path reads the snapshot form, so the path has to be set before the
// channel loads. A failed assertion leaves this helper but not the test that called it.
void LoadText(AnimChannel& ch, const std::string& text, bool fileRead, bool actionsOnly = false)
{
    ZavoDocReader reader;
    PF_Error* error = nullptr;
    ASSERT_TRUE(reader.load(text.data(), text.size(), &error)) << text;
    if (fileRead)
        reader.fDocPath = PF_Path(kDocPath);
    EXPECT_TRUE(ch.Load(reader, true, actionsOnly));
}

TEST(ChannelJSON, WorkedExampleInBothForms)
{
    AnimVal ch;
    ch.SetValue(24, 1.5f);
    // Left without its closing brace so that the snapshot expectation can append the "f" member,
    // which the file form doesn't have.
    const std::string key = R"({"im":1,"v1":0.1,"v2":0.5,"in":1,"h":0,"s":false,"t":0)";
    EXPECT_EQ(SaveText(ch, true), R"({"type":"Val","ref":false,"mute":false,"when":[0,24],"val":[0.0,1.5],"interp":[)" +
                                      key + "}," + key + "}]}");
    ch.SetKeySelected(24, true);
    EXPECT_EQ(SaveText(ch, false), R"({"type":"Val","ref":false,"mute":false,"when":[0,24],"val":[0.0,1.5],"interp":[)" +
                                       key + R"(,"f":0},)" + key + R"(,"f":1}]})");
    // With the keys left out by one flag and the actions by the other, just the type remains.
    EXPECT_EQ(SaveText(ch, false, false, true), R"({"type":"Val"})");
}

// Keys on 0, 10 and 30, a Bezier key with its own handles, a muted flag and one
// action with keys of its own.
template <class C, class T>
void Fill(C& ch, T a, T b, T c)
{
    ch.SetValue(0, a);
    ch.SetValue(10, b);
    ch.SetValue(30, c);
    InterpSetting s;
    ch.GetKeyInterp(10, s);
    s.interpMode = INTERP_BEZIER;
    // ExpectRoundTrip looks for this angle and the percentage below in element 0 of the loaded
    // setting.
    s.SetBezierOutAngle(-1, 0.25f);
    s.SetBezierInPercentage(-1, 0.5f);
    s.hold = 2;
    s.stagger = true;
    s.tags = 5;
    ch.SetKeyInterp(10, s);
    ch.SetKeyInterp(30, INTERP_NOISY, 0.3f, 0.7f);
    // While a pose is active, SetValue edits that action. "wave" is created here with the shared
    // first key at 0, and the next line adds one at 12, hence the two keys that ExpectRoundTrip
    // counts.
    ch.SetActivePose("wave");
    ch.SetValue(12, c);
    // Null goes back to the channel's own keys, so what the callers do next acts on those.
    ch.SetActivePose(nullptr);
    ch.Mute(true);
}

// Saves, loads into a new channel and saves again; both texts must match. Equal texts alone would
// not reveal a field that the writer and the reader both ignore, so the settings made by Fill are
// also checked one by one, and sameValues compares what is particular to the class.
template <class C>
void ExpectRoundTrip(C& source, const std::function<void(C&, C&)>& sameValues)
{
    for (bool file : {true, false}) {
        SCOPED_TRACE(file ? "file" : "snapshot");
        const std::string text = SaveText(source, file);
        C loaded;
        LoadText(loaded, text, file);
        EXPECT_EQ(SaveText(loaded, file), text);
        // Stops here on a mismatch, since the next check takes its index from the key count. The
        // last key is at 30 even for split channels, whose added keys lie at 20 or 5.
        ASSERT_EQ(loaded.CountKeys(), source.CountKeys());
        EXPECT_EQ(loaded.GetKeyWhen(loaded.CountKeys() - 1), 30);
        EXPECT_TRUE(loaded.IsMuted());
        // A split channel's own settings are rebuilt from its dimension channels.
        AnimChannel& keyed = loaded.AreDimensionsSplit() ? *static_cast<AnimChannel*>(loaded.DimensionChannel(0)) : loaded;
        InterpSetting s;
        keyed.GetKeyInterp(10, s);
        EXPECT_EQ(s.interpMode, INTERP_BEZIER);
        EXPECT_FLOAT_EQ(s.bezierOutAngle[0], 0.25f);
        EXPECT_FLOAT_EQ(s.bezierInPercentage[0], 0.5f);
        EXPECT_EQ(s.hold, 2);
        EXPECT_TRUE(s.stagger);
        EXPECT_EQ(s.tags, 5);
        ASSERT_EQ(loaded.CountActions(), 1);
        EXPECT_STREQ(loaded.ActionAt(0)->fName.Buffer(), "wave");
        EXPECT_EQ(loaded.ActionAt(0)->CountKeys(), 2);
        sameValues(source, loaded);
    }
}

TEST(ChannelJSON, EveryClassRoundTripsInBothForms)
{
    AnimVal val;
    Fill(val, 0.5f, -2.25f, 4.0f);
    ExpectRoundTrip<AnimVal>(val, [](AnimVal& a, AnimVal& b) {
        EXPECT_FLOAT_EQ(b.GetValueByID(1), -2.25f);
        // Frame 20 lies between the keys at 10 and 30, so this compares an interpolated value and
        // with it the settings of the key at 10.
        EXPECT_FLOAT_EQ(b.GetValue(20), a.GetValue(20));
    });
    AnimBool flag;
    Fill(flag, false, true, false);
    // Bools don't blend: frame 15 lies between true at 10 and false at 30 and still shows true.
    ExpectRoundTrip<AnimBool>(flag, [](AnimBool&, AnimBool& b) { EXPECT_TRUE(b.GetValue(15)); });
    AnimString text;
    Fill(text, "a", "b \"quoted\"", "\xc3\xa9t\xc3\xa9");
    ExpectRoundTrip<AnimString>(text, [](AnimString&, AnimString& b) {
        EXPECT_STREQ(b.GetValue(10), "b \"quoted\"");
        // Frame 40 is past the last key and shows its text. The bytes are accented letters in
        // UTF-8, which must come through unchanged.
        EXPECT_STREQ(b.GetValue(40), "\xc3\xa9t\xc3\xa9");
    });
    AnimColor color;
    Fill(color, PF_ColorVector{1.0f, 0.0f, 0.0f, 1.0f}, PF_ColorVector{0.0f, 0.5f, 0.25f, 0.75f},
         PF_ColorVector{0.0f, 0.0f, 1.0f, 0.5f});
    ExpectRoundTrip<AnimColor>(color, [](AnimColor&, AnimColor& b) {
        // The key at 10 has a different number in each component, so components exchanged on the
        // way would show up.
        const PF_ColorVector c = b.GetValueByID(1);
        EXPECT_FLOAT_EQ(c.g, 0.5f);
        EXPECT_FLOAT_EQ(c.b, 0.25f);
        EXPECT_FLOAT_EQ(c.a, 0.75f);
    });
    AnimVec2 vec2;
    Fill(vec2, PF_Vector2(1.0f, 2.0f), PF_Vector2(-3.5f, 4.0f), PF_Vector2(0.0f, 8.0f));
    // Splitting comes after Fill, so the dimension channels start with the keys at 0, 10 and 30.
    // The extra y key at 20 then gives that channel four keys, with 20 at index 2.
    vec2.SplitDimensions(true);
    vec2.DimensionChannel(1)->SetValue(20, 6.0f);
    ExpectRoundTrip<AnimVec2>(vec2, [](AnimVec2& a, AnimVec2& b) {
        ASSERT_TRUE(b.AreDimensionsSplit());
        EXPECT_EQ(b.DimensionChannel(1)->CountKeys(), 4);
        EXPECT_FLOAT_EQ(b.DimensionChannel(1)->GetValueByID(2), 6.0f);
        EXPECT_FLOAT_EQ(b.GetValue(20).y, a.GetValue(20).y);
    });
    AnimVec3 vec3;
    Fill(vec3, PF_Vector3(1.0f, 2.0f, 3.0f), PF_Vector3(-1.0f, 0.5f, 9.0f), PF_Vector3(0.0f, 0.0f, -7.0f));
    vec3.SplitDimensions(true);
    vec3.DimensionChannel(2)->SetValue(5, 1.0f);
    ExpectRoundTrip<AnimVec3>(vec3, [](AnimVec3&, AnimVec3& b) {
        ASSERT_TRUE(b.AreDimensionsSplit());
        EXPECT_EQ(b.DimensionChannel(2)->CountKeys(), 4);
        EXPECT_FLOAT_EQ(b.GetValueByID(2).z, 9.0f);  // keys 0, 5, 10, 30
    });
}

TEST(ChannelJSON, CopyGoesThroughASnapshot)
{
    AnimVec3 source;
    Fill(source, PF_Vector3(1.0f, 2.0f, 3.0f), PF_Vector3(4.0f, 5.0f, 6.0f), PF_Vector3(7.0f, 8.0f, 9.0f));
    source.SplitDimensions(true);
    // Selection is part of the snapshot form and not of the file form, so a copy that keeps it
    // shows which form Copy went through.
    source.SetKeySelected(30, true);
    AnimVec3 copy;
    copy.Copy(source, true, false);
    EXPECT_EQ(SaveText(copy, false), SaveText(source, false));
    EXPECT_TRUE(copy.IsKeySelected(30));

    AnimVal actionsOnly;
    actionsOnly.SetValue(7, 3.0f);
    AnimVal withAction;
    Fill(withAction, 1.0f, 2.0f, 3.0f);
    // With the last flag set, the target keeps its own keys, at 0 and 7, and takes over the
    // action. Had the keys been copied too, it would have the three keys of the source.
    actionsOnly.Copy(withAction, true, true);
    EXPECT_EQ(actionsOnly.CountKeys(), 2);
    EXPECT_EQ(actionsOnly.CountActions(), 1);
}

TEST(ChannelJSON, ShortValueArraysFillNewSlotsWithTheClassDefault)
{
    // Builds the list [0,1,...,39]. With one value for forty frames, 39 slots get nothing from the
    // text and must show the default of their class, not leftover memory.
    std::string when = "[0";
    for (int i = 1; i < 40; ++i)
        when += "," + std::to_string(i);
    when += "]";
    AnimVal val;
    LoadText(val, R"({"when":)" + when + R"(,"val":[2.5]})", false);
    ASSERT_EQ(val.CountKeys(), 40);
    EXPECT_FLOAT_EQ(val.GetValueByID(0), 2.5f);
    EXPECT_FLOAT_EQ(val.GetValueByID(39), 0.0f);
    AnimBool flag;
    LoadText(flag, R"({"when":)" + when + R"(,"val":[true]})", false);
    EXPECT_FALSE(flag.GetValue(39));
    AnimString text;
    LoadText(text, R"({"when":)" + when + R"(,"val":["x"]})", false);
    EXPECT_STREQ(text.GetValue(39), "");
    AnimColor color;
    LoadText(color, R"({"when":)" + when + "}", false);
    // There is no "val" member at all here. A colour's default is opaque, so a slot filled with
    // plain zeros would fail this check.
    EXPECT_FLOAT_EQ(color.GetValueByID(39).a, 1.0f);
}

TEST(ChannelJSON, WrongKindsRaiseTypeErrors)
{
    // One malformed document: the channel class to load it into, and the names of the expected and
    // the found kind that the exception must carry.
    struct Case {
        std::function<AnimChannel*()> make;
        const char* text;
        const char* expected;
        const char* found;
    };
    const auto val = [] { return static_cast<AnimChannel*>(new AnimVal); };
    // No conversion is made between kinds: "1" is not a number, 1 and 0 are not bools, 0.5 is not
    // an integer and -1 is not an unsigned one. The cases reach down into settings, handles,
    // actions and split dimensions.
    const Case cases[] = {
        {val, R"({"when":[0],"val":["1"]})", "DOUBLE", "STRING"},
        {val, R"({"when":5})", "ARRAY", "INT"},
        {val, R"({"when":[0.5]})", "INT", "DOUBLE"},
        {val, R"({"ref":1})", "BOOL", "INT"},
        {val, R"({"when":[0],"interp":[3]})", "OBJECT", "INT"},
        {val, R"({"when":[0],"interp":[{"s":0}]})", "BOOL", "INT"},
        {val, R"({"when":[0],"interp":[{"f":-1}]})", "UINT", "INT"},
        {val, R"({"when":[0],"interp":[{"im":9,"b":{}}]})", "ARRAY", "OBJECT"},
        {val, R"({"actions":[{"name":3,"pose":{}}]})", "STRING", "INT"},
        {val, R"({"actions":[{"pose":[]}]})", "OBJECT", "ARRAY"},
        {[] { return static_cast<AnimChannel*>(new AnimBool); }, R"({"when":[0],"val":[1]})", "BOOL", "INT"},
        {[] { return static_cast<AnimChannel*>(new AnimString); }, R"({"when":[0],"val":[1.0]})", "STRING", "DOUBLE"},
        {[] { return static_cast<AnimChannel*>(new AnimColor); }, R"({"when":[0],"val":[{"r":true}]})", "DOUBLE", "BOOL"},
        {[] { return static_cast<AnimChannel*>(new AnimVec2); }, R"({"when":[0],"val":[[1.0]]})", "OBJECT", "ARRAY"},
        {[] { return static_cast<AnimChannel*>(new AnimVec3); }, R"({"split":[true]})", "OBJECT", "BOOL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Owns the channel, so it is freed on the normal path and when an assertion returns early.
        // It is declared outside the try block because it is used again after the exception.
        std::unique_ptr<AnimChannel> ch(c.make());
        ZavoDocReader reader;
        PF_Error* error = nullptr;
        ASSERT_TRUE(reader.load(c.text, std::char_traits<char>::length(c.text), &error));
        // The mismatch arrives as an exception and not as a false result, so a Load that returns
        // at all is a failure.
        try {
            ch->Load(reader, true, false);
            ADD_FAILURE() << "no type mismatch";
        } catch (const PF_DocumentReader::TypeMismatch& mismatch) {
            EXPECT_STREQ(mismatch.fExpected.Buffer(), c.expected);
            EXPECT_STREQ(mismatch.fFound.Buffer(), c.found);
        }
        ch->SetCurFrame(3, kMuteHonoured);  // still a usable channel
    }
}

TEST(ChannelJSON, FileFormDropsEmptyActionsAndSortsKeys)
{
    AnimVal ch;
    // Naming an unknown pose creates its action. "A" gets no key of its own before "B" takes over,
    // which makes it the empty action of this test.
    ch.SetActivePose("A");
    ch.SetActivePose("B");
    ch.SetValue(5, 1.0f);
    ch.SetActivePose("C");
    ch.SetValue(8, 2.0f);
    ch.SetActivePose(nullptr);
    ch.SetValue(20, 1.0f);
    // The first number of a pose key is the index of its action: 2 is "C", after "A" and "B".
    ch.SetKeyInterp(20, INTERP_POSE, 2.0f, 0.0f);
    const std::string file = SaveText(ch, true);
    // Without "A" the file lists "B" and "C" as 0 and 1, so the written index drops from 2 to 1.
    // The snapshot below keeps "A" and therefore the index 2.
    EXPECT_NE(file.find(R"("im":6,"v1":1.0)"), std::string::npos) << file;
    EXPECT_EQ(file.find(R"("name":"A")"), std::string::npos);
    const std::string snapshot = SaveText(ch, false);
    EXPECT_NE(snapshot.find(R"("im":6,"v1":2.0)"), std::string::npos) << snapshot;
    EXPECT_NE(snapshot.find(R"("name":"A")"), std::string::npos);
    ch.SetKeyInterp(20, INTERP_POSE, 0.0f, 0.0f);  // the empty action
    // A pose key whose action is left out is written as a smooth key, mode 1. The next check finds
    // the channel's own key smooth too, so saving to a file can change the live channel.
    EXPECT_NE(SaveText(ch, true).find(R"("im":1,"v1":0.0)"), std::string::npos);
    EXPECT_EQ(ch.GetKeyInterpMode(20), INTERP_SMOOTH);

    AnimVal loaded;
    // Frame 10 occurs twice and out of order. The file form sorts the keys and keeps one of each
    // frame, giving 0 and 10; the snapshot form below keeps all three.
    LoadText(loaded, R"({"when":[10,0,10],"val":[1.0,2.0,3.0]})", true);
    ASSERT_EQ(loaded.CountKeys(), 2);
    EXPECT_EQ(loaded.GetKeyWhen(0), 0);
    EXPECT_EQ(loaded.GetKeyWhen(1), 10);
    LoadText(loaded, R"({"when":[10,0,10],"val":[1.0,2.0,3.0]})", false);
    EXPECT_EQ(loaded.CountKeys(), 3);
}

TEST(ChannelJSON, PartialMembersKeepWhatTheSlotsHeld)
{
    AnimVec3 vec;
    vec.SetValue(0, PF_Vector3(1.0f, 2.0f, 3.0f));
    // The value names x alone and is ignored as a whole. The settings work the other way: each
    // member present is applied, and the missing ones, such as the second value 0.5, stay as they
    // were.
    LoadText(vec, R"({"when":[0],"val":[{"x":5.0}],"interp":[{"im":9,"b":[{"ao":0.5}]}]})", false);
    EXPECT_FLOAT_EQ(vec.GetValueByID(0).x, 1.0f);  // a value needs all its members
    InterpSetting s;
    vec.GetKeyInterpByID(0, s);
    EXPECT_EQ(s.interpMode, INTERP_BEZIER);
    EXPECT_FLOAT_EQ(s.bezierOutAngle[0], 0.5f);
    EXPECT_FLOAT_EQ(s.val2, 0.5f);

    AnimColor color;
    color.SetValue(0, PF_ColorVector{0.5f, 0.5f, 0.5f, 0.5f});
    // Without "g" the colour is incomplete, so r stays 0.5 although the text gives 1.0.
    LoadText(color, R"({"when":[0],"val":[{"r":1.0,"b":1.0,"a":1.0}]})", false);
    EXPECT_FLOAT_EQ(color.GetValueByID(0).r, 0.5f);

    AnimVal val;
    // Handles given without "im" don't turn the key into a Bezier key. The "f" member would select
    // the key in a snapshot.
    LoadText(val, R"({"when":[0],"interp":[{"b":[{"ao":0.5}],"f":1}]})", true);
    val.GetKeyInterpByID(0, s);
    EXPECT_NE(s.interpMode, INTERP_BEZIER);
    EXPECT_FALSE(val.IsKeySelectedByID(0));  // files never restore selection
}

// Handles beyond what the editors store (a damaged or foreign file) read back
// limited as the editors limit them, so the motion between the keys stays a number.
TEST(ChannelJSON, DamagedBezierHandlesReadLimited)
{
    // 1e39 is beyond the range of a float, so narrowing it unchecked would give infinity. Angles
    // are limited to half pi either way, so 40.0 becomes 1.5707964. Percentages lose their sign
    // and stop at 1: -0.4 becomes 0.4, and -1e39 becomes 1.
    const struct {
        const char* handle;
        float outAngle, inAngle, outPercentage, inPercentage;
    } cases[] = {
        {R"({"ao":1e39,"ai":-1e39,"po":0.5,"pi":0.5})", 1.5707964f, -1.5707964f, 0.5f, 0.5f},
        {R"({"ao":0.25,"ai":0.25,"po":1e39,"pi":-1e39})", 0.25f, 0.25f, 1.0f, 1.0f},
        {R"({"ao":40.0,"ai":0.0,"po":-0.4,"pi":7.0})", 1.5707964f, 0.0f, 0.4f, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.handle);
        AnimVal ch;
        LoadText(ch, std::string(R"({"when":[0,10],"val":[0.0,1.0],"interp":[{"im":9,"b":[)") + c.handle +
                         R"(]},{"im":0}]})",
                 true);
        const InterpSetting& s = ch.fInterp[0];
        EXPECT_EQ(s.bezierOutAngle[0], c.outAngle);
        EXPECT_EQ(s.bezierInAngle[0], c.inAngle);
        EXPECT_FLOAT_EQ(s.bezierOutPercentage[0], c.outPercentage);
        EXPECT_FLOAT_EQ(s.bezierInPercentage[0], c.inPercentage);
        // Frame 5 lies inside the stretch that the damaged handles shape, where an infinite one
        // could turn the value into NaN.
        EXPECT_TRUE(std::isfinite(ch.GetValue(5)));
    }
}

TEST(ChannelJSON, ActionFlagsAndActionEntries)
{
    AnimVal ch;
    ch.SetValue(4, 1.0f);
    for (const char* name : {"one", "two", "three"}) {
        // Each new name adds an action and makes it the active one, so the three values at 6 go to
        // three different actions.
        ch.SetActivePose(name);
        ch.SetValue(6, 2.0f);
    }
    ch.SetActivePose(nullptr);
    EXPECT_EQ(SaveText(ch, false, false).find("actions"), std::string::npos);

    // The second entry has no name and is kept with an empty one. The third has no "pose" and is
    // skipped, which leaves two actions.
    LoadText(ch, R"({"actions":[{"name":"a","pose":{"when":[0,3]}},{"pose":{}},{"name":"lost"}]})", false, true);
    EXPECT_EQ(ch.CountKeys(), 2);  // the keys stay
    ASSERT_EQ(ch.CountActions(), 2);
    EXPECT_STREQ(ch.ActionAt(0)->fName.Buffer(), "a");
    EXPECT_STREQ(ch.ActionAt(1)->fName.Buffer(), "");
    // Even without an "actions" member, an actions-only load clears the actions.
    LoadText(ch, "{}", false, true);
    EXPECT_EQ(ch.CountActions(), 0);
    // A full load of an empty object leaves no keys at all, not even the one a new channel starts
    // with. An empty legacy block leaves that one in place.
    LoadText(ch, "{}", false);
    EXPECT_EQ(ch.CountKeys(), 0);
}

TEST(ChannelJSON, LoadLeavesTheUnmutedValueOfTheCurrentFrame)
{
    AnimVal ch;
    // The frame is set before loading, so Load itself has to work out the value there. Halfway
    // from 0 at frame 0 to 2.4 at frame 24, mode 0 gives 1.2, although the channel is muted.
    ch.SetCurFrame(12, kMuteHonoured);
    LoadText(ch, R"({"mute":true,"when":[0,24],"val":[0.0,2.4],"interp":[{"im":0},{"im":0}]})", false);
    EXPECT_TRUE(ch.IsMuted());
    EXPECT_NEAR(ch.value, 1.2f, 1e-5f);
}

TEST(ChannelJSON, DeeplyNestedActionsStopAtALimit)
{
    const int depth = 20000;  // deep enough to exhaust the stack if every level were read
    // Nests an actions object 20000 times around one empty pose, closing as many brackets as it
    // opens, so the text is valid JSON and depth is its single peculiarity.
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += R"({"actions":[{"pose":)";
    text += "{}";
    for (int i = 0; i < depth; ++i)
        text += "}]}";
    AnimVal ch;
    // LoadText expects success: levels beyond the limit are dropped and the load doesn't fail.
    LoadText(ch, text, false);
    int levels = 0;
    for (AnimChannel* level = &ch; level->CountActions() > 0; level = level->ActionAt(0))
        ++levels;
    // The bounds are loose on purpose: some nesting must survive, and the depth must stay far
    // below that of the text.
    EXPECT_GT(levels, 1);
    EXPECT_LT(levels, 100);
}

// Actions made inside actions (as a script can, without end) stop at a depth
// the readers also keep to, instead of nesting until editing the channel runs
// out of stack.
TEST(ChannelJSON, ActionsNestOnlyAsDeepAsTheReadersGo)
{
    AnimVal ch;
    AnimChannel* level = &ch;
    // The count merely ends the loop if no limit applies. Normally it breaks at the first level
    // where SetActivePose makes no action and the lookup finds none.
    for (int i = 0; i < 300000; ++i) {
        level->SetActivePose("inner");
        if (!level->ActionByName("inner"))
            break;
        level = level->ActionByName("inner");
    }
    EXPECT_EQ(level->fActiveAction, nullptr);  // the refused level shows its own keys
    // The accepted levels still have "inner" active, so this edit on the outermost channel is
    // handed on to a nested action and must come back with the same value.
    ch.SetValue(3, 2.0f);
    EXPECT_FLOAT_EQ(ch.GetValue(3), 2.0f);
    int made = 0;
    for (AnimChannel* at = &ch; at->CountActions() > 0; at = at->ActionAt(0))
        ++made;
    // Counts the actions below the outermost channel, which is not included.
    EXPECT_EQ(made, 32);
}

// A channel with actions whose first key an edit changes: each action's first key
// must follow at once, so that neither evaluating the pose keys (which borrow the
// action's first key) nor saving (which copies the channel's first value into the
// actions) changes a value afterwards, and the saved text reads back to the same
// values.
AnimVal PosedChannel()
{
    AnimVal ch;
    // Action "a" ends two frames after the pose key at 6: frames 8 to 11 lead it
    // into the next key, through its own first key.
    ch.SetActivePose("a");
    // Goes to action "a", whose keys are now at 0 and 2. Started by the pose key at 6, it ends at
    // frame 8.
    ch.SetValue(2, 30.0f);
    ch.SetActivePose("b");  // no keys of its own beyond the shared first one
    ch.SetActivePose(nullptr);
    // Changes the first key after both actions were made, so their shared first value has to move
    // from 0 to 5 along with it.
    ch.SetValue(0, 5.0f);
    ch.SetValue(6, 40.0f);
    // The 0 names action "a" by its index. "b" is at index 1 and no pose key plays it.
    ch.SetKeyInterp(6, INTERP_POSE, 0.0f, -1.0f);
    ch.SetValue(12, -10.0f);
    ch.SetValue(20, 4.0f);
    // A pose on the last key, so the frames after 20 play the action as well.
    ch.SetKeyInterp(20, INTERP_POSE, 0.0f, -1.0f);
    return ch;
}

// Covers frames before the earliest key that the edits make, at -4, up to well after the last
// pose. It evaluates each pose on the way, so calling it twice reveals whether evaluating changes
// later results.
std::vector<float> ValuesFrom(AnimVal& ch)
{
    std::vector<float> values;
    for (int f = -10; f <= 32; ++f)
        values.push_back(ch.GetValue(f));
    return values;
}

TEST(ChannelJSON, ActionsFollowEveryEditOfTheFirstKey)
{
    // One way of changing the first key. Each is applied to a new channel, so the edits don't
    // build on one another.
    struct Edit {
        const char* name;
        std::function<void(AnimVal&)> apply;
    };
    const Edit edits[] = {
        {"key put before the first", [](AnimVal& ch) { ch.SetValue(-4, -20.0f); }},
        {"first key deleted", [](AnimVal& ch) { ch.DeleteKey(0); }},
        {"first key deleted by index", [](AnimVal& ch) { ch.DeleteKeyByID(0); }},
        {"first key swapped", [](AnimVal& ch) { ch.SwapKeys(0, 2); }},
        {"key moved before the first, then ordered",
         [](AnimVal& ch) {
             // Index 2 is the key at 12. Moving it to -3 leaves the keys out of order until the
             // next call sorts them, and that call is what makes it the new first key.
             ch.SetKeyWhenNoRestriction(2, -3);
             ch.MakeKeyframesConsistent(true);
         }},
        {"first value by index", [](AnimVal& ch) { ch.SetValueByID(0, 12.5f); }},
        {"first value by index while editing an action",
         [](AnimVal& ch) {
             // With "a" active, index 0 is the first key of the action. It is shared with the
             // channel, so the change has to reach the channel's own first value and action "b"
             // too.
             ch.SetActivePose("a");
             ch.SetValueByID(0, -3.0f);
             ch.SetActivePose(nullptr);
         }},
        {"widths converted to the older scale",
         [](AnimVal& ch) {
             ch.SetValue(0, 1.0f);
             ch.ConvertNewWidthToOld(2.0f);
         }},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        AnimVal ch = PosedChannel();
        edit.apply(ch);
        // Reads the stored arrays directly and before any evaluation, so values brought into line
        // later by GetValue or Save can't hide an edit that missed the actions.
        for (int i = 0; i < ch.CountActions(); ++i)
            EXPECT_EQ(static_cast<AnimVal*>(ch.ActionAt(i))->fVals[0], ch.fVals[0]) << "action " << i;
        // The first pass is the reference for everything after it: a second pass, each save and
        // each text read back must give exactly the same floats.
        const std::vector<float> values = ValuesFrom(ch);
        EXPECT_EQ(ValuesFrom(ch), values) << "after evaluating every pose";
        for (bool file : {false, true}) {
            const std::string text = SaveText(ch, file);
            EXPECT_EQ(ValuesFrom(ch), values) << "after saving, file " << file;
            // A file read puts keys left out of order back in order.
            if (file && !std::is_sorted(ch.fWhen, ch.fWhen + ch.fNumKeys))
                continue;
            AnimVal loaded;
            LoadText(loaded, text, file);
            EXPECT_EQ(ValuesFrom(loaded), values) << "read back, file " << file;
        }
    }
}

// The case as it was found: a key put before the first one, and a value read where
// an ended pose leads into the next key was one thing before a pose evaluation
// and another after it.
TEST(ChannelJSON, AValueDoesNotDependOnWhatWasEvaluatedBefore)
{
    for (int frame = 8; frame <= 11; ++frame) {
        // A new channel for each frame, because an earlier evaluation is the very thing that could
        // change the result.
        AnimVal ch = PosedChannel();
        ch.SetValue(-4, -20.0f);
        const float first = ch.GetValue(frame);
        ch.GetValue(16);  // plays the pose key at 20
        EXPECT_EQ(ch.GetValue(frame), first) << "frame " << frame;
    }
}


std::string LegacyText(AnimChannel& ch)
{
    PF_MemStream stream;
    stream.OpenWrite(256);
    // The version is set before saving, since it decides which fields are written.
    stream.fVersion = kLegacyVersion;
    ch.Save(&stream, true, false);
    return std::string(stream.Data(), stream.FileSize());
}

// Every stored form of a channel, the channel's own keys and its actions'.
std::vector<std::string> StoredForms(AnimChannel& ch)
{
    // The snapshot, the file form, the actions alone and the legacy block. Comparing all four
    // shows changes that one form leaves out, such as the selection flags missing from the file
    // form.
    return {SaveText(ch, false), SaveText(ch, true), SaveText(ch, false, true, true), LegacyText(ch)};
}

// Evaluating frames across every pose (pose keys playing from their own values,
// ended actions led into the next key, poses after the last key) leaves every
// stored form of the channel as it was, byte for byte.
TEST(ChannelJSON, EvaluatingPosesLeavesTheStoredFormsAlone)
{
    AnimVal val = PosedChannel();
    val.SetValue(-4, -20.0f);

    AnimVec2 vec;
    vec.SetActivePose("a");
    vec.SetValue(3, PF_Vector2(6.0f, -2.0f));
    vec.SetActivePose(nullptr);
    vec.SetValue(0, PF_Vector2(1.0f, 2.0f));
    vec.SetValue(8, PF_Vector2(9.0f, 9.0f));
    // The action's last key is at 3, so the pose started at 8 ends at 11 and then leads into the
    // plain key at 20.
    vec.SetKeyInterp(8, INTERP_POSE, 0.0f, -1.0f);
    vec.SetValue(20, PF_Vector2(-5.0f, 4.0f));

    AnimString text;
    text.SetActivePose("talk");
    text.SetValue(3, "x");
    text.SetActivePose(nullptr);
    text.SetValue(10, "rest");
    // The pose is on the last key here, so it plays with no later key to lead into. The bool
    // channel below is built the same way.
    text.SetKeyInterp(10, INTERP_POSE, 0.0f, -1.0f);

    AnimBool flag;
    flag.SetActivePose("blink");
    flag.SetValue(2, true);
    flag.SetActivePose(nullptr);
    flag.SetValue(6, false);
    flag.SetKeyInterp(6, INTERP_POSE, 0.0f, -1.0f);

    // GetValue has a different result type in each class, so every entry brings its own call. The
    // pointers refer to the locals above, which outlive the list.
    const std::vector<std::pair<AnimChannel*, std::function<void(int)>>> channels = {
        {&val, [&](int f) { val.GetValue(f); }},
        {&vec, [&](int f) { vec.GetValue(f); }},
        {&text, [&](int f) { text.GetValue(f); }},
        {&flag, [&](int f) { flag.GetValue(f); }},
    };
    for (const auto& [ch, evaluate] : channels) {
        SCOPED_TRACE(ch->ChannelType());
        const std::vector<std::string> before = StoredForms(*ch);
        for (int f = -10; f <= 40; ++f)
            evaluate(f);
        EXPECT_EQ(StoredForms(*ch), before);
    }
}

// Nor does it touch an action's current value or clean mark: action "a" stands at
// frame 7, the frame in action time of the next key its ended pose leads into.
TEST(ChannelJSON, EvaluatingPosesLeavesTheActionsAlone)
{
    AnimVal ch = PosedChannel();
    // Makes SetCurFrame act on the action and not on the channel; the assertion on fCurFrame
    // confirms it.
    ch.SetActivePose("a");
    ch.SetCurFrame(7, kMuteHonoured);
    ch.SetActivePose(nullptr);
    AnimVal& action = *static_cast<AnimVal*>(ch.ActionAt(0));
    // Set by hand after the last edit, so that a change to the action during evaluation could show
    // as a lost mark.
    action.SetRefClean(true);
    ASSERT_EQ(action.fCurFrame, 7);
    const float shown = action.value;
    for (int f = 6; f <= 12; ++f)
        ch.GetValue(f);
    EXPECT_EQ(action.value, shown);
    EXPECT_TRUE(action.fRefClean);
    // Still the keys at 0 and 2: evaluating leaves no helper key behind.
    EXPECT_EQ(action.fNumKeys, 2);
}

} // namespace
