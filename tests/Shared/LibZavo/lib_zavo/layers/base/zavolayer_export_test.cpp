// The members every layer shares in the HTML5 export: the exact text of a
// layer at rest, which channels and modes are written when, the order, and
// the text as Python's json reads it once the script literal is undone.
#include "zavolayer.h"

#include "exporttestsupport.h"
#include "pf_memstream.h"
#include "pf_message.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

constexpr size_t npos = std::string::npos;

// Runs the shared export with empty options into memory and returns the text. The length is passed
// on explicitly, so the result doesn't rely on a terminating zero.
std::string Generics(ZavoLayer& layer)
{
    PF_MemStream stream;
    stream.OpenWrite(256);
    PF_Message options;
    layer.ExportGenerics(&stream, ET_HTML5, options);
    return std::string(stream.Data(), static_cast<size_t>(stream.FileSize()));
}

}  // namespace

TEST(LayerExportGenerics, LayerAtRestWritesOnlyTheAlwaysWrittenMembers)
{
    PieceLayer layer("Layer 1", {ET_HTML5});
    // Each member ends with a comma, a backslash and a line break. The text is placed inside a
    // quoted script string, where a backslash at the line's end continues the string on the next
    // line. The last member has the comma too, so whoever calls this must write another member
    // after it. Translation, scale, rotation and alpha are missing because they are at rest.
    EXPECT_EQ(Generics(layer), "\"name\":\"Layer 1\",\\\n"
                               "\"origin\":{\"x\":0,\"y\":0},\\\n"
                               "\"parentBone\":-1,\\\n"
                               "\"visible\":true,\\\n"
                               "\"scaleCompensation\":true,\\\n"
                               "\"rotateToFollow\":false,\\\n"
                               "\"faceCamera\":false,\\\n"
                               "\"maskingMode\":\"MASKED\",\\\n"
                               "\"blendingMode\":\"NORMAL\",\\\n"
                               "\"isImmuneToCamera\":false,\\\n"
                               "\"timingOffset\":0,\\\n");
}

// Each case changes one thing of a layer at rest and names the member that
// must appear (or vanish) and a piece of its text.
TEST(LayerExportGenerics, MembersAppearWhenAnimatedOrOffTheirRest)
{
    // A value counts as at rest within a small tolerance: alpha 0.9999995 is 0.0000005 away from 1
    // and is left out, while 0.999 is written. An animated channel is written even when its values
    // are at rest: a key at frame 10 joins the channel's own key at frame 0, which gives
    // "when":[0,10].
    const struct {
        const char* what;
        std::function<void(ZavoLayer&)> change;
        const char* member;  // the member looked for
        // False means that the member must be missing altogether; the text beside it is then not
        // looked at.
        bool written;
        const char* text;    // a piece of the output, when written
    } cases[] = {
        {"alpha nearly 1", [](ZavoLayer& l) { l.fAlpha.SetValue(0, 0.9999995f); }, "\"alpha\":", false, ""},
        {"alpha 0.999", [](ZavoLayer& l) { l.fAlpha.SetValue(0, 0.999f); }, "\"alpha\":", true, "\"val\":[0.999]"},
        {"alpha animated at 1", [](ZavoLayer& l) { l.fAlpha.SetValue(10, 1.0f); }, "\"alpha\":", true, "\"when\":[0,10]"},
        {"scale 1, 1, 1", [](ZavoLayer& l) { l.fScale.SetValue(0, PF_Vector3(1, 1, 1)); }, "\"scale\":", false, ""},
        {"scale z 1.01", [](ZavoLayer& l) { l.fScale.SetValue(0, PF_Vector3(1, 1, 1.01f)); }, "\"scale\":", true,
         "\"z\":1.01"},
        {"translation", [](ZavoLayer& l) { l.fTranslation.SetValue(0, PF_Vector3(0, 0.5f, 0)); }, "\"translation\":",
         true, "\"y\":0.5"},
        {"rotation z", [](ZavoLayer& l) { l.fRotationZ.SetValue(0, -0.25f); }, "\"rotationZ\":", true, "[-0.25]"},
        {"rotation y tiny", [](ZavoLayer& l) { l.fRotationY.SetValue(0, 5e-7f); }, "\"rotationY\":", false, ""},
        {"flip h", [](ZavoLayer& l) { l.fFlipH.SetValue(0, true); }, "\"flipH\":", true, "AnimBool"},
        {"flip v animated", [](ZavoLayer& l) { l.fFlipV.SetValue(5, false); }, "\"flipV\":", true, "\"when\":[0,5]"},
        {"shear", [](ZavoLayer& l) { l.fShear.SetValue(0, PF_Vector3(0.1f, 0, 0)); }, "\"shear\":", true, "0.1"},
        {"invisible", [](ZavoLayer& l) { l.fVisibility.SetValue(0, false); }, "\"visibility\":", true, "AnimBool"},
        {"blur", [](ZavoLayer& l) { l.fBlur.SetValue(0, 0.02f); }, "\"blur\":", true, "0.02"},
        {"masking 7", [](ZavoLayer& l) { l.fMasking = 7; }, "\"maskingMode\":", true, "\"CLEAR_ADD_MASK_INVIS\""},
        {"masking 8", [](ZavoLayer& l) { l.fMasking = 8; }, "\"maskingMode\":", false, ""},
        {"masking -1", [](ZavoLayer& l) { l.fMasking = -1; }, "\"maskingMode\":", false, ""},
        {"blending 9", [](ZavoLayer& l) { l.fBlendMode = 9; }, "\"blendingMode\":", true, "\"LUMINOSITY\""},
        {"blending 10", [](ZavoLayer& l) { l.fBlendMode = BM_SOFT_LIGHT; }, "\"blendingMode\":", false, ""},
        {"blending -3", [](ZavoLayer& l) { l.fBlendMode = -3; }, "\"blendingMode\":", false, ""},
        {"empty click action", [](ZavoLayer& l) { l.fMetadata.Set("html_export_click_action", ""); },
         "\"htmlClickAction", false, ""},
        {"click action", [](ZavoLayer& l) { l.fMetadata.Set("html_export_click_action", "next()"); },
         "\"htmlClickAction\":", true, "\"htmlClickAction\":\"next()\",\\\n\"htmlClickActionNewWindow\":false,\\\n"},
        {"click in new window",
         [](ZavoLayer& l) {
             l.fMetadata.Set("html_export_click_action", "https://example.org/a b");
             // The new-window member accompanies the click action. The case before this one leaves
             // the flag unset and gets false.
             l.fMetadata.Set("html_export_action_in_new_window", true);
         },
         "\"htmlClickActionNewWindow\":", true, "\"htmlClickActionNewWindow\":true,\\\n"},
        {"timing offset", [](ZavoLayer& l) { l.fTimingOffset = -12; }, "\"timingOffset\":", true,
         "\"timingOffset\":-12,"},
        {"delayed", [](ZavoLayer& l) {
             // The delay flag overrides the layer's own offset: 7 is not written, -5000000 is.
             l.fTimingOffset = 7;
             l.fMetadata.Set("html_delayed_animation", true);
         },
         "\"timingOffset\":", true, "\"timingOffset\":-5000000,"},
        {"not delayed", [](ZavoLayer& l) {
             // The flag's value decides, not its presence: set to false, it leaves the offset of 7
             // in force.
             l.fTimingOffset = 7;
             l.fMetadata.Set("html_delayed_animation", false);
         },
         "\"timingOffset\":", true, "\"timingOffset\":7,"},
        {"origin and bone", [](ZavoLayer& l) {
             l.fOrigin = PF_Vector2(0.25f, -1.5f);
             l.fParentBone = 3;
         },
         "\"origin\":", true, "\"origin\":{\"x\":0.25,\"y\":-1.5},\\\n\"parentBone\":3,"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh layer for each case, so that one change can't hide or cause the result of
        // another.
        PieceLayer layer("L", {ET_HTML5});
        c.change(layer);
        const std::string text = Generics(layer);
        // Absence is tested as strictly as presence. Masking mode 7 has a name and is written,
        // while 8 and -1 drop the whole member instead of falling back to a default name. Blending
        // does the same: 9 is written, 10 and -3 are not.
        EXPECT_EQ(text.find(c.member) != npos, c.written) << text;
        if (c.written) {
            EXPECT_NE(text.find(c.text), npos) << text;
        }
    }
}

// With everything written, the members come in their fixed order and the text
// reads as JSON; a name with quotes and a line break survives.
TEST(LayerExportGenerics, OrderAndJSON)
{
    TempFolder folder;
    PieceLayer layer("", {ET_HTML5});
    // The quotes, line break and backslash must survive two layers of escaping: first as JSON,
    // then as a script string in single quotes. The single quotes matter only to the second layer.
    layer.fName = "say \"hi\"\nto 'all' \\o/";  // as a document may hold it
    // A key at frame 10 makes this channel animated; the ones below are merely off their rest
    // value at frame 0. Either is enough to have the member written, and the order check needs
    // them all.
    layer.fTranslation.SetValue(10, PF_Vector3(1, 0, 0));
    layer.fScale.SetValue(0, PF_Vector3(2, 2, 2));
    layer.fRotationX.SetValue(0, 0.1f);
    layer.fRotationY.SetValue(0, 0.2f);
    layer.fRotationZ.SetValue(0, 0.3f);
    layer.fFlipH.SetValue(0, true);
    layer.fFlipV.SetValue(0, true);
    layer.fShear.SetValue(0, PF_Vector3(0, 0.5f, 0));
    layer.fVisibility.SetValue(0, false);
    layer.fBlur.SetValue(0, 0.5f);
    layer.fAlpha.SetValue(0, 0.5f);
    // An unescaped single quote here would end the surrounding script string early.
    layer.fMetadata.Set("html_export_click_action", "go('it')");
    const std::string text = Generics(layer);
    size_t last = 0;
    for (const char* member :
         {"translation", "scale", "rotationX", "rotationY", "rotationZ", "flipH", "flipV", "shear", "visibility",
          "blur", "alpha", "name", "origin", "parentBone", "visible", "scaleCompensation", "rotateToFollow",
          "faceCamera", "maskingMode", "blendingMode", "isImmuneToCamera", "timingOffset", "htmlClickAction",
          "htmlClickActionNewWindow"}) {
        // The closing quote and colon are part of the search, so "htmlClickAction" can't match the
        // longer "htmlClickActionNewWindow".
        const size_t at = text.find(std::string("\"") + member + "\":");
        // This has to stop the test: npos is the largest size_t, so a missing member would pass
        // the order check below and then make the following members fail it.
        ASSERT_NE(at, npos) << member;
        EXPECT_GE(at, last) << member;
        last = at;
    }
    // The exported text ends with a comma and a continued line, so a closing "end" member is added
    // to make the object complete.
    const std::string json =
        EmbeddedJSON(folder, "var docStr = '{\\\n" + text + "\"end\":0}';\n\n");
    // Stops here when the text could not be read back, and prints both forms, since the content
    // checks below would say nothing useful.
    ASSERT_EQ(json.find("FAILED"), npos) << json << "\n" << text;
    // What is compared is JSON again, so the double quotes, the line break and the backslash
    // appear escaped once, while the single quotes stand plain.
    EXPECT_NE(json.find("\"name\": \"say \\\"hi\\\"\\nto 'all' \\\\o/\""), npos) << json;
    EXPECT_NE(json.find("\"htmlClickAction\": \"go('it')\""), npos) << json;
}
