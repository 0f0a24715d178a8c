// Scripts as the main window's menus and keys reach them: the Scripts menu
// asks each menu script whether it is enabled, up to the last command the
// menu has room for, and the bind key reaches the tool.
#include "mainlayertest.h"

#include "meshlayer.h"
#include "pf_message.h"
#include "pf_modalanswers.h"
#include "pf_keys.h"
#include "pf_menu.h"
#include "pf_menubar.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavoglobals.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

TEST_F(MainLayerTest, OnlyTheMenuScriptsTheMenuHoldsAreAsked)
{
    for (int i = 0; i < 200; ++i) {
        const std::string name = "Ask" + std::to_string(1000 + i);
        Write(At("scripts/factory/Menu/Zzz/" + name + ".lua"),
              "ScriptName = '" + name + "'\n" + name + " = {}\n" + "function " + name +
                  ":IsEnabled(si) Asked = tostring((tonumber(Asked) or 0) + 1) return false end\n");
    }
    ScriptManager& scripts = LoadScripts();
    ASSERT_EQ(scripts.MenuScripts().size(), 200u);
    OpenWindow();
    Send(MainCommand::kFileNew);
    const std::string before = Global("Asked");
    const int asked = before.empty() ? 0 : std::stoi(before);
    Layer()->UpdateMenus();
    EXPECT_EQ(std::stoi(Global("Asked")) - asked, 197);
}

// A menu script may delete the current layer while it is asked: the menus
// then read the layer that is current after it, not the one it deleted.
TEST_F(MainLayerTest, AMenuScriptThatDeletesTheCurrentLayerLeavesTheMenusOnTheNextOne)
{
    Write(At("scripts/factory/Menu/Zzz/Drop.lua"),
          "ScriptName = 'Drop'\nDrop = {}\n"
          "function Drop:IsEnabled(si)\n"
          "  if si.document:CountLayers() > 1 then si:DeleteLayer(si.layer) end\n"
          "  return true\n"
          "end\n");
    // The next script asked reads the same interface, which forgot the layer.
    Write(At("scripts/factory/Menu/Zzz/Read.lua"),
          "ScriptName = 'Read'\nRead = {}\n"
          "function Read:IsEnabled(si)\n"
          "  Points = tostring(si:CountPoints()) .. ' ' .. tostring(si.mesh and si.mesh:CountPoints())\n"
          "  return true\n"
          "end\n");
    LoadScripts();
    OpenWindow();
    Send(MainCommand::kFileNew);
    ZavoDoc* doc = Layer()->fDoc;
    ASSERT_NE(doc, nullptr);
    auto* doomed = static_cast<MeshLayer*>(ZavoLayer::CreateLayer(LT_VECTOR));
    doomed->SetDoc(doc);
    doc->AddLayer(doomed);
    doc->SetSelLayer(doomed, false, true);
    doomed->ActivatePose("Walk", true);
    ASSERT_STREQ(doomed->CurrentAction(), "Walk");
    ASSERT_EQ(doc->CountLayers(), 2);
    Layer()->UpdateMenus();
    ASSERT_EQ(doc->CountLayers(), 1);
    const PF_MenuItem* item = Layer()->fMenuBar->FindItem(MainCommand::kViewReturnToMainline);
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->fEnabled);
    EXPECT_EQ(Global("Points"), "0 nil");
}

// Return binds in the standard layout and deselects in the classic one; a
// space tap with a binding tool at frame 0 binds too, in the classic layout.
TEST_F(MainLayerTest, ReturnAndTheSpaceBarReachTheToolAsTheBindKey)
{
    Write(At("scripts/factory/Tool/add.lua"),
          "ScriptName = 'PF_AddPoint'\nPF_AddPoint = {}\n"
          "function PF_AddPoint:OnMouseDown(si, mouseEvent) end\n"
          "function PF_AddPoint:OnKeyDown(si, keyEvent) Keys = (Keys or '') .. keyEvent.keyCode .. ' ' end\n");
    LoadScripts();
    OpenWindow();
    Send(MainCommand::kFileNew);
    Layer()->ActivateToolByName("PF_AddPoint");
    ASSERT_NE(Layer()->fCurTool, nullptr);
    const struct {
        bool classic;
        int key;
        const char* keys;
    } kCases[] = {
        {false, PF_Key::Return, "-50 "},
        {true, PF_Key::Return, ""},
        {true, ' ', "-50 "},
        {false, ' ', ""},
    };
    for (const auto& entry : kCases) {
        SCOPED_TRACE(std::to_string(entry.classic) + " " + std::to_string(entry.key));
        ZavoGlobals::ClassicPointEditingKeys = entry.classic;
        const std::string before = Global("Keys");
        Layer()->OnKeyDown(entry.key, 0, entry.key);
        Layer()->OnKeyUp(entry.key, 0, entry.key);
        EXPECT_EQ(Global("Keys").substr(before.size()), entry.keys);
        if (Layer()->fPlaying)
            Layer()->OnKeyDown(' ', 0, ' ');  // the tap played: the next press stops it
    }
}

// A package of tools alone lands in the content folder's scripts, and its
// tool is there to choose at once; told not to replace what is installed, the
// command leaves the installed copy and loads nothing again.
TEST_F(MainLayerTest, AnInstalledToolPackageLoadsAtOnceAndADeclinedOverwriteLoadsNothing)
{
    ZavoGlobals::EditableFilesDir = At("content").c_str();
    const auto packagedTool = [](const char* step) {
        return std::string("ScriptName = 'Packaged'\nPackaged = {}\n"
                           "function Packaged:OnMouseDown(si, mouseEvent) end\n"
                           "Loads = (Loads or 0) + ") +
               step + "\n";
    };
    Write(At("package/tool/packaged.lua"), packagedTool("1"));
    OpenWindow();
    fZavo->fScriptManager = std::make_unique<ScriptManager>();
    fZavo->SetScriptFolders();
    fZavo->fScriptManager->ReloadScripts();
    const auto loaded = [this] {
        const auto& tools = fZavo->fScriptManager->ToolScripts();
        return std::count_if(tools.begin(), tools.end(), [](const auto& t) { return t->fTableName == "Packaged"; });
    };
    ASSERT_EQ(loaded(), 0);
    const auto install = [this] {
        PF_Message message(MainCommand::kScriptsInstallScript);
        message.Set("path", At("package").c_str());
        Window()->HandleMessage(&message);
    };
    Answer(PF_ModalAnswer::Button("alert", 0));  // Installation Complete!
    install();
    const std::string installed = std::string(fZavo->UserSupportFilesFolder("Scripts").Buffer()) + "/Tool/packaged.lua";
    EXPECT_TRUE(std::filesystem::is_regular_file(installed));
    EXPECT_EQ(loaded(), 1);
    EXPECT_EQ(Global("Loads"), "1");
    Write(At("package/tool/packaged.lua"), packagedTool("10"));
    Answer(PF_ModalAnswer::Button("alert", 1));  // No: keep what is installed
    install();
    EXPECT_EQ(Global("Loads"), "1");
    std::ifstream kept(installed);
    const std::string text((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, packagedTool("1"));
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
}
