/*
 * Checks a note layer's text, its saved forms and its rendered box. The text tests set, clone,
 * save and reload notes through the JSON and legacy readers, comparing the strings that come out.
 * The rendering tests start FreeType, turn off the edit-only flag that a new note has set, add the
 * note to a rig's document, render it and judge the box by pixel alpha. The last test writes a
 * small document to disk and has a note take its text from there.
 */
#include "notelayer.h"

#include "otherlayerstestsupport.h"
#include "pf_colorops.h"
#include "pf_font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

std::unique_ptr<NoteLayer> MakeNote()
{
    // The factory's result needs a downcast to NoteLayer; the unique_ptr then owns the layer and
    // deletes it when the test ends.
    return std::unique_ptr<NoteLayer>(static_cast<NoteLayer*>(NoteLayer::newNoteLayer()));
}

}  // namespace

TEST(NoteLayer, TextDefaultsAndColours)
{
    auto note = MakeNote();
    EXPECT_STREQ(note->NoteText(), "Empty note.");
    EXPECT_TRUE(note->fEditOnly);
    EXPECT_EQ(note->LayerType(), 7);
    EXPECT_TRUE(note->IsSubClassOf("ZavoLayer"));
    EXPECT_FALSE(note->IsSubClassOf("GroupLayer"));
    // The setter drops double quotes and keeps the rest, and a null pointer counts as empty text,
    // not as a return to "Empty note.".
    note->SetNoteText("say \"hi\" now");
    EXPECT_STREQ(note->NoteText(), "say hi now");
    note->SetNoteText(nullptr);
    EXPECT_STREQ(note->NoteText(), "");
    std::unique_ptr<NoteLayer> copy(static_cast<NoteLayer*>(note->Clone()));
    EXPECT_STREQ(copy->NoteText(), "");

    // Indices 0, 12 and -1 all fall back to the same grey, so a caller may pass an out-of-range
    // index; 5 has a colour of its own.
    for (const int index : {0, 12, -1})
        EXPECT_EQ(NoteLayer::BoxColour(index), (rgb_color{128, 128, 128, 255})) << index;
    EXPECT_EQ(NoteLayer::BoxColour(5), (rgb_color{87, 123, 236, 255}));

    std::vector<PF_Message> nodes;
    note->SetNoteText("Remember");
    note->fName = "Layer 3";  // kept behind the text, never shown
    note->GatherMediaFileDescriptors(&nodes);
    ASSERT_EQ(nodes.size(), 4u);
    for (const PF_Message& node : nodes)
        EXPECT_STREQ(node.GetString("BranchName").Buffer(), "Remember");
    EXPECT_EQ(nodes[1].GetInt("LayerType"), 0);
    EXPECT_EQ(nodes.back().GetInt("LayerType"), 7);
}

TEST(NoteLayer, DocumentForms)
{
    auto note = MakeNote();
    // A missing text key is no error: the read succeeds and the default text stands.
    ASSERT_TRUE(ReadLayerJSON(*note, R"({"type":"NoteLayer","name":"n"})"));
    EXPECT_STREQ(note->NoteText(), "Empty note.");
    // Quotes read from a document survive, unlike those passed to SetNoteText.
    ASSERT_TRUE(ReadLayerJSON(*note, R"({"type":"NoteLayer","text":"a \"quoted\" word"})"));
    EXPECT_STREQ(note->NoteText(), "a \"quoted\" word");
    // A null text fails the read but must leave the earlier text in place, since the saves below
    // still expect the quoted words.
    EXPECT_FALSE(ReadLayerJSON(*note, R"({"type":"NoteLayer","text":null})"));
    const std::string json = SaveLayerJSON(*note);
    auto back = MakeNote();
    ASSERT_TRUE(ReadLayerJSON(*back, json));
    EXPECT_TRUE(SaveLayerJSON(*back) == json);

    const std::string legacy = SaveLayerLegacy(*note, 56);
    // The legacy form escapes inner quotes with a backslash, which lets the reader find the real
    // end of the string.
    EXPECT_NE(legacy.find("note_text \"a \\\"quoted\\\" word\""), std::string::npos) << legacy;
    auto again = MakeNote();
    std::string error;
    ASSERT_TRUE(ReadLayerLegacy(*again, legacy, 56, &error)) << error;
    EXPECT_STREQ(again->NoteText(), "a \"quoted\" word");
    EXPECT_TRUE(SaveLayerLegacy(*again, 56) == legacy);
    EXPECT_FALSE(ReadLayerLegacy(*again, "{\n\tnote_text\n", 56, &error));
    EXPECT_NE(error.find("In code file notelayer"), std::string::npos) << error;
    EXPECT_FALSE(ReadLayerLegacy(*again, "{\n\twhat 1\n}\n", 56, &error));
    EXPECT_EQ(error, "Unknown keyword: what at line 2");
}

// A note that renders: its box at half opacity around opaque text.
TEST(NoteLayer, RendersAHalfTransparentBox)
{
    ASSERT_TRUE(PF_Font::InitFreeType());
    RenderRig rig(160, 80);
    auto* note = static_cast<NoteLayer*>(NoteLayer::newNoteLayer());
    note->fEditOnly = false;
    note->SetNoteText("Hi");
    rig.doc.AddLayer(note);
    rig.Render(note, 0);
    int half = 0, opaque = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 160; ++x) {
            // Byte 0 of a pixel is its alpha. Half opacity is about 128, and the window of 120 to
            // 136 allows for rounding.
            const int a = rig.Pixel(x, y)[0];
            half += a >= 120 && a <= 136;
            opaque += a == 255;
        }
    EXPECT_GT(half, 100) << "the box";
    EXPECT_GT(opaque, 10) << "the text and outline";
    EXPECT_NEAR(rig.Pixel(2, 3)[0], 128, 8) << "the box's corner lies at the origin";
    EXPECT_EQ(rig.Pixel(150, 70)[0], 0) << "nothing beyond the box";
}

// A text too long for an image of the whole box still shows the part of the
// box inside the frame.
TEST(NoteLayer, ALongTextRendersThePartOfItsBoxInTheFrame)
{
    ASSERT_TRUE(PF_Font::InitFreeType());
    RenderRig rig(160, 80);
    auto* note = static_cast<NoteLayer*>(NoteLayer::newNoteLayer());
    note->fEditOnly = false;
    // Three million letters make the box vastly wider than the 160-pixel frame.
    note->SetNoteText(std::string(3000000, 'W').c_str());
    rig.doc.AddLayer(note);
    rig.Render(note, 0);
    EXPECT_NEAR(rig.Pixel(2, 3)[0], 128, 8) << "the box's corner lies at the origin";
    EXPECT_GT(rig.Pixel(150, 3)[0], 100) << "the box runs on past the frame";
}

// Behind the camera the rendered box has its corner at (-10, -10): the part
// in the frame is the box in front shifted up and left by 10 pixels.
TEST(NoteLayer, ANoteBehindTheCameraRendersItsBoxAtTheCorner)
{
    ASSERT_TRUE(PF_Font::InitFreeType());
    RenderRig rig(160, 80);
    auto* note = static_cast<NoteLayer*>(NoteLayer::newNoteLayer());
    note->fEditOnly = false;
    note->SetNoteText("Hi");
    note->fTranslation.SetValue(0, PF_Vector3(40.0f, 30.0f, 0.0f));
    rig.doc.AddLayer(note);
    const auto covered = [&rig] {
        // The rectangle starts inside out, so the first covered pixel sets all four sides. An
        // empty picture leaves left at 160 and fails the checks that follow. Right and bottom are
        // the last covered pixels, not one past them.
        PF_Rect r(160, 80, -1, -1);
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 160; ++x)
                if (rig.Pixel(x, y)[0] > 0)
                    r = PF_Rect(std::min(r.left, x), std::min(r.top, y), std::max(r.right, x), std::max(r.bottom, y));
        return r;
    };
    rig.Render(note, 0);
    const PF_Rect front = covered();
    ASSERT_EQ(front.left, 40);
    ASSERT_EQ(front.top, 30);
    // Without this the pixels of the first render would be measured again with the second.
    rig.Clear();
    PF_Matrix behind;
    behind.m[15] = -1.0f;  // the origin's homogeneous w
    rig.g.ApplyMatrix(behind);
    note->RenderMe(&rig.doc, &rig.g, &rig.target, nullptr, 0, &rig.options);
    const PF_Rect shown = covered();
    EXPECT_EQ(shown.left, 0);
    EXPECT_EQ(shown.top, 0);
    // The left edge is cut off at 0 but the right edge shows the full shift. If the front box runs
    // from 40 to 70, it is 30 across, and with its corner at -10 its last column is 20.
    EXPECT_EQ(shown.right, front.right - front.left - 10);
    EXPECT_EQ(shown.bottom, front.bottom - front.top - 10);
}

// The empty text leaves a box of one line height plus a pixel across and one
// and a half line heights down, in the note's font.
TEST(NoteLayer, AnEmptyNoteRendersABoxOfItsLineHeight)
{
    ASSERT_TRUE(PF_Font::InitFreeType());
    // Loads the note's own font and size, so the expected box follows the font's real line height
    // instead of a fixed number.
    const std::unique_ptr<PF_Font> font(
        PF_Font::GetNativeFont(NoteLayer::gFontName.Buffer(), NoteLayer::gFontSize, 0, true));
    ASSERT_NE(font, nullptr);
    const int h = font->LineToLineHeight();
    RenderRig rig(160, 80);
    auto* note = static_cast<NoteLayer*>(NoteLayer::newNoteLayer());
    note->fEditOnly = false;
    note->SetNoteText("");
    note->fTranslation.SetValue(0, PF_Vector3(40.0f, 30.0f, 0.0f));
    rig.doc.AddLayer(note);
    rig.Render(note, 0);
    PF_Rect r(160, 80, -1, -1);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 160; ++x)
            if (rig.Pixel(x, y)[0] > 0)
                r = PF_Rect(std::min(r.left, x), std::min(r.top, y), std::max(r.right, x), std::max(r.bottom, y));
    EXPECT_EQ(r.left, 40);
    EXPECT_EQ(r.top, 30);
    EXPECT_EQ(r.right - r.left, h + 1);
    // The half line is rounded up: a line height of 21 gives 21 + 11 = 32 down and 22 across.
    EXPECT_EQ(r.bottom - r.top, h + (h + 1) / 2);
}

// A note referring to a note of another document takes that note's text on
// update, less its double quotes, as a text set in the settings dialog.
TEST(NoteLayer, AReferenceTakesTheTextOfTheNoteInTheOtherDocument)
{
    TestFolder folder;
    const std::string source = folder.Write("source.orva", "application/x-vnd.pf_zavodoc\nversion 56\nlayer_type 7\n{\n"
                                                           "\tname \"Source\"\n\tuuid \"S-1\"\n"
                                                           "\tnote_text \"Fix \\\"the\\\" arm\"\n}\n");
    auto note = MakeNote();
    ZavoLayerRef ref;
    ref.fDocPath = PF_Path(source.c_str());
    ref.fLayerUUID = "S-1";
    note->SetLayerRefInfo(ref);
    note->fLayerRef.fModDate = 0;
    ZavoLayerRefSyncOptions options;
    EXPECT_TRUE(note->UpdateReferencedLayer(&options));
    // The file's escaped quotes read as real ones around "the"; taking the text over by reference
    // then strips them.
    EXPECT_STREQ(note->NoteText(), "Fix the arm");
}
