// The script interface's folders, listings, private documents, File
// commands and the layers panel's search, used by scripts.
#include "pf_messageids.h"
#include "scriptapitest.h"

#include "meshlayer.h"
#include "grouplayer.h"
#include "pf_documentformat.h"
#include "pf_mainthreadqueue.h"
#include "zavocommands.h"
#include "zavoglobals.h"
#include "zavoscripthost.h"
#include "zavoview.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <system_error>
#include <utility>

namespace {

class ScriptFilesTest : public ScriptApiTest {
protected:
    // A saved document with one vector layer named "saved".
    std::string SavedDocument(const char* name)
    {
        ZavoDoc doc;
        auto* layer = new MeshLayer;
        layer->SetName("saved");
        doc.AddLayer(layer);
        const std::string path = fFolder + "/" + name;
        EXPECT_EQ(doc.Save(path.c_str(), PF_DocumentFormat::TypeForPath(path.c_str()), nullptr, false, nullptr, 0,
                           false, false),
                  0);
        return path;
    }
    std::vector<std::string> Lines(const char* name)
    {
        std::vector<std::string> lines;
        std::string all = Text(name);
        for (size_t at = 0; at < all.size();) {
            const size_t end = all.find('\n', at);
            lines.push_back(all.substr(at, end - at));
            at = end == std::string::npos ? all.size() : end + 1;
        }
        return lines;
    }
};

}  // namespace

// Entry names in the file system's order, hidden ones only when asked for,
// then nil again and again; a new listing replaces the old one.
TEST_F(ScriptFilesTest, FileListingsGiveEntryNames)
{
    const std::string folder = fFolder + "/listed";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((folder + "/sub").c_str(), 0700), 0);
    for (const char* name : {"a.txt", ".hidden"})
        std::fclose(std::fopen((folder + "/" + name).c_str(), "w"));
    const std::string script = R"(
-- Lua compares strings by the locale's collation; the order checked is the bytes'.
local function bytewise(a, b)
  for i = 1, math.min(#a, #b) do
    local x, y = a:byte(i), b:byte(i)
    if x ~= y then return x < y end
  end
  return #a < #b
end
local function list(...)
  local names = {}
  si:BeginFileListing(")" + folder + R"(", ...)
  local name = si:GetNextFile()
  while name do names[#names + 1] = name name = si:GetNextFile() end
  table.sort(names, bytewise)
  return table.concat(names, " ") .. " / " .. tostring(si:GetNextFile())
end
without = list(false)
with = list(true)
default = list()
si:BeginFileListing(")" + fFolder + R"(/missing")
missing = tostring(si:GetNextFile())
si:BeginFileListing(")" + folder + R"(/a.txt")
file = tostring(si:GetNextFile())
si:BeginFileListing()
none = tostring(si:GetNextFile())
si:BeginFileListing(")" + folder + R"(", true)
si:BeginFileListing(")" + fFolder + R"(/missing")
replaced = tostring(si:GetNextFile()))";
    Run(script);
    EXPECT_EQ(Text("without"), "a.txt sub / nil");
    EXPECT_EQ(Text("with"), ".hidden a.txt sub / nil");
    EXPECT_EQ(Text("default"), ".hidden a.txt sub / nil");
    for (const char* name : {"missing", "file", "none", "replaced"})
        EXPECT_EQ(Text(name), "nil") << name;
}

// A document read for the script alone, named after its file; a damaged or
// missing file, or one of a newer version, gives nil. Only such documents are
// destroyed: the interface's own and one destroyed already are left alone.
TEST_F(ScriptFilesTest, LoadedDocumentsAreTheScriptsToDestroy)
{
    const std::string good = SavedDocument("good.zavo");
    const std::string damaged = fFolder + "/damaged.zavo";
    FILE* file = std::fopen(damaged.c_str(), "w");
    std::fputs("PK\x03\x04 not really a document", file);
    std::fclose(file);
    const std::string newer = SavedDocument("newer.zavoproj");
    std::string text;
    {
        std::ifstream in(newer);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::regex version("\"version\":(\\d+)");
    std::smatch found;
    ASSERT_TRUE(std::regex_search(text, found, version));
    text = std::regex_replace(text, version, "\"version\":" + std::to_string(std::stoi(found[1]) + 1000),
                              std::regex_constants::format_first_only);
    std::ofstream(newer, std::ios::trunc) << text;
    fDoc.AddLayer(new MeshLayer);
    ZavoScriptHost::Install(fHost.get());  // as the program does, so the boxes of what goes are let go
    Run(R"(
local doc = si:LoadDocument(")" + good + R"(")
loaded = doc:Name() .. " " .. doc:CountLayers() .. " " .. doc:Layer(0):Name()
local layer = doc:Layer(0)
si:DestroyDocument(doc)
layerAfter = tostring(pcall(function() return layer:Name() end))
si:DestroyDocument(doc)
si:DestroyDocument(si.document)
si:DestroyDocument(nil)
bad = tostring(si:LoadDocument(")" + damaged + R"(")) .. " " .. tostring(si:LoadDocument(")" + fFolder +
        R"(/missing.zavo")) .. " " .. tostring(si:LoadDocument()) .. " " .. tostring(si:LoadDocument(")" + newer +
        R"(")))");
    ZavoScriptHost::Install(nullptr);
    EXPECT_EQ(Text("loaded"), "good 1 saved");
    EXPECT_EQ(Text("layerAfter"), "false");  // gone with its document
    EXPECT_EQ(Text("bad"), "nil nil nil nil");
    EXPECT_EQ(fDoc.CountLayers(), 1);
}

// A layer script that destroys the document it is evaluated in would pull it
// from under the evaluation: the document stays until its script destroys it.
TEST_F(ScriptFilesTest, ALayerScriptDoesNotDestroyTheDocumentItRunsIn)
{
    const std::string loaded = SavedDocument("evaluated.zavo");
    const std::string destroying = Write("destroying.lua", "function LayerScript(si) si:DestroyDocument(si.document) end");
    ZavoScriptHost::Install(fHost.get());  // as the program does
    Run("local d = si:LoadDocument('" + loaded + "')\nd:Layer(0):SetLayerScript('" + destroying +
        "')\nsi.document = d\nsi:SetCurFrame(3, false)\nname = d:Layer(0):Name()\nsi:DestroyDocument(d)\n");
    ZavoScriptHost::Install(nullptr);
    EXPECT_EQ(Text("name"), "saved");
}

// What is no document file gives nil at once: a pipe, a device, a folder
// named as a document, a document cut short.
TEST_F(ScriptFilesTest, LoadDocumentRefusesWhatIsNoDocumentFile)
{
    const std::string pipe = fFolder + "/pipe.zavo";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string folder = fFolder + "/folder.zavo";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string good = SavedDocument("whole.zavo");
    std::string bytes;
    {
        std::ifstream in(good, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::string cut = fFolder + "/cut.zavo";
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    std::string script;
    for (const std::string& path : {pipe, folder, cut, std::string("/dev/zero"), std::string("/dev/null")})
        script += "results = (results or '') .. tostring(si:LoadDocument('" + path + "')) .. ' '\n";
    Run(script);
    EXPECT_EQ(Text("results"), "nil nil nil nil nil ");
}

// The layers of a document the script loaded stay that document's: the
// interface's own document neither selects, takes in, moves nor deletes them,
// so nothing of it is left pointing into the loaded one once it is destroyed.
TEST_F(ScriptFilesTest, ALoadedDocumentsLayersStayItsOwn)
{
    const std::string loaded = SavedDocument("other.zavo");
    auto* group = new GroupLayer;
    fDoc.AddLayer(group);
    auto* own = new MeshLayer;
    fDoc.AddLayer(own);
    fDoc.SetSelLayer(own, false, false);
    ZavoScriptHost::Install(fHost.get());  // as the program does
    for (const char* step : {"si:SetSelLayer(d:Layer(0))", "si:PlaceLayerInGroup(d:Layer(0), si.document:Layer(0))",
                             "si:PlaceLayerBehindAnother(d:Layer(0), si.document:Layer(1))",
                             "si:PlaceLayerBehindAnother(d:Layer(0))", "si:DeleteLayer(d:Layer(0))"}) {
        Run("local d = si:LoadDocument('" + loaded + "')\n" + step +
            "\nnames = d:CountLayers() .. ' ' .. d:Layer(0):Name()\nsi:DestroyDocument(d)\n");
        EXPECT_EQ(Text("names"), "1 saved") << step;
        EXPECT_EQ(fDoc.CountLayers(), 2) << step;
        EXPECT_EQ(group->CountLayers(), 0) << step;
        EXPECT_EQ(fDoc.SelLayer(), own) << step;
    }
    ZavoScriptHost::Install(nullptr);
}

namespace {

ZavoView* gClosingView = nullptr;

// Stands in for a window that closes during the script's call.
int CloseView(lua_State*)
{
    delete std::exchange(gClosingView, nullptr);
    return 0;
}

}  // namespace

// A script that makes a loaded document the interface's own and destroys it,
// or whose view goes with its window, finds neither there afterwards: the
// interface's calls go on without them instead of reaching freed memory.
TEST_F(ScriptFilesTest, WhatGoesDuringACallLeavesTheInterface)
{
    const std::string loaded = SavedDocument("gone.zavo");
    const std::string script = Write("gone.lua", ("Gone = {}\nfunction Gone:Run(si)\n"
                                                  "local d = si:LoadDocument('" + loaded + "')\n"
                                                  "si.document = d\nsi:SetSelLayer(d:Layer(0))\n"
                                                  "si:DestroyDocument(d)\nCloseView()\n"
                                                  "after = tostring(si.document) .. ' ' .. tostring(si.layer) .. "
                                                  "' ' .. tostring(si.view)\n"
                                                  "si:SetCurFrame(3)\nsi:CreateNewLayer(1)\n"
                                                  "si:InsertText('x', 'DejaVu Sans', true)\nend\n")
                                                     .c_str());
    ASSERT_EQ(fHost->PF_Lua::DoFile(script.c_str()), 0);
    lua_register(fHost->State(), "CloseView", CloseView);
    gClosingView = new ZavoView(PF_Rect(0, 0, 99, 99), &fDoc, 0, false);
    ZavoScriptHost::Install(fHost.get());  // as the program does
    ScriptInterface context(&fDoc, gClosingView);
    EXPECT_TRUE(fHost->CallMethod("Gone", "Run", context));
    ZavoScriptHost::Install(nullptr);
    EXPECT_EQ(Text("after"), "nil nil nil");
    EXPECT_EQ(context.fDoc, nullptr);
    EXPECT_EQ(context.fView, nullptr);
    EXPECT_EQ(gClosingView, nullptr);
    EXPECT_EQ(fDoc.CountLayers(), 0);
}

// The File commands reach the main window; imports choose their command by
// the file's type (an SVG file is an image), then by its extension as written.
TEST_F(ScriptFilesTest, FileCommandsReachTheMainWindow)
{
    Run(R"(
si:FileNew() si:FileClose() si:FileSave()
si:FileOpen("/x/a.zavo") si:FileOpen("/x/a.png") si:FileOpen()
si:FileSaveAs("/x/b.zavo") si:FileRender("/x/c.mp4") si:OpenKarvexPalette())");
    ASSERT_EQ(fWindow.Whats(),
              (std::vector<int>{MainCommand::kFileNew, MainCommand::kFileSave, PF_MessageId::kFileOpen,
                                MainCommand::kFileSaveAs, MainCommand::kFilePreview}));
    EXPECT_EQ(fWindow.fReceived[2].entries, (std::vector<std::string>{"path=/x/a.zavo"}));
    EXPECT_EQ(fWindow.fReceived[4].entries, (std::vector<std::string>{"path=/x/c.mp4"}));
    // The document goes only after the script's call: the main loop hands the close on.
    fWindow.fReceived.clear();
    PF_MainThreadHandoff* harnessLoop = PF_MainThreadHandoff::Installed();
    PF_MainThreadQueue loop;
    PF_MainThreadHandoff::Install(&loop);
    Run("si:FileClose()");
    EXPECT_TRUE(fWindow.fReceived.empty());
    EXPECT_EQ(loop.Drain(), 1);
    PF_MainThreadHandoff::Install(harnessLoop);
    EXPECT_EQ(fWindow.Whats(), (std::vector<int>{MainCommand::kFileClose}));
    const struct {
        const char* path;
        int command;
    } cases[] = {{"/x/a.zavo", MainCommand::kImportZavoObject},
                 {"/x/a.png", MainCommand::kImportImage},
                 {"/x/a.JPG", MainCommand::kImportImage},
                 {"/x/a.svg", MainCommand::kImportImage},
                 {"/x/a.xml", MainCommand::kImportSVGFile},
                 {"/x/a.ai", MainCommand::kImportIllustratorFile},
                 {"/x/a.eps", MainCommand::kImportIllustratorFile},
                 {"/x/a.obj", MainCommand::kImport3DModel},
                 {"/x/a.kxz", MainCommand::kImportKarvexScene},
                 {"/x/a.kx3", MainCommand::kImportKarvexScene},
                 {"/x/a.OBJ", 0},
                 {"/x/a.dat", 0},
                 {"/x.eps/a", 0}};
    for (const auto& c : cases) {
        fWindow.fReceived.clear();
        Run(std::string("si:FileImport('") + c.path + "', 2)");
        ASSERT_EQ(fWindow.fReceived.size(), 1u) << c.path;
        EXPECT_EQ(fWindow.fReceived[0].what, c.command) << c.path;
        std::vector<std::string> entries{std::string("path=") + c.path};
        if (c.command == MainCommand::kImportZavoObject)
            entries.push_back("mode=2");
        EXPECT_EQ(fWindow.fReceived[0].entries, entries) << c.path;
    }
    // Without a path the window runs its own command, which asks for one.
    fWindow.fReceived.clear();
    Run("si:FileSaveAs() si:FileRender()");
    ASSERT_EQ(fWindow.Whats(), (std::vector<int>{MainCommand::kFileSaveAs, MainCommand::kFilePreview}));
    EXPECT_TRUE(fWindow.fReceived[0].entries.empty());
    EXPECT_TRUE(fWindow.fReceived[1].entries.empty());
    PF_Lua::gMainWnd = nullptr;
    fWindow.fReceived.clear();
    Run("si:FileNew() si:FileImport('/x/a.png')");
    EXPECT_TRUE(fWindow.fReceived.empty());
}

// The search context is the first checked entry; none checked gives the
// unsigned form of -5078; out-of-range contexts change nothing.
TEST_F(ScriptFilesTest, TheLayersPanelsSearchContext)
{
    fShell.fChecked = std::vector<bool>(10, false);
    fShell.fChecked[3] = true;
    Run(R"(
first = si:LayersWindowGetSearchContext()
si:LayersWindowSetSearchContext(7)
second = si:LayersWindowGetSearchContext()
si:LayersWindowSetSearchContext(10)
si:LayersWindowSetSearchContext(-1)
third = si:LayersWindowGetSearchContext()
si:LayersWindowSetSearchContextValue("arm")
si:LayersWindowSetSearchContextValue()
value = si:LayersWindowGetSearchContextValue())");
    EXPECT_EQ(Number("first"), 3);
    EXPECT_EQ(Number("second"), 7);
    EXPECT_EQ(Number("third"), 7);
    EXPECT_EQ(std::count(fShell.fChecked.begin(), fShell.fChecked.end(), true), 1);
    EXPECT_EQ(fShell.fPanelCommands, (std::vector<int>{LayerCommand::kTimelineVisibilityIs}));
    EXPECT_EQ(Text("value"), "arm");
    fShell.fChecked[7] = false;
    Run("none = si:LayersWindowGetSearchContext()");
    EXPECT_EQ(Number("none"), 4294962218.0);
    fShell.fChecked.clear();
    Run("empty = si:LayersWindowGetSearchContext()");
    EXPECT_EQ(Number("empty"), 0);
    ScriptShell::Install(nullptr);
    Run("absent = si:LayersWindowGetSearchContext() .. '[' .. si:LayersWindowGetSearchContextValue() .. ']'");
    EXPECT_EQ(Text("absent"), "0[]");
}

// Folders of the application; without an application object they are "".
TEST_F(ScriptFilesTest, FoldersAreTextsAndNeverFail)
{
    ZavoGlobals::EditableFilesDir = PF_Path("/content/here");
    Run(R"(
folders = "[" .. si:AppDir() .. "][" .. si:AppDir(true) .. "][" .. si:UserAppDir() .. "][" .. si:UserPrefsDir()
  .. "][" .. si:UserPrefsFile() .. "][" .. si:UserContentDir() .. "]"
exporter = si:ExporterPath())");
    ZavoGlobals::EditableFilesDir = PF_Path();
    EXPECT_EQ(Text("folders"), "[][][][][][/content/here]");
    EXPECT_NE(Text("exporter").find("zavo_scripting_shell_tests"), std::string::npos);
}

// An update replaces the program on disk while it runs: the exporter is the
// program now at its path, not the "<path> (deleted)" its link then reads,
// where nothing starts.
TEST_F(ScriptFilesTest, TheExporterIsTheProgramAtItsPathAfterAnUpdate)
{
    const std::string program = fFolder + "/zavo";
    std::error_code linkFailure;
    std::filesystem::create_hard_link(ZAVO_LUATEST, program, linkFailure);
    if (linkFailure) {
        ASSERT_TRUE(std::filesystem::copy_file(ZAVO_LUATEST, program));
    }
    const std::string script = Write("update.lua", ("function TestDocument(si)\n"
                                                    "os.remove('" + program + "')\n"
                                                    "io.open('" + program + "', 'w'):close()\n"
                                                    "io.write('[', si:ExporterPath(), ']')\nend\n")
                                                       .c_str());
    const std::string document = SavedDocument("updated.zavo");
    FILE* pipe = popen(("'" + program + "' '" + document + "' '" + script + "' 2>&1").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char block[512];
    while (std::fgets(block, sizeof block, pipe))
        out += block;
    EXPECT_EQ(pclose(pipe), 0);
    EXPECT_NE(out.find("[" + program + "]"), std::string::npos) << out;
}
