// The package "orvia" registers what its list names, in the list's order.
#include "bindingruntime.h"
#include "scriptpackages.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Splits at any run of white space and yields no empty words; an empty text gives an empty list.
// The name lists are built from adjacent string literals, which the language joins without a gap,
// so each literal but the last needs its trailing space or two names would merge into one.
std::vector<std::string> Words(const char* text)
{
    std::istringstream stream(text);
    std::vector<std::string> words;
    for (std::string word; stream >> word;)
        words.push_back(word);
    return words;
}

// Appends one "kind name" entry for each word, in the form the trace uses: the kind "class" with
// "XGraphics ZavoView" adds "class XGraphics" and "class ZavoView". Order and repeats are kept,
// and both matter to the test.
void Add(std::vector<std::string>& list, const char* kind, const char* names)
{
    for (const std::string& name : Words(names))
        list.push_back(std::string(kind) + " " + name);
}

// The order is part of what is tested: these names are compared one by one with the first 43 trace
// entries. A type added here also changes the number 43 in the test.
const char* const kTypes =
    "InsertTextParams NoteLayer MeshLayer PF_Vector2 AnimColor AnimString KeyEvent XGraphics M_Mesh3D PF_Point "
    "PF_View ScriptPrefs PF_TextList M_Mesh AnimVec2 GroupLayer MouseEvent PF_Message BoneLayer InputDeviceEvent "
    "AnimBool PF_MeshPreview PF_Graphics_OpenGL_Fixed ParticleLayer M_Shape ScriptInterface AnimChannel M_Skeleton "
    "PF_Matrix PF_Vector3 PF_Graphics M_Style AnimVal AnimVec3 ZavoLayer ZavoView rgb_color AudioLayer Mesh3DLayer "
    "SwitchLayer ImageLayer PF_FontPreview ZavoDoc";

// The list serves twice, as part of the ordered registrations and as the set of names that must
// each be registered exactly once.
const char* const kConstants =
    "ALIGN_LEFT ALIGN_RIGHT ALIGN_HCENTER ALIGN_TOP ALIGN_BOTTOM ALIGN_VCENTER LAYERWND_SEARCHCONTEXT_ALL "
    "LAYERWND_SEARCHCONTEXT_NAMECONTAINS LAYERWND_SEARCHCONTEXT_GROUPNAMECONTAINS LAYERWND_SEARCHCONTEXT_COMPCONTAINS "
    "LAYERWND_SEARCHCONTEXT_KINDCONTAINS LAYERWND_SEARCHCONTEXT_LABELIS LAYERWND_SEARCHCONTEXT_VISIBILITYIS "
    "LAYERWND_SEARCHCONTEXT_TIMELINEVISIBILITYIS LAYERWND_SEARCHCONTEXT_TAGSCONTAIN "
    "LAYERWND_SEARCHCONTEXT_COMMENTSCONTAIN LAYERWND_SEARCHCONTEXT_LABEL_GRAY LAYERWND_SEARCHCONTEXT_LABEL_RED "
    "LAYERWND_SEARCHCONTEXT_LABEL_ORANGE LAYERWND_SEARCHCONTEXT_LABEL_YELLOW LAYERWND_SEARCHCONTEXT_LABEL_GREEN "
    "LAYERWND_SEARCHCONTEXT_LABEL_BLUE LAYERWND_SEARCHCONTEXT_LABEL_PURPLE LAYERWND_SEARCHCONTEXT_LABEL_TAN "
    "LAYERWND_SEARCHCONTEXT_LABEL_PINK LAYERWND_SEARCHCONTEXT_LABEL_TURQUOISE LAYERWND_SEARCHCONTEXT_LABEL_CADETBLUE "
    "LAYERWND_SEARCHCONTEXT_LABEL_CORAL LAYERWND_SEARCHCONTEXT_VIS_ISVISIBLE LAYERWND_SEARCHCONTEXT_VIS_ISNOTVISIBLE "
    "LAYERWND_SEARCHCONTEXT_VIS_ISORISNOTVISIBILE";

// Everything the package registers after its types, in order.
std::vector<std::string> GoldenRegistrations()
{
    // A class entry is followed by that class's members, and only this position ties a member to
    // its class. "variable view" stands under four classes, for example, with nothing in the text
    // itself to tell them apart.
    std::vector<std::string> list;
    Add(list, "class", "XGraphics ZavoView");
    Add(list, "function",
        "RefreshView DrawMe QualityFlags SetQualityFlags SetTracingImage IsTracingEnabled TurnTracingOn IsTracingOn "
        "IsStereoEnabled TurnStereoOn IsStereoOn PickPoint PickEdge PickEdgeAlongLine PickEdgeAlongCurve "
        "PickGlobalEdge PickShape PickBone FloodSelect PickGlobalShape PickFace PickGlobalLayer SampleColor Point2Vec "
        "Graphics GPUMode ResetView PanDown PanMoved PanUp ZoomDown ZoomMoved ZoomUp RotateDown RotateMoved RotateUp "
        "OrbitDown OrbitMoved OrbitUp ZoomAt ZoomToBox Zoom Pan DrawPreviewShape StartParticlePreview "
        "StopParticlePreview ResetParticlePreview IsParticlePreviewRunning");
    Add(list, "constant", "MSG_BASE");
    Add(list, "class", "MouseEvent");
    Add(list, "variable",
        "view pt startPt vec drawingVec startVec drawingStartVec shiftKey ctrlKey altKey penPressure doubleClick eraser");
    Add(list, "class", "KeyEvent");
    Add(list, "variable", "view key keyCode shiftKey ctrlKey altKey");
    Add(list, "class", "InputDeviceEvent");
    Add(list, "variable", "view inputData shiftKey ctrlKey altKey");
    Add(list, "class", "PF_FontPreview");
    Add(list, "function", "SetPreviewText SetFontName Refresh FontPreview");
    Add(list, "class", "PF_MeshPreview");
    Add(list, "function", "Mesh CreateShape AutoZoom Refresh MeshPreview Redraw NewKeyframe Localize BindingKeyName");
    Add(list, "constant", kConstants);
    Add(list, "class", "ScriptInterface");
    Add(list, "variable", "frame drawingFrame layerFrame drawingLayerFrame document layer drawingLayer view gridOn gridSize");
    // InsertText is listed twice on purpose: the walk in the test uses up one entry for each
    // registration, so a single entry would leave the second one unmatched.
    Add(list, "function",
        "AppVersion Quit Click SetCurFrame UpdateUI IsPlaying IsCopyable Copy CopyAlternate IsPasteable Paste "
        "PasteAlternate CopyText CopyColor ClipboardText CheckIfLocked NewKeyframe UpdateSelectedChannels "
        "DisableDrawingTools CurrentTool "
        "SetSelLayer AlignLayers ShowLayerInLayersPalette CreateNewLayer DuplicateLayer DeleteLayer "
        "DeleteMultipleLayers PlaceLayerInGroup PlaceLayerBehindAnother LayerAsVector LayerAsImage LayerAsGroup "
        "LayerAsBone LayerAsSwitch LayerAsParticle LayerAs3D LayerAsAudio LayerAsNote ChannelAsAnimBool "
        "ChannelAsAnimColor ChannelAsAnimString ChannelAsAnimVal ChannelAsAnimVec2 ChannelAsAnimVec3 EditLayerSettings "
        "Mesh DrawingMesh SelectedShape DeselectShapes NewShapeProperties CurrentEditStyle SnapToGrid "
        "AddPointKeyframe CreateShape "
        "TraceWhitePixels RestoreTracingImage SaveTracingImage PurgeTracingImage "
        "DrawShape NewShapeFillColor NewShapeLineColor NewShapeLineWidth SetNewShapeLineWidth "
        "InsertText InsertText PickStyleProperties PushStyleProperties "
        "Skeleton ParentSkeleton UpdateBonePointSelection Mesh3D CountAudioLayers GetAudioLayer PixelToDoc DocToPixel "
        "CountPoints CountSelectedPoints CountCurves CountSelectedCurves CountEdges CountSelectedEdges CountShapes "
        "CountSelectedShapes CountFilledShapes CountSelectedFilledShapes CountBones CountSelectedBones "
        "CreateTextObject FillInFontList NoiseVector ImportEPS "
        "AppDir UserAppDir ExporterPath UserPrefsDir UserPrefsFile UserContentDir BeginFileListing GetNextFile "
        "LoadDocument DestroyDocument OpenKarvexPalette FileNew FileOpen FileClose FileSave FileSaveAs FileImport "
        "FileRender LayersWindowGetSearchContext LayersWindowSetSearchContext LayersWindowGetSearchContextValue "
        "LayersWindowSetSearchContextValue");
    Add(list, "class", "ScriptPrefs");
    Add(list, "function", "SetBool GetBool SetInt GetInt SetFloat GetFloat SetString GetString");
    return list;
}

// Opens the package into a fresh state with the registration trace on.
std::vector<std::string> TraceOfOpener(lua_State* state)
{
    // Each call puts a new table in the registry, where the opener's registrations are collected,
    // so a second opening of the same state starts from an empty trace and not from the end of the
    // first.
    lua_newtable(state);
    lua_setfield(state, LUA_REGISTRYINDEX, "tolua_trace");
    lua_pushcfunction(state, luaopen_pkg_orvia);
    lua_pushstring(state, "pkg_orvia");
    lua_call(state, 1, 0);
    lua_getfield(state, LUA_REGISTRYINDEX, "tolua_trace");
    std::vector<std::string> trace;
    // Lua arrays start at 1, so the last index is the length itself.
    for (int i = 1; i <= static_cast<int>(lua_rawlen(state, -1)); ++i) {
        lua_rawgeti(state, -1, i);
        // The text is copied into the vector before the pop, because Lua guarantees the pointer
        // only while the value is on the stack. The pop also brings the trace table back to index
        // -1 for the next pass.
        trace.emplace_back(lua_tostring(state, -1));
        lua_pop(state, 1);
    }
    lua_pop(state, 1);
    // Setting the field to nil turns tracing off again, and with the table popped the stack is as
    // it was on entry.
    lua_pushnil(state);
    lua_setfield(state, LUA_REGISTRYINDEX, "tolua_trace");
    return trace;
}

// Runs "return " plus the expression and reads the one value left on the stack. A failed chunk
// leaves its error message there instead, so the single pop balances the stack either way. A nil
// result reads as 0, which is why a missing constant cannot pass for any of the values the test
// expects, none of which is 0.
double Number(lua_State* state, const char* expression)
{
    EXPECT_EQ(luaL_dostring(state, (std::string("return ") + expression).c_str()), LUA_OK);
    const double value = lua_tonumber(state, -1);
    lua_pop(state, 1);
    return value;
}

}  // namespace

// The 43 types come first, in the list's order; every later registration is
// on the list, in its order, and what each built class declares is there in
// full. Opening again registers the same once more.
TEST(OrviaPackage, RegistersItsListInOrder)
{
    // The state is closed by its owner even when one of the ASSERT lines leaves the test early.
    std::unique_ptr<lua_State, void (*)(lua_State*)> owner(luaL_newstate(), lua_close);
    lua_State* state = owner.get();
    // The binding runtime has to be set up in the state before the package's opener registers
    // anything through it.
    tolua_open(state);
    const std::vector<std::string> trace = TraceOfOpener(state);
    std::vector<std::string> types;
    Add(types, "usertype", kTypes);
    ASSERT_EQ(types.size(), 43u);
    // The comparison below takes the first 43 entries by iterator, so a shorter trace must stop
    // the test here.
    ASSERT_GE(trace.size(), types.size());
    EXPECT_EQ(std::vector<std::string>(trace.begin(), trace.begin() + 43), types);

    const std::vector<std::string> golden = GoldenRegistrations();
    size_t at = 0;
    for (size_t i = 43; i < trace.size(); ++i) {
        // The position in the list only moves forward. List entries may be passed over, but a
        // trace entry that is not found ahead fails: after "class KeyEvent", "variable view" can
        // match only that class's entry or a later one, never the one under MouseEvent.
        while (at < golden.size() && golden[at] != trace[i])
            ++at;
        ASSERT_LT(at, golden.size()) << "'" << trace[i] << "' is not on the list, or out of its order";
        ++at;
    }
    // The walk above accepts a trace that leaves out entries of the list, so these exact counts
    // are what shows that the expected registrations are present.
    const auto count = [&](const char* entry) { return std::count(trace.begin(), trace.end(), std::string(entry)); };
    for (const std::string& name : Words(kConstants))
        EXPECT_EQ(count(("constant " + name).c_str()), 1) << name;
    EXPECT_EQ(count("constant MSG_BASE"), 1);
    EXPECT_EQ(count("variable view"), 4);          // the three event records and the interface
    EXPECT_EQ(count("variable shiftKey"), 3);
    EXPECT_EQ(count("variable gridSize"), 1);      // the interface's ten fields
    EXPECT_EQ(count("function GetString"), 1);     // the preferences' eight calls
    // The script interface's 113 registrations (InsertText twice) and the
    // previews' and module's own are all there.
    const auto between = [&](const char* first, const char* last) {
        // Counts the function entries from one class entry up to another. The second search starts
        // where the first ended, so the classes must be given in trace order. If the first is
        // missing, both iterators are the end and the count is 0.
        const auto from = std::find(trace.begin(), trace.end(), std::string("class ") + first);
        const auto to = std::find(from, trace.end(), std::string("class ") + last);
        return std::count_if(from, to, [](const std::string& entry) { return entry.rfind("function ", 0) == 0; });
    };
    EXPECT_EQ(between("ScriptInterface", "ScriptPrefs"), 113);
    EXPECT_EQ(between("PF_FontPreview", "PF_MeshPreview"), 4);   // three calls and FontPreview
    EXPECT_EQ(between("PF_MeshPreview", "ScriptInterface"), 9);  // four calls and five module functions
    EXPECT_EQ(count("function InsertText"), 2);
    // The second opening runs in the same state and must give the whole trace again, with the same
    // entries in the same order.
    EXPECT_EQ(TraceOfOpener(state), trace);

    // The trace records only names, so a few constants are read back through the ZAVO table to
    // check their values as a script sees them.
    EXPECT_EQ(Number(state, "ZAVO.MSG_BASE"), -40000);
    EXPECT_EQ(Number(state, "ZAVO.ALIGN_VCENTER"), 5);
    EXPECT_EQ(Number(state, "ZAVO.LAYERWND_SEARCHCONTEXT_COMMENTSCONTAIN"), 9);
    EXPECT_EQ(Number(state, "ZAVO.LAYERWND_SEARCHCONTEXT_LABEL_CORAL"), 11);
    EXPECT_EQ(Number(state, "ZAVO.LAYERWND_SEARCHCONTEXT_VIS_ISORISNOTVISIBILE"), 2);
    // TraceOfOpener and Number each take off what they push, so anything left here means a helper
    // or the opener unbalanced the stack.
    EXPECT_EQ(lua_gettop(state), 0);
}
