/*
 * Checks that layers are made from their class names with the right defaults, that unknown names
 * give null and a line on stderr, and that reading a group from JSON makes its children by the
 * same names. Create bundles a new layer with what was printed while making it. The factory is
 * shared by the whole process, so names registered in one test stay for those that run later. The
 * last test reads text blocks in the older file form.
 */
#include "zavolayerfactory.h"

#include "bonelayer.h"
#include "grouplayer.h"
#include "layertestsupport.h"
#include "notelayer.h"
#include "switchlayer.h"
#include "textlayer.h"
#include "zavodoc.h"
#include "zavoglobals.h"

#include "pf_memstream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

struct Made {
    std::unique_ptr<ZavoLayer> layer;
    std::string stderrText;
};

Made Create(const char* name)
{
    // The capture has to surround the call: GetCapturedStderr ends it and returns the text, and
    // googletest allows one stderr capture at a time.
    testing::internal::CaptureStderr();
    Made made;
    made.layer.reset(ZavoLayerFactory::createObject(name));
    made.stderrText = testing::internal::GetCapturedStderr();
    return made;
}

}  // namespace

TEST(ZavoLayerFactory, MakesTheElevenClassesByName)
{
    const struct {
        const char* name;
        int type;
        int parentBone;
        bool scaleCompensation;
        bool editOnly;
    } cases[] = {
        {"SwitchLayer", LT_SWITCH, -1, true, false},   {"GroupLayer", LT_GROUP, -1, true, false},
        {"ImageLayer", LT_IMAGE, -3, true, false},     {"AudioLayer", LT_AUDIO, -1, true, false},
        {"TextLayer", LT_TEXT, -1, true, false},       {"MeshLayer", LT_VECTOR, -1, true, false},
        {"Mesh3DLayer", LT_3D, -3, false, false},      {"ParticleLayer", LT_PARTICLE, -1, true, false},
        {"PatchLayer", LT_PATCH, -1, true, false},     {"BoneLayer", LT_BONE, -1, true, false},
        {"NoteLayer", LT_NOTE, -1, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Made made = Create(c.name);
        ASSERT_NE(made.layer, nullptr);
        EXPECT_EQ(made.stderrText, "");
        EXPECT_EQ(made.layer->LayerType(), c.type);
        EXPECT_EQ(made.layer->fParentBone, c.parentBone);
        EXPECT_EQ(made.layer->fScaleCompensation, c.scaleCompensation);
        EXPECT_EQ(made.layer->fEditOnly, c.editOnly);
        // A vector layer shows its construction curves only when the global switch is
        // on; a 3D layer never does at first.
        const bool curvesOff = (c.type == LT_VECTOR && !ZavoGlobals::ConstructionCurvesOn) || c.type == LT_3D;
        // 4092 is 4094 without the bit of value 2, so just the construction curves differ between
        // the two.
        EXPECT_EQ(made.layer->fQualityFlags, curvesOff ? 4092 : 4094);
    }
}

TEST(ZavoLayerFactory, UnknownNamesMakeNothingAndSaySo)
{
    // Names match exactly: other case, a trailing blank or the name of the base class find
    // nothing. A null name is reported like an empty one.
    const struct {
        const char* name;
        const char* line;
    } cases[] = {
        {"meshlayer", "Unknown layer type \"meshlayer\"\n"},
        {"MeshLayer ", "Unknown layer type \"MeshLayer \"\n"},
        {"ZavoLayer", "Unknown layer type \"ZavoLayer\"\n"},
        {"", "Unknown layer type \"\"\n"},
        {nullptr, "Unknown layer type \"\"\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Made made = Create(c.name);
        EXPECT_EQ(made.layer, nullptr);
        EXPECT_EQ(made.stderrText, c.line);
    }
}

TEST(ZavoLayerFactory, FillsOnceAndTheFirstRegistrationWins)
{
    // The count of 11 needs a factory to which nothing has been added yet; asking for it again
    // must not fill it twice.
    EXPECT_EQ(ZavoLayerFactory::sharedFactory().CountEntries(), 11);
    EXPECT_EQ(&ZavoLayerFactory::sharedFactory(), &ZavoLayerFactory::sharedFactory());
    EXPECT_EQ(ZavoLayerFactory::sharedFactory().CountEntries(), 11);
    ZavoLayerFactory::registerObject("GroupLayer", &NoteLayer::newNoteLayer);
    ZavoLayerFactory::registerObject("ExtraLayer", &NoteLayer::newNoteLayer);
    // The second GroupLayer is counted as well, 11 + 2 = 13, but a lookup gives the earlier entry,
    // so the name still makes a group.
    EXPECT_EQ(ZavoLayerFactory::sharedFactory().CountEntries(), 13);
    EXPECT_EQ(Create("GroupLayer").layer->LayerType(), LT_GROUP);
    EXPECT_EQ(Create("ExtraLayer").layer->LayerType(), LT_NOTE);
}

TEST(ZavoLayerFactory, NotesAndSwitchesStartWithTheirDefaults)
{
    std::unique_ptr<ZavoLayer> note(NoteLayer::newNoteLayer());
    EXPECT_STREQ(static_cast<NoteLayer*>(note.get())->fNoteText.Buffer(), "Empty note.");
    // The JSON has no text, so the default note has to survive the read, as does the edit-only
    // flag.
    ASSERT_TRUE(LoadLayerJSON(*note, R"({"type": "NoteLayer", "name": "n"})"));
    EXPECT_STREQ(static_cast<NoteLayer*>(note.get())->fNoteText.Buffer(), "Empty note.");
    EXPECT_TRUE(note->fEditOnly);

    std::unique_ptr<ZavoLayer> made(SwitchLayer::newSwitchLayer());
    auto* switchLayer = static_cast<SwitchLayer*>(made.get());
    EXPECT_TRUE(switchLayer->fSourceFile.IsEmpty());
    EXPECT_STREQ(switchLayer->fSwitchValues.GetValue(0), "");
    EXPECT_FALSE(switchLayer->fInterpMode);
    EXPECT_FALSE(switchLayer->fFrameByFrame);
    EXPECT_EQ(switchLayer->fPreviewAlignment, 0);
    EXPECT_EQ(switchLayer->fActiveChildIndex, -1);
    EXPECT_EQ(switchLayer->SwitchKeys(), &switchLayer->fSwitchValues);
}

TEST(ZavoLayerFactory, GroupsSkipChildrenOfUnknownTypes)
{
    std::unique_ptr<ZavoLayer> group(GroupLayer::newGroupLayer());
    testing::internal::CaptureStderr();
    ASSERT_TRUE(LoadLayerJSON(*group, R"({"type": "GroupLayer", "layers": [
        {"type": "NoteLayer", "name": "first"},
        {"type": "meshlayer", "name": "lost"},
        {"name": "untyped"},
        {"type": "BoneLayer", "name": "last", "layers": [{"type": "TextLayer", "name": "deep"}]}]})"));
    // Of the four entries in the outer list two are made. A missing type is handled as an empty
    // name, which gives the second line, and the read goes on after both.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Unknown layer type \"meshlayer\"\nUnknown layer type \"\"\n");
    auto* g = static_cast<GroupLayer*>(group.get());
    // The count is asserted because the children are then fetched by index. The skipped ones leave
    // no gap, so the bone layer is at 1.
    ASSERT_EQ(g->CountLayers(), 2);
    EXPECT_STREQ(g->Layer(0)->Name(), "first");
    EXPECT_EQ(g->Layer(0)->Parent(), g);
    auto* bones = static_cast<GroupLayer*>(g->Layer(1));
    ASSERT_EQ(bones->CountLayers(), 1);
    EXPECT_EQ(bones->Layer(0)->LayerType(), LT_TEXT);

    // Reading again replaces the children, unless a snapshot keeps them.
    ASSERT_TRUE(LoadLayerJSON(*group, R"({"layers": [{"type": "NoteLayer"}]})"));
    EXPECT_EQ(g->CountLayers(), 1);
    // With the flag set, even JSON without any layers leaves the one child in place.
    g->fShallowSnapshot = true;
    ASSERT_TRUE(LoadLayerJSON(*group, R"({})"));
    EXPECT_EQ(g->CountLayers(), 1);
}

TEST(ZavoLayerFactory, AWrongKindInAChildEndsTheRead)
{
    std::unique_ptr<ZavoLayer> group(GroupLayer::newGroupLayer());
    // A number for a text, a string for a flag and an object for the list each throw. The first
    // two arise inside a child and pass out through the group's read.
    EXPECT_THROW((void)LoadLayerJSON(*group, R"({"layers": [{"type": "NoteLayer", "text": 5}]})"),
                 PF_DocumentReader::TypeMismatch);
    EXPECT_THROW((void)LoadLayerJSON(*group, R"({"layers": [{"type": "NoteLayer", "locked": "yes"}]})"),
                 PF_DocumentReader::TypeMismatch);
    EXPECT_THROW((void)LoadLayerJSON(*group, R"({"layers": {"type": "NoteLayer"}})"),
                 PF_DocumentReader::TypeMismatch);
}

// Older files left the inner quotes of a text unescaped; the text is read to
// the last quote of its line, at any length.
TEST(TextLayerLegacy, ReadsLongTextsWithUnescapedQuotes)
{
    // Longer than the 65535 that a 16-bit length can hold.
    const std::string longText(70000, 'x');
    // In the first case a second quoted field follows, so reading has to end at the last quote of
    // the text's own line and not at the one after T.
    const struct {
        std::string block;
        std::string text;
    } cases[] = {
        {"{\n\ttext \"say \"hi\" now\"\n\tname \"T\"\n}\n", "say \"hi\" now"},
        {"{\n\ttext \"" + longText + "\"\n}\n", longText},
        {"{\n\ttext \"\"\n}\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        PF_MemStream stream;
        stream.OpenRead(c.block.data(), static_cast<int>(c.block.size()));
        stream.fVersion = 37;  // the last version that wrote such texts
        stream.fEscapes = false;  // as the document reader reads such a file
        TextLayer layer;
        ASSERT_TRUE(layer.Load(&stream)) << stream.fError.Buffer();
        EXPECT_EQ(std::string(layer.TextParams().Text.Buffer()), c.text);
    }
    PF_MemStream stream;
    const std::string bad = "{\n\ttext unquoted\n}\n";
    stream.OpenRead(bad.data(), static_cast<int>(bad.size()));
    stream.fVersion = 37;
    stream.fEscapes = false;
    TextLayer layer;
    EXPECT_FALSE(layer.Load(&stream));
}
