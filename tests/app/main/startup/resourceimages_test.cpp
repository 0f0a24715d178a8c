// Every interface picture the program asks for by name is shipped: a missing
// one shows as a blank square or a missing-image alert instead of its button.
// The names come from the sources themselves (each literal handed to a
// picture loader) and from the tables below, which hold the names that reach
// a loader through a variable.
#include "pf_baseimage.h"
#include "pf_imageio.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kSource = ZAVO_SOURCE_DIR;

// Names kept in tables and handed on by variable, by the code that asks.
const std::map<std::string, std::vector<std::string>> kTableNames = {
    {"play-and-view bar",
     {"prev_key", "rewind", "step_back", "play", "stop", "step_forward", "forward", "next_key", "mute", "nomute"}},
    {"frame-by-frame buttons", {"frame_new", "frame_dup", "frame_del"}},
    {"viewport layouts bar", {"tools_viewports", "tools_viewports_down", "tools_viewports_disabled",
                              "tools_viewports_over"}},
    {"menus' delete marks", {"pf_widgets/frame_del", "pf_widgets/path_delete"}},
    {"keyframe panel", {"prev_key", "next_key"}},
    {"preferences tabs", {"General_Pref", "Documents_Pref", "LayersObjects_Pref", "Timeline_Pref", "Tools_Pref",
                          "ToolLayout_Pref", "EditorColors_Pref", "GUIColors_Pref"}},
    {"actions panel", {"action_new", "action_import", "action_export", "action_insert_copy", "action_insert_ref",
                       "action_del"}},
    {"layer kinds",
     {"mesh_type", "mesh_type_converted3d", "mesh_type_warp", "group_type", "group_type_masked", "bone_type",
      "bone_type_masked", "switch_type", "fbf_type", "particle_type", "note_type", "mesh3d_type", "audio_type",
      "patch_type", "text_type", "video_type", "image_type", "image_sequence_type"}},
    {"layers panel buttons", {"layer_new", "layer_dup", "layer_ref", "layer_del", "layer_info", "layer_comp"}},
    {"layer comps buttons", {"layer_comp_add", "layer_comp_update", "layer_comp_del"}},
    {"timeline key glyphs", {"keyframes8", "keyframes16", "keyframes32", "keyframes64"}},
    {"canvas cursors",
     {"curs_crosshair", "curs_resize", "curs_hresize", "curs_vresize", "curs_hand", "curs_hand_pointing",
      "curs_hresize_left", "curs_hresize_right", "curs_vresize_up", "curs_vresize_down"}},
    {"framework cursors",
     {"pf_guibase/curs_hresize", "pf_guibase/curs_hresize_left", "pf_guibase/curs_hresize_right",
      "pf_guibase/curs_vresize", "pf_guibase/curs_vresize_up", "pf_guibase/curs_vresize_down",
      "pf_guibase/curs_hand_pointing", "pf_guibase/wait_cursor", "pf_guibase/ibeam_cursor",
      "pf_guibase/eyedropper_cursor"}},
    {"alerts", {"pf_widgets/information", "pf_widgets/exclamation", "pf_widgets/question"}},
    {"refresh button",
     {"pf_widgets/refreshButtonImage_1", "pf_widgets/refreshButtonImage_2", "pf_widgets/refreshButtonImage_3",
      "pf_widgets/refreshButtonImage_4", "pf_widgets/refreshButtonImage_5", "pf_widgets/refreshButtonImage_6",
      "pf_widgets/refreshButtonImage_7", "pf_widgets/refreshButtonImage_8", "pf_widgets/refreshButtonImage_9",
      "pf_widgets/refreshButtonImage_10", "pf_widgets/refreshButtonImage_11", "pf_widgets/refreshButtonImage_12"}},
    {"welcome window", {"welcome/Rez/welcome.EN"}},
    {"exporter lists", {"DocumentIcon", "DocumentIconLegacy"}},
    {"export queue tool bars",
     {"add_queue", "remove_queue", "duplicate_queue", "split_by_layer_comp_queue", "save_profile_queue",
      "settings_queue", "play_queue", "pause_queue", "stop_queue"}},
    {"audio recording window", {"record", "play", "stop"}},
};

// The literal names handed straight to a picture loader in the sources.
std::set<std::string> NamesInSources()
{
    static const std::regex kCall(
        R"re(\b(?:ResourcePicture|ResourceImage|LoadResourceImage|Picture|Resource|SegmentImage|SharedImage|PanelImage|ShippedImage|WithShippedImage)\(\s*"([A-Za-z0-9_./]+)")re");
    std::set<std::string> names;
    for (const char* folder : {"app", "Shared", "scripting"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(kSource + "/" + folder)) {
            if (entry.path().extension() != ".cpp")
                continue;
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            const std::string code = text.str();
            if (code.find("Resource") == std::string::npos && code.find("Picture(") == std::string::npos &&
                code.find("Image(") == std::string::npos)
                continue;
            for (std::sregex_iterator it(code.begin(), code.end(), kCall), end; it != end; ++it)
                names.insert((*it)[1].str());
        }
    }
    return names;
}

bool Loads(const std::string& name)
{
    PF_BaseImage image;
    const std::string path = kSource + "/resources/Images/" + name + ".png";
    return PF_ImageIo::LoadImage(path.c_str(), &image, 0, true, nullptr, true) == PF_ImageIo::kOK && image.fWidth > 0;
}

}  // namespace

TEST(ResourceImages, EveryPictureTheCodeAsksForIsShipped)
{
    const std::set<std::string> literal = NamesInSources();
    // The scan must see the loaders it is meant to see.
    for (const char* known : {"checkerboard", "visible_icon", "sequence_mover", "library"})
        EXPECT_TRUE(literal.count(known)) << known;
    for (const std::string& name : literal)
        EXPECT_TRUE(Loads(name)) << "asked for in the sources: " << name;
    for (const auto& [asker, names] : kTableNames) {
        for (const std::string& name : names)
            EXPECT_TRUE(Loads(name)) << asker << ": " << name;
    }
}

// The icons the process modes show for the program: the editor's, the
// renders' and the exporters'.
TEST(ResourceImages, EveryModesIconIsShipped)
{
    for (const char* name : {"zavo", "renderprogress", "batchexport"}) {
        PF_BaseImage image;
        const std::string path = kSource + "/resources/Icons/" + name + ".png";
        EXPECT_EQ(PF_ImageIo::LoadImage(path.c_str(), &image, 0, true, nullptr, true), PF_ImageIo::kOK) << name;
        EXPECT_GT(image.fWidth, 0) << name;
    }
}
