/*
 * Checks how a document collects the media its layers and styles use into one folder, and how it
 * lists them in a bill of materials. The gathering tests write small real files, run
 * GatherMediaFiles, then compare the rewritten paths in the document with the copies on disk.
 * Gathered paths become relative to the target, under Images or Movies, while files in a kept
 * folder retain their own path. The report tests use made-up paths and compare the text exactly,
 * so blank lines and order count.
 */
#include "zavodoc.h"

#include "layertestsupport.h"
#include "m_style.h"
#include "pf_documentformat.h"
#include "pf_error.h"
#include "ss_texture2.h"
#include "zavolayerfactory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// A fresh temporary folder, deleted with its contents when the object goes. Tests that loop create
// new ones in each pass, so copies from one pass cannot influence names in the next.
class Folder {
public:
    Folder()
    {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/zavo-gather-XXXXXX";
        fPath = mkdtemp(pattern);
    }
    ~Folder() { fs::remove_all(fPath); }
    std::string Make(const std::string& relative, const std::string& text) const
    {
        const fs::path path = fs::path(fPath) / relative;
        fs::create_directories(path.parent_path());
        // The stream is a temporary, closed at the end of this statement, so the text is written
        // out before the path is returned.
        std::ofstream(path) << text;
        return path.string();
    }
    std::string Read(const std::string& relative) const
    {
        // A file that cannot be opened reads as empty text, so a missing copy shows up as a failed
        // comparison.
        std::ifstream in(fs::path(fPath) / relative);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    const std::string& Path() const { return fPath; }

private:
    std::string fPath;
};

TestLayer* AddImageLayer(ZavoDoc& doc, const std::string& image)
{
    auto* layer = new TestLayer;
    layer->fHsvImagePath = PF_Path(image.c_str());
    doc.AddLayer(layer);
    return layer;
}

std::string HsvPath(const ZavoDoc& doc, int i)
{
    return doc.Layer(i)->fHsvImagePath.Buffer();
}

SS_Texture2* Texture(const std::string& path)
{
    auto* effect = new SS_Texture2();
    effect->SetPath(path.c_str());
    return effect;
}

// A document style whose effects (fill, second fill, line; empty paths give none)
// hold image textures.
M_Style* AddTexturedStyle(ZavoDoc& doc, const char* name, const std::string& fill, const std::string& fill2,
                          const std::string& line)
{
    auto* style = new M_Style(0);
    style->fName = name;
    style->fFillStyle = fill.empty() ? nullptr : Texture(fill);
    style->fFillStyle2 = fill2.empty() ? nullptr : Texture(fill2);
    style->fLineStyle = line.empty() ? nullptr : Texture(line);
    doc.AddStyle(style);
    return style;
}

std::string EffectPath(M_ShapeStyle* effect)
{
    // A null effect yields a readable word, so a wrong result is printed instead of crashing the
    // run.
    return effect ? effect->Path(nullptr) : "(none)";
}

}  // namespace

TEST(ZavoDocGather, NamesOfGatheredFiles)
{
    for (bool rename : {false, true}) {
        SCOPED_TRACE(rename ? "renaming" : "no renaming");
        Folder sources;
        Folder target;
        const std::string first = sources.Make("one/a.png", "first");
        const std::string second = sources.Make("two/a.png", "second");
        ZavoDoc doc;
        AddImageLayer(doc, first);
        AddImageLayer(doc, second);
        AddImageLayer(doc, first);
        doc.GatherMediaFiles(target.Path().c_str(), nullptr, rename);

        // The same file once under one name; a different file of the same name
        // never replaces it, with renaming off too.
        EXPECT_EQ(HsvPath(doc, 0), "Images/a.png");
        EXPECT_EQ(HsvPath(doc, 1), "Images/a_1.png");
        EXPECT_EQ(HsvPath(doc, 2), "Images/a.png");
        EXPECT_EQ(target.Read("Images/a.png"), "first");
        EXPECT_EQ(target.Read("Images/a_1.png"), "second");
        // Three layers but two files: the third layer shares the first copy instead of adding
        // another.
        EXPECT_EQ(std::distance(fs::directory_iterator(target.Path() + "/Images"), fs::directory_iterator()), 2);
    }
}

// The first call hands out a.png for one source. The gather has no layers to copy, but it must
// clear the names handed out: otherwise /elsewhere/a.png, a different source, would get a numbered
// name such as a_1.png.
TEST(ZavoDocGather, NamesAreForgottenAfterTheGather)
{
    Folder sources;
    Folder target;
    const std::string image = sources.Make("a.png", "image");
    PF_String name;
    ZavoDoc doc;
    doc.MakeUniqueGatheredName(image.c_str(), target.Path().c_str(), name, false);
    EXPECT_EQ(name, "a.png");
    doc.GatherMediaFiles(target.Path().c_str(), nullptr, false);
    doc.MakeUniqueGatheredName("/elsewhere/a.png", target.Path().c_str(), name, false);
    EXPECT_EQ(name, "a.png");
}

TEST(ZavoDocGather, KeepFolders)
{
    Folder sources;
    Folder target;
    const std::string kept = sources.Make("library/k.png", "kept");
    const std::string copied = sources.Make("work/c.png", "copied");
    const std::vector<PF_String> empties = {PF_String(""), PF_String("")};
    const std::vector<PF_String> library = {PF_String((sources.Path() + "/library").c_str())};
    // A sibling folder whose name begins like the kept one is not kept.
    const std::vector<PF_String> prefix = {PF_String((sources.Path() + "/lib").c_str())};
    for (const auto* keep : {&empties, &library, &prefix}) {
        ZavoDoc doc;
        AddImageLayer(doc, kept);
        AddImageLayer(doc, copied);
        doc.GatherMediaFiles(target.Path().c_str(), keep, true);
        // The path stays as it was for the list that names its real folder, and is rewritten for
        // the other two.
        EXPECT_EQ(HsvPath(doc, 0) == kept, keep == &library);
        EXPECT_EQ(HsvPath(doc, 1).rfind("Images/c", 0), 0u);
    }
}

// Files are grouped by extension with its case kept, in the order none, PNG, png, psd, which is
// why two groups are headed PNG. Within a group the order of the layers holds, so B.png precedes
// a.png, and the repeated a.png is listed once. The three c.psd entries share one line because the
// text from the first asterisk on is cut.
TEST(ZavoDocGather, BillOfMaterials)
{
    ZavoDoc doc;
    doc.SetPath("/projects/Robot.zavoproj");
    TestLayer* scripted = AddImageLayer(doc, "/media/B.png");
    scripted->fLayerScriptPath = PF_Path("/scripts/wave.lua");
    AddImageLayer(doc, "/media/a.png");
    AddImageLayer(doc, "/media/c.psd*Arm*");
    AddImageLayer(doc, "/media/c.psd*Leg*");
    AddImageLayer(doc, "/media/c.psd*Head*");
    AddImageLayer(doc, "/media/noextension");
    AddImageLayer(doc, "/media/d.PNG");
    AddImageLayer(doc, "/media/a.png");
    TestLayer* referring = AddImageLayer(doc, "");
    ZavoLayerRef ref;
    ref.fLayerUUID = "source";
    ref.fDocPath = PF_Path("/projects/Parts.zavoproj");
    referring->SetLayerRefInfo(ref);

    const std::string report = doc.GetBillOfMaterialsString().Buffer();
    // Version and time vary, so they are masked before the exact comparison. The pattern cannot
    // run past its own line, which keeps the rest of the report intact.
    const std::regex generated("Report generated by Zavo [0-9.]+ \\(20220401\\) on [^\n]+\\.");
    const std::string masked = std::regex_replace(report, generated, "Report generated by *.");
    EXPECT_EQ(masked,
              "Bill of Materials\n"
              "\n"
              "Project: Robot.zavoproj\n"
              "\n"
              "Report generated by *.\n"
              "\n"
              "Layer Scripts\n"
              "-------------\n"
              "/scripts/wave.lua\n"
              "\n\n"
              "\n"
              "\n"
              "/media/noextension\n"
              "\n\n"
              "PNG\n"
              "---\n"
              "/media/d.PNG\n"
              "\n\n"
              "PNG\n"
              "---\n"
              "/media/B.png\n"
              "/media/a.png\n"
              "\n\n"
              "PSD\n"
              "---\n"
              "/media/c.psd\n"
              "\n\n"
              "\n\n"
              "Referenced Documents\n"
              "-----\n"
              "These items are used but not gathered:\n"
              "/projects/Parts.zavoproj\n");
}

// Without layer scripts their heading and blank lines vanish, and the file groups come straight
// after the generated line.
TEST(ZavoDocGather, BillOfMaterialsWithOnlyFileGroups)
{
    ZavoDoc doc;
    AddImageLayer(doc, "/media/a.png");
    TestLayer* referring = AddImageLayer(doc, "");
    ZavoLayerRef ref;
    ref.fLayerUUID = "source";
    ref.fDocPath = PF_Path("/projects/Parts.zavoproj");
    referring->SetLayerRefInfo(ref);
    const std::string report = doc.GetBillOfMaterialsString().Buffer();
    const size_t after = report.find(".\n\n");
    // npos plus 3 wraps round to 2, so without this stop the comparison would run on nearly the
    // whole report.
    ASSERT_NE(after, std::string::npos);
    EXPECT_EQ(report.substr(after + 3),
              "PNG\n---\n/media/a.png\n\n\n"
              "Referenced Documents\n-----\nThese items are used but not gathered:\n/projects/Parts.zavoproj\n");
}

// The styles' effects are gathered after the layers, into the same folders, and
// always take names of their own; a file a layer also uses keeps the layer's name.
TEST(ZavoDocGather, StylesEffectsAreGatheredBesideTheLayers)
{
    Folder sources;
    Folder target;
    const std::string layerPicture = sources.Make("layers/tex.png", "layer picture");
    const std::string stylePicture = sources.Make("styles/tex.png", "style picture");
    const std::string shared = sources.Make("shared/both.png", "shared picture");
    const std::string movie = sources.Make("styles/clip.mov", "movie");
    const std::string kept = sources.Make("library/k.png", "kept");
    const std::vector<PF_String> keep = {PF_String((sources.Path() + "/library").c_str())};

    ZavoDoc doc;
    AddImageLayer(doc, layerPicture);
    AddImageLayer(doc, shared);
    // Covers three cases at once: a name already taken by a layer gives tex_1.png although
    // renaming is off, a movie goes to Movies, and a file gathered for a layer reuses that copy.
    M_Style* wood = AddTexturedStyle(doc, "Wood", stylePicture, movie, shared);
    M_Style* plain = AddTexturedStyle(doc, "Plain", "", "", kept);
    doc.GatherMediaFiles(target.Path().c_str(), &keep, false);

    EXPECT_EQ(HsvPath(doc, 0), "Images/tex.png");
    EXPECT_EQ(HsvPath(doc, 1), "Images/both.png");
    EXPECT_EQ(EffectPath(wood->fFillStyle), "Images/tex_1.png");
    EXPECT_EQ(EffectPath(wood->fFillStyle2), "Movies/clip.mov");
    EXPECT_EQ(EffectPath(wood->fLineStyle), "Images/both.png");
    // The keep list holds for styles too: the path is unchanged, and k.png is not among the three
    // files counted in Images.
    EXPECT_EQ(EffectPath(plain->fLineStyle), kept);
    EXPECT_EQ(target.Read("Images/tex.png"), "layer picture");
    EXPECT_EQ(target.Read("Images/tex_1.png"), "style picture");
    EXPECT_EQ(target.Read("Images/both.png"), "shared picture");
    EXPECT_EQ(target.Read("Movies/clip.mov"), "movie");
    EXPECT_EQ(std::distance(fs::directory_iterator(target.Path() + "/Images"), fs::directory_iterator()), 3);
}

// A gathered document moved to another place still finds its styles' textures.
TEST(ZavoDocGather, AGatheredDocumentFindsItsStyleTexturesAfterAMove)
{
    for (const char* name : {"Scene.zavo", "Scene.zavoproj"}) {
        SCOPED_TRACE(name);
        Folder sources;
        Folder work;
        const std::string picture = sources.Make("styles/wood.png", "wood");
        const std::string movie = sources.Make("clips/rain.mov", "rain");
        const std::string document = work.Path() + "/Gathered/" + name;
        fs::create_directories(fs::path(document).parent_path());

        ZavoDoc doc;
        doc.AddLayer(ZavoLayerFactory::createObject("MeshLayer"));
        AddTexturedStyle(doc, "Wood", picture, "", movie);
        // Gathering comes before saving, so that the document is written with the paths of the
        // copies and not those of the sources.
        doc.GatherMediaFiles((work.Path() + "/Gathered").c_str(), nullptr, true);
        doc.SetPath(document.c_str());
        const PF_DocumentFormatType type = PF_DocumentFormat::TypeForPath(document.c_str());
        ASSERT_EQ(doc.Save(document.c_str(), type, nullptr, false, nullptr, 0, true, false), 0);
        // With the originals deleted and the gathered folder renamed, neither the source paths nor
        // the first location can satisfy the load.
        fs::remove_all(sources.Path() + "/styles");
        fs::remove_all(sources.Path() + "/clips");
        fs::rename(work.Path() + "/Gathered", work.Path() + "/Moved");

        const std::string moved = work.Path() + "/Moved/" + name;
        ZavoDoc opened;
        PF_Error* raw = nullptr;
        const bool loaded = opened.Load(moved.c_str(), true, false, &raw);
        // Load hands back its error through a raw pointer. Taking it over at once frees it even
        // when the ASSERT below leaves the test early.
        std::unique_ptr<PF_Error> error(raw);
        ASSERT_TRUE(loaded) << (error ? error->Reason().Buffer() : "");
        ASSERT_EQ(opened.CountStyles(), 1);
        M_Style* wood = opened.Style(0);
        // The relative path from the gather comes back absolute, resolved against the folder the
        // document was opened from.
        EXPECT_EQ(EffectPath(wood->fFillStyle), work.Path() + "/Moved/Images/wood.png");
        EXPECT_EQ(EffectPath(wood->fLineStyle), work.Path() + "/Moved/Movies/rain.mov");
        EXPECT_FALSE(wood->fFillStyle->IsMissingMedia());
        EXPECT_FALSE(wood->fLineStyle->IsMissingMedia());
        EXPECT_NE(std::string(opened.GetBillOfMaterialsString().Buffer())
                      .find("PNG\n---\n" + work.Path() + "/Moved/Images/wood.png\n"),
                  std::string::npos);
    }
}

// Files of styles join the same groups as those of layers. MOV precedes png because uppercase
// letters sort first, layer.png appears once though a line effect uses it too, and a style without
// effects adds nothing.
TEST(ZavoDocGather, BillOfMaterialsListsTheStylesFiles)
{
    ZavoDoc doc;
    AddImageLayer(doc, "/media/layer.png");
    AddTexturedStyle(doc, "Wood", "/textures/wood.png", "/textures/rain.MOV", "/media/layer.png");
    AddTexturedStyle(doc, "Empty", "", "", "");
    const std::string report = doc.GetBillOfMaterialsString().Buffer();
    const size_t after = report.find(".\n\n");
    ASSERT_NE(after, std::string::npos);
    EXPECT_EQ(report.substr(after + 3),
              "MOV\n---\n/textures/rain.MOV\n\n\n"
              "PNG\n---\n/media/layer.png\n/textures/wood.png\n\n\n");
}
