// Settings, interpolation records, channels and layer records as scripts see them.
#include "modelscripttest.h"

#include "bindingruntime.h"
#include "inserttextparams.h"
#include "m_mesh.h"
#include "m_shape.h"
#include "m_style.h"
#include "meshlayer.h"
#include "pf_secureaccess.h"
#include "scriptlock.h"
#include "zavodoc.h"
#include "zavoglobals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using ChannelBindingsTest = ModelScriptTest;

TEST_F(ChannelBindingsTest, SettingsAreTheApplicationsOwn)
{
    // Numbers are cut to the setting's type: 2.9 becomes 2. Flags follow Lua's truth, where 0 is
    // true. Assigning a colour copies it, so ProjBackCol keeps 17 when GridCol.r moves on to 18.
    ASSERT_EQ(Run("local G = ZAVO.ZavoGlobals  G.GridSize = 2.9  G.NTSCSafe = 0  G.ProjFPS = 30.7  "
                  "G.GridCol.r = 17  G.ProjBackCol = G.GridCol  G.GridCol.r = 18  G.NewShapeProperties = nil"),
              "");
    EXPECT_EQ(ZavoGlobals::GridSize, 2);
    EXPECT_TRUE(ZavoGlobals::NTSCSafe);
    EXPECT_EQ(ZavoGlobals::ProjFPS, 30.7f);
    EXPECT_EQ(ZavoGlobals::GridCol.r, 18);
    EXPECT_EQ(ZavoGlobals::ProjBackCol.r, 17);
    EXPECT_TRUE(Numbers("ZAVO.ZavoGlobals.NewShapeProperties")[0] == kNil);
    // The cut goes toward zero, so -0.5 gives 0 and not -1; nil turns a flag off.
    ASSERT_EQ(Run("ZAVO.ZavoGlobals.GridSize = -0.5  ZAVO.ZavoGlobals.NTSCSafe = nil"), "");
    EXPECT_EQ(ZavoGlobals::GridSize, 0);
    EXPECT_FALSE(ZavoGlobals::NTSCSafe);
    // The settings are static and outlast this test, so the grid size is not left at 0 for later
    // ones.
    ZavoGlobals::GridSize = 20;
}

// A shape of a document that closes leaves new shapes its style, but not a
// link to the document's styles, which go with it.
TEST_F(ChannelBindingsTest, TheNewShapeTemplateOutlivesItsDocumentWithoutItsStyles)
{
    auto* style = new M_Style(0);
    style->fName = "Doc style";
    fDoc->AddStyle(style);
    auto* shape = new M_Shape(0);
    static_cast<MeshLayer*>(fLayer3)->Mesh()->AddShape(shape);
    shape->fMyStyle.fLineWidth = 0.25f;
    ASSERT_EQ(shape->InheritStyle(style), nullptr);
    // The style is referred to twice, by pointer and by the name field holding its UUID; both must
    // be gone once the document is closed.
    shape->fInheritedStyleName = style->fUUID;
    {
        // The lock covers the direct use of the Lua state and ends with the block, before Run is
        // called.
        ScriptLock lock;
        tolua_pushusertype(State(), shape, "M_Shape");
        lua_setglobal(State(), "shape");
    }
    ASSERT_EQ(Run("ZAVO.ZavoGlobals.NewShapeProperties = shape"), "");
    // The style goes with the document, so the checks below read through NewShapeProperties and
    // leave the script's `shape` global alone. The line width 0.25 has to survive while the style
    // link reads nil.
    fDoc.reset();
    EXPECT_EQ(Numbers("(function() local kept = ZAVO.ZavoGlobals.NewShapeProperties  "
                      "return kept.fMyStyle.fLineWidth, kept.fInheritedStyle end)()"),
              (std::vector<double>{0.25f, kNil}));
    EXPECT_EQ(Texts("ZAVO.ZavoGlobals.NewShapeProperties.fInheritedStyleName:Buffer()"), std::vector<std::string>{""});
    // The template is a static setting too; clearing it keeps this shape out of later tests.
    ZavoGlobals::NewShapeProperties = nullptr;
}

TEST_F(ChannelBindingsTest, TextInsertionRecordIsLive)
{
    // The record is shared by the whole process, so a copy is kept and put back at the end.
    const InsertTextParams saved = ZavoGlobals::InsertText;
    // `t` is fetched once and written through; the C++ checks see the changes without any
    // assignment back. 2.7 and -2.7 are cut toward zero to 2 and -2. Assigning Text to itself must
    // not empty it.
    ASSERT_EQ(Run("local t = ZAVO.ZavoGlobals.InsertText  t.Leading = 2.7  t.Kerning = -2.7  t.Fill = 0  "
                  "t.Stroke = nil  t.LineWidth = 0.1  t.LineCol.r = 9  t.Text:Set('hello')  t.Text = t.Text"),
              "");
    EXPECT_EQ(ZavoGlobals::InsertText.Leading, 2);
    EXPECT_EQ(ZavoGlobals::InsertText.Kerning, -2);
    EXPECT_TRUE(ZavoGlobals::InsertText.Fill);
    EXPECT_FALSE(ZavoGlobals::InsertText.Stroke);
    EXPECT_EQ(ZavoGlobals::InsertText.LineCol.r, 9);
    EXPECT_STREQ(ZavoGlobals::InsertText.Text.Buffer(), "hello");
    // 0.1 is stored as a float, so the script reads back the nearest float widened to a double.
    EXPECT_EQ(Numbers("ZAVO.ZavoGlobals.InsertText.LineWidth")[0], 0.10000000149011612);
    // A Lua string is not converted into a string object; the error names the type expected.
    EXPECT_NE(Run("ZAVO.ZavoGlobals.InsertText.Text = 'plain'").find("PF_String"), std::string::npos);
    ZavoGlobals::InsertText = saved;
}

// Stands for a grant a sandboxed process was given for a file; this system
// makes none of its own.
class BookmarkedAccess : public PF_SecureAccess {
public:
    // The bookmark is the sole difference from the plain access object in the test below, which is
    // given the same path and arguments.
    explicit BookmarkedAccess(PF_Path& path) : PF_SecureAccess(path, nullptr, true)
    {
        mBookmarkData = static_cast<char*>(std::malloc(4));
        std::memcpy(mBookmarkData, "bmk1", 4);
        // The four bytes carry no terminating zero, so the length has to be kept beside them.
        mBookmarkLength = 4;
    }
};

TEST_F(ChannelBindingsTest, AGrantCountsTheUsesAScriptTakes)
{
    PF_Path path("/media/clip.png");
    BookmarkedAccess granted(path);
    PF_SecureAccess plain(path, nullptr, true);
    {
        ScriptLock lock;
        tolua_pushusertype(State(), &granted, "PF_SecureAccess");
        lua_setglobal(State(), "granted");
        tolua_pushusertype(State(), &plain, "PF_SecureAccess");
        lua_setglobal(State(), "plain");
    }
    // The first use of the grant reports 1 and the second 0, yet both count, giving 2. Without a
    // bookmark AddUser reports 0 and the count stays 0.
    EXPECT_EQ(Numbers("granted:AddUser(), granted:AddUser(), plain:AddUser()"), (std::vector<double>{1, 0, 0}));
    EXPECT_EQ(granted.UseCount(), 2);
    EXPECT_EQ(plain.UseCount(), 0);
    // One removal more than there were uses: the count runs 2, 1, 0 and then stays at 0 instead of
    // going negative.
    const int left[] = {1, 0, 0};
    for (int uses : left) {
        ASSERT_EQ(Run("granted:RemoveUser()  plain:RemoveUser()"), "");
        EXPECT_EQ(granted.UseCount(), uses);
    }
    EXPECT_EQ(plain.UseCount(), 0);
    // Both objects live on this test's stack while script globals still refer to them, so the
    // state must let go of them before they are destroyed.
    ScriptLock lock;
    tolua_release(State(), &granted);
    tolua_release(State(), &plain);
}

TEST_F(ChannelBindingsTest, InterpolationRecords)
{
    ASSERT_EQ(Run("r = ZAVO.InterpSetting:new()"), "");
    EXPECT_EQ(Numbers("r.interpMode, r.hold, r.stagger, r.tags, r.interval, r:BezierOutPercentage()"),
              (std::vector<double>{1, 0, 0, 0, static_cast<double>(ZavoGlobals::DefaultInterval), 0.25}));
    // The expected values are floats because the record stores floats; the double 0.1 would not
    // compare equal.
    EXPECT_EQ(Numbers("r.val1, r.val2"), (std::vector<double>{0.1f, 0.5f}));
    // The record is not yet in Bezier mode, so the angle set here does not take and reads back as
    // 0.
    ASSERT_EQ(Run("r:SetBezierOutAngle(0, 1)"), "");
    EXPECT_EQ(Numbers("r:BezierOutAngle(0)"), (std::vector<double>{0}));
    // Dimension -1 addresses all dimensions, which is why 0 and 2 both read the new angle. Values
    // are brought into range: angle 2 is held at a quarter turn (1.5707964), percentage -0.4 loses
    // its sign and 1.7 is held at 1.
    ASSERT_EQ(Run("r.interpMode = ZAVO.INTERP_BEZIER  r:SetBezierOutAngle(-1, 2)  r:SetBezierInPercentage(1, -0.4)  "
                  "r:SetBezierOutPercentage(2, 1.7)"),
              "");
    EXPECT_EQ(Numbers("r:BezierOutAngle(0), r:BezierOutAngle(2), r:BezierInPercentage(1), r:BezierOutPercentage(2)"),
              (std::vector<double>{1.5707964f, 1.5707964f, 0.4f, 1}));
    // A handle given no direction lies flat instead of making the key's motion not a number.
    ASSERT_EQ(Run("r:SetBezierInAngle(-1, 0/0)  r:SetBezierOutAngle(1, 0/0)"), "");
    EXPECT_EQ(Numbers("r:BezierInAngle(0), r:BezierInAngle(2), r:BezierOutAngle(1), r:BezierOutAngle(0)"),
              (std::vector<double>{0, 0, 0, 1.5707964f}));
    // An additive cycle has no field of its own: it is marked by the value -1000000 in val1.
    ASSERT_EQ(Run("r.interpMode = ZAVO.INTERP_CYCLE  r.val2 = 0  r:SetAdditiveCycle()"), "");
    EXPECT_EQ(Numbers("r.val1, r:IsAdditiveCycle()"), (std::vector<double>{-1000000, 1}));
    ASSERT_EQ(Run("r:Reset()  r:delete()"), "");
}

// Keys at 0, 10, 20 and 30 on a layer's opacity.
class KeyedChannelTest : public ChannelBindingsTest {
protected:
    // The key at 0 is there from the start; the loop adds values 0.1, 0.2 and 0.3 at 10, 20 and
    // 30. The channel stays in the script global `a`, which the tests below use.
    void Key() { ASSERT_EQ(Run("a = doc:Layer(0).fAlpha  for f = 10, 30, 10 do a:SetValue(f, f / 100) end"), ""); }
};

// The key at frame 0 survives every clearing: ClearBefore(25) leaves 0 and 30, and even
// ClearAfter(-5) leaves 0.
TEST_F(KeyedChannelTest, ClearingAfterAndBefore)
{
    const struct {
        const char* code;
        std::vector<double> frames;
    } cases[] = {
        {"a:ClearAfter(15)", {0, 10}},
        {"a:ClearBefore(25)", {0, 30}},
        {"a:ClearAfter(-5)", {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        Key();
        ASSERT_EQ(Run(c.code), "");
        std::string frames;
        // Builds one query per expected key, such as "a:GetKeyWhen(0), a:GetKeyWhen(1)". Surplus
        // keys would not show in it, so the count is checked as well.
        for (size_t i = 0; i < c.frames.size(); ++i)
            frames += (i ? ", " : "") + std::string("a:GetKeyWhen(") + std::to_string(i) + ")";
        EXPECT_EQ(Numbers("a:CountKeys()")[0], static_cast<double>(c.frames.size()));
        EXPECT_EQ(Numbers(frames), c.frames);
        ASSERT_EQ(Run("a:Clear(0)"), "");
    }
}

TEST_F(KeyedChannelTest, KeyLookups)
{
    Key();
    // IDs number the keys from 0 in order of time. Frame 15 lies midway between 10 and 20 and
    // gives the earlier key, 1; frames beyond either end give the nearest end key.
    EXPECT_EQ(Numbers("a:GetClosestKeyID(15), a:GetClosestKeyID(-3), a:GetClosestKeyID(99), a:HasKey(10), a:HasKey(11)"),
              (std::vector<double>{1, 0, 3, 1, 0}));
    // Moving a key that is not there is refused without a word.
    ASSERT_EQ(Run("a:SetKeyWhen(a:CountKeys(), 35)  a:SetKeyWhen(-1, 5)"), "");
    EXPECT_EQ(Numbers("a:GetKeyWhen(-1)"), (std::vector<double>{0}));
    // Exactly one line: the lookup with ID -1 reports itself and gives 0, while the two refused
    // moves above added nothing.
    EXPECT_EQ(Console(), (std::vector<std::string>{"AnimChannel:GetKeyWhen - out of range"}));
    // An ID one past the last key gives the values a new interpolation record starts with, not an
    // error.
    EXPECT_EQ(Numbers("a:GetKeyInterpByID(a:CountKeys(), 0, 0, 0)"), (std::vector<double>{1, 0.1f, 0.5f}));
    EXPECT_EQ(Numbers("a:GetValueByID(2), a:GetValueByID(-1)"), (std::vector<double>{0.2f, 0}));
    ASSERT_EQ(Run("a:SetValueByID(1, 0.7)"), "");
    // Setting by ID changes the value and leaves the key at frame 10.
    EXPECT_EQ(Numbers("a:GetValue(10), a:GetKeyWhen(1)"), (std::vector<double>{0.7f, 10}));
}

// A key parameter that is no number or infinite moves as the unset one does,
// instead of making the channel's values no number.
TEST_F(KeyedChannelTest, UnusableKeyParametersMoveAsUnsetOnes)
{
    const struct {
        const char* mode;
        const char* given;
        const char* unset;
    } cases[] = {
        {"ZAVO.INTERP_NOISY", "0/0, 1", "0, 1"},
        {"ZAVO.INTERP_NOISY", "1/0, 1", "0, 1"},
        {"ZAVO.INTERP_BOUNCE", "3, 0/0", "3, 0"},
        {"ZAVO.INTERP_BOUNCE", "3, -(0/0)", "3, 0"},
        {"ZAVO.INTERP_BOUNCE", "3, 1/0", "3, 0"},
    };
    Key();
    // Two frames between keys and one after the last key, as modes may also act beyond it.
    const std::string values = "a:GetValue(13), a:GetValue(26), a:GetValue(40)";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + ", " + c.given);
        // An unfinished loop; the parameters and ") end" are added for each of the two runs, so
        // the runs differ in nothing else.
        const std::string keys = "for f = 10, 30, 10 do a:SetKeyInterp(f, " + std::string(c.mode) + ", ";
        ASSERT_EQ(Run(keys + c.unset + ") end"), "");
        const std::vector<double> expected = Numbers(values);
        ASSERT_EQ(Run(keys + c.given + ") end"), "");
        // Not-a-number equals nothing, itself included, so this comparison also fails if such a
        // value comes out of both runs.
        EXPECT_EQ(Numbers(values), expected);
    }
}

TEST_F(KeyedChannelTest, ActionsOnAChannel)
{
    Key();
    // With no actions, lookups by index or name give nil instead of an error, also for index -1.
    EXPECT_EQ(Numbers("a:CountActions(), a:CurrentAction(), a:ActionName(0), a:Action(-1), a:ActionByName('x')"),
              (std::vector<double>{0, kNil, kNil, kNil, kNil}));
    // Activating an unknown name creates the action, and SetValue then writes into it. The action
    // has its own key at 0, so with frame 5 it counts two.
    ASSERT_EQ(Run("a:ActivateAction('wave')  a:SetValue(5, 0.9)"), "");
    EXPECT_EQ(Texts("a:CurrentAction(), a:ActionName(0), tolua.type(a:Action(0))"),
              (std::vector<std::string>{"wave", "wave", "AnimChannel"}));
    // ID functions work on the active action's keys.
    EXPECT_EQ(Numbers("a:CountKeys(), a:GetKeyWhen(1), a:GetValueByID(1)"), (std::vector<double>{2, 5, 0.9f}));
    // nil goes back to the channel's main keys: still the four from Key, without the one at frame
    // 5.
    ASSERT_EQ(Run("a:ActivateAction(nil)"), "");
    EXPECT_EQ(Numbers("a:CountKeys(), a:CurrentAction()"), (std::vector<double>{4, kNil}));
}

TEST_F(ChannelBindingsTest, TypedChannelValues)
{
    ASSERT_EQ(Run("l = doc:Layer(0)  v = PF.Vector3:new()  v:Set(1, 2, 3)  l.fTranslation:SetValue(5, v)  "
                  "live = l.fTranslation.value"),
              "");
    // GetValue hands out a copy: setting x to 9 on it leaves the channel's 1.
    EXPECT_EQ(Numbers("(function() local g = l.fTranslation:GetValue(5) g.x = 9 return l.fTranslation:GetValue(5).x end)()"),
              (std::vector<double>{1}));
    // `value`, unlike GetValue, is a live reference: `live` was taken before this assignment and
    // still sees the new vector.
    ASSERT_EQ(Run("l.fTranslation.value = v"), "");
    EXPECT_EQ(Numbers("live.x, live.z"), (std::vector<double>{1, 3}));
    // A bad ID gives the type's empty value: false, nil for text, a zero vector, and below a black
    // that is opaque, with alpha 1.
    EXPECT_EQ(Numbers("l.fVisibility:GetValueByID(-1), l.fTimelineMarkers:GetValueByID(-1), "
                      "l.fTranslation:GetValueByID(-1).z"),
              (std::vector<double>{0, kNil, 0}));
    EXPECT_EQ(Numbers("(function() local c = l.fShadowColor:GetValueByID(-1) return c.r, c.a end)()"),
              (std::vector<double>{0, 1}));
    // A marker set without text holds an empty string, which differs from the nil of a missing
    // key.
    ASSERT_EQ(Run("m = l.fTimelineMarkers  m:SetValue(3)"), "");
    EXPECT_EQ(Texts("m:GetValueByID(m:GetClosestKeyID(3))"), (std::vector<std::string>{""}));
    EXPECT_EQ(Numbers("l.fPhysicsNudge:DimensionChannel(0)"), (std::vector<double>{kNil}));
    ASSERT_EQ(Run("l.fPhysicsNudge:SplitDimensions(true)"), "");
    // Dimension channels exist just while the channel is split. Index 2 gives nil even then for
    // the nudge, and so does fScale, which is not split here.
    EXPECT_EQ(Texts("tolua.type(l.fPhysicsNudge:DimensionChannel(0)), tolua.type(l.fPhysicsNudge:DimensionChannel(2)), "
                    "tolua.type(l.fScale:DimensionChannel(2))"),
              (std::vector<std::string>{"AnimVal", "nil", "nil"}));
    // Sets the current value without touching the keys, so the value at frame 0 stays 1.
    ASSERT_EQ(Run("l.fAlpha.value = 5"), "");
    EXPECT_EQ(Numbers("l.fAlpha.value, l.fAlpha:GetValue(0)"), (std::vector<double>{5, 1}));
    EXPECT_EQ(Run("v:delete()"), "");
}

// Dimension channels and actions are the model's to delete; a script still
// holding one gets an error instead of freed memory.
TEST_F(ChannelBindingsTest, ChannelsTheModelDeletesAreCutLoose)
{
    // Four ways to lose a channel: `x` goes when the dimensions are joined again, `w` when the
    // layer deletes the action, and `r` and `c` when assigning fRotationZ to fAlpha replaces the
    // actions fAlpha had.
    ASSERT_EQ(Run("l = doc:Layer(0)  n = l.fPhysicsNudge  n:SplitDimensions(true)  x = n:DimensionChannel(0)  "
                  "n:SplitDimensions(false)  t = l.fTranslation  t:ActivateAction('wave')  t:ActivateAction(nil)  "
                  "w = t:ActionByName('wave')  a = l.fAlpha  a:ActivateAction('run')  "
                  "a:ActivateAction(nil)  r = a:Action(0)  l:DeleteAction('wave')  a:ActivateAction('copy')  "
                  "a:ActivateAction(nil)  c = a:Action(1)  l.fAlpha = l.fRotationZ"),
              "");
    for (const char* use : {"x:CountKeys()", "w:CountKeys()", "r:Duration()", "c:Duration()"}) {
        SCOPED_TRACE(use);
        EXPECT_NE(Run(use).find("deleted object"), std::string::npos);
    }
}

// Pose keys in actions nested as deep as actions go, each level's keys playing
// the next level's action also for their neighbours, would double the work of
// an evaluation at every level: it stays bounded, the deepest plays taking
// their keys' own values.
TEST_F(ChannelBindingsTest, PoseKeysOfActionsNestedAsDeepAsTheyGoEvaluate)
{
    // Nests actions until the innermost yields no further one. The second loop runs from the last
    // level but one up to the channel itself and gives each pose keys at 10, 20 and 30. The cast
    // is needed because actions are handed out as plain AnimChannel, without the typed SetValue.
    ASSERT_EQ(Run("a = doc:Layer(0).fAlpha  levels = {a}  local c = a  while true do  c:ActivateAction('n')  "
                  "local inner = c:ActionByName('n')  c:ActivateAction(nil)  if not inner then break end  "
                  "levels[#levels + 1] = inner  c = inner  end  "
                  "for i = #levels - 1, 1, -1 do  local level = tolua.cast(levels[i], 'AnimVal')  "
                  "level:SetValue(0, 5 + i / 100)  for f = 10, 30, 10 do  level:SetValue(f, i + f)  "
                  "level:SetKeyInterp(f, ZAVO.INTERP_POSE, 0, -1)  end  end"),
              "");
    // The channel itself and 32 levels of actions. Work doubling at each of those 32 steps would
    // mean over four billion evaluations, so an unbounded evaluation would show as a test that
    // does not end.
    EXPECT_EQ(Numbers("#levels")[0], 33);
    const std::vector<double> values = Numbers("a:GetValue(5), a:GetValue(15), a:GetValue(40)");
    for (double value : values)
        EXPECT_TRUE(std::isfinite(value)) << value;
}

TEST_F(ChannelBindingsTest, ChannelFieldsCopyByAssignment)
{
    // `before` is taken ahead of the assignment and afterwards shows the copied keys, so the
    // channel is filled in place and older references stay valid. The key later added at 12
    // reaches `b` alone: 3 keys against 2. Assigning a channel to itself keeps its key.
    ASSERT_EQ(Run("a, b = doc:Layer(0), doc:LayerByName('Mouth')  before = a.fRotationZ  "
                  "b.fRotationZ:SetValue(8, 2)  a.fRotationZ = b.fRotationZ  b.fRotationZ:SetValue(12, 3)  "
                  "a.fAlpha = a.fAlpha"),
              "");
    EXPECT_EQ(Numbers("a.fRotationZ:CountKeys(), before:CountKeys(), before:GetValue(8), b.fRotationZ:CountKeys(), "
                      "a.fAlpha:CountKeys()"),
              (std::vector<double>{2, 2, 2, 3, 1}));
    // Neither a plain number nor a vector channel is accepted for a number channel; both errors
    // name the type wanted.
    EXPECT_NE(Run("a.fRotationZ = a.fAlpha.value").find("AnimVal"), std::string::npos);
    EXPECT_NE(Run("a.fRotationZ = a.fTranslation").find("AnimVal"), std::string::npos);
}

TEST_F(ChannelBindingsTest, RecordsStartWithTheirDefaults)
{
    // The fields are gathered in a table before the record is deleted, since they cannot be read
    // from it afterwards.
    EXPECT_EQ(Numbers("(function() local p = ZAVO.ZavoPhysicsOptions:new()  local r = {p.fDensity, p.fRestitution, "
                      "p.fMotorTorque, p.fPhysicsEnabled, p.fMotorSpeed:GetValue(0)}  p:delete()  return "
                      "table.unpack(r) end)()"),
              (std::vector<double>{1, 0.5, 10000, 1, 3.1415927f}));
    EXPECT_EQ(Numbers("(function() local o = ZAVO.ZavoLayerRefSyncOptions:new()  local r = {o.fAddNewLayers, "
                      "o.fRemoveMissingLayers, o.fReplaceMismatchedVectors, o.fReplaceMismatchedBones}  o:delete()  "
                      "return table.unpack(r) end)()"),
              (std::vector<double>{1, 0, 0, 0}));
    // A layer that refers to no other fills the record with an empty UUID and fSameDoc off.
    EXPECT_EQ(Numbers("(function() local r = ZAVO.ZavoLayerRef:new()  doc:Layer(0):GetLayerRefInfo(r)  local s = "
                      "{r.fSameDoc, #r.fLayerUUID:Buffer()}  r:delete()  return table.unpack(s) end)()"),
              (std::vector<double>{0, 0}));
    // One record is reused for every channel, so `info` ends up describing the last one. `all`
    // starts at -1 and stays there if no channel has the ID sought. Assigning the name copies it:
    // the later change to 'y' leaves 'x' in the record.
    ASSERT_EQ(Run("info = ZAVO.ZavoLayerChannel:new()  all = -1  for i = 0, doc:Layer(0):CountChannels() - 1 do "
                  "doc:Layer(0):GetChannelInfo(i, info)  if info.channelID == 10026 then all = i end end  "
                  "name = PF.String:new('x')  info.name = name  name:Set('y')"),
              "");
    EXPECT_GE(Numbers("all")[0], 0);
    EXPECT_EQ(Texts("info.name:Buffer()"), (std::vector<std::string>{"x"}));
    ASSERT_EQ(Run("doc:Layer(0):PhysicsOptions().fDensity = 2.5"), "");
    // PhysicsOptions gives the script the layer's own record, so the change is seen from C++
    // without being assigned back.
    EXPECT_EQ(fLayer3->fPhysicsOptions.fDensity, 2.5f);
    EXPECT_EQ(Run("info:delete()  name:delete()"), "");
}

}  // namespace
