// The brush settings dialog: the picker's grid, names for saved brushes, the
// range checks, and the brush files a save writes (read back with Python's
// zipfile and json).
#include "stylepaneltest.h"

#include "brushdlog.h"
#include "brushpicker.h"
#include "brushpreview.h"
#include "m_brushloader.h"
#include "pf_alert.h"
#include "pf_button.h"
#include "pf_checkbox.h"
#include "pf_contentfolderapp.h"
#include "pf_contentview_qt.h"
#include "pf_smartalertlayer.h"
#include "pf_textcontrol.h"
#include "xgraphics.h"
#include "zavocommands.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QColor>
#include <QImage>
#include <QPainter>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> gAlerts;
PF_AlertInfo gLastAlert;

int RecordAlert(PF_AlertInfo& info)
{
    gAlerts.emplace_back(info.fMessage.Buffer());
    gLastAlert = info;
    return 0;
}

void WritePicture(const std::string& path)
{
    QImage picture(1, 1, QImage::Format_ARGB32);
    picture.fill(QColor(0, 0, 0, 255));
    ASSERT_TRUE(picture.save(QString::fromStdString(path), "PNG"));
}

std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// What Python's zipfile and json make of the archive: its entries, then the
// keys of "brush.json" in file order and the three numbers.
std::string ReadArchiveWithPython(const std::string& archive)
{
    const std::string script =
        "import json, sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "print(','.join(z.namelist()))\n"
        "d = json.loads(z.read('brush.json'), object_pairs_hook=lambda p: p)\n"
        "print(','.join(k for k, v in d))\n"
        "v = dict(d)\n"
        "print('%.4f %.4f %.4f' % (v['jitter'], v['spacing'], v['angleDrift']))\n";
    const std::string command = "python3 -c \"$ZAVO_SCRIPT\" '" + archive + "' 2>&1";
    setenv("ZAVO_SCRIPT", script.c_str(), 1);
    std::FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[256];
    while (pipe && std::fgets(buffer, sizeof(buffer), pipe))
        output += buffer;
    if (pipe)
        pclose(pipe);
    return output;
}

class BrushDlogTest : public StylePanelTest {
protected:
    void SetUp() override
    {
        StylePanelTest::SetUp();
        char pattern[] = "/tmp/zavo-brush-XXXXXX";
        const char* made = mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        fFolder = made;
        fs::create_directory(fFolder + "/source");
        fs::create_directory(fFolder + "/out");
        fSavedHook = PF_SetAlertHook(RecordAlert);
        gAlerts.clear();
    }
    void TearDown() override
    {
        fDialog.reset();
        PF_SetAlertHook(fSavedHook);
        fs::remove_all(fFolder);
        StylePanelTest::TearDown();
    }
    // A loaded brush of one picture, or of a folder of two.
    M_Brush* LoadBrush(bool folder)
    {
        std::string path = fFolder + "/source/Ink";
        if (folder) {
            fs::create_directory(path);
            WritePicture(path + "/a.png");
            WritePicture(path + "/b.png");
        } else {
            path += ".png";
            WritePicture(path);
        }
        auto* brush = new M_Brush(path.c_str(), 0);
        ZavoGlobals::BrushList.Add(brush);
        return brush;
    }
    BrushDlog* OpenDialog(M_Brush* brush)
    {
        fStyle.fBrushName = brush ? brush->fName : PF_String();
        fDialog = std::make_unique<BrushDlog>(fDoc.get(), &fStyle, nullptr);
        fDialog->UpdateData(false);
        return fDialog.get();
    }
    void SaveAs(const char* name)
    {
        fDialog->fSaveName = name;
        PF_Message save(8702);
        save.Set("path", (fFolder + "/out").c_str());
        fDialog->HandleMessage(&save);
    }

    std::string fFolder;
    M_Style fStyle{0};
    std::unique_ptr<BrushDlog> fDialog;
    PF_AlertHook fSavedHook = nullptr;
};

}  // namespace

TEST_F(BrushDlogTest, ThePickerHoldsFifteenCellsARowWithRoomForOneMore)
{
    const struct {
        int brushes;
        int height;
    } cases[] = {{0, 32}, {14, 32}, {15, 64}, {29, 64}, {30, 96}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.brushes);
        const PF_Point size = BrushPicker::SizeFor(c.brushes);
        EXPECT_EQ(size.x, 480);
        EXPECT_EQ(size.y, c.height);
    }
    EXPECT_EQ(BrushPicker::CellAt(PF_Point(5, 5), 0), 0) << "the none cell";
    EXPECT_EQ(BrushPicker::CellAt(PF_Point(40, 5), 0), -1) << "right of the last brush";
    EXPECT_EQ(BrushPicker::CellAt(PF_Point(40, 40), 20), 16);
    EXPECT_EQ(BrushPicker::CellAt(PF_Point(479, 0), 14), 14);
}

// A highlighted cell keeps its highlight on its bottom and right edges; the
// other cells are edged in black.
TEST_F(BrushDlogTest, TheHighlightedCellIsEdgedInItsHighlight)
{
    M_Brush* brush = LoadBrush(false);
    const struct {
        const char* chosen;
        M_Brush* brush;
        int highlightedEdgeX, blackEdgeX;  // the right edges of the two cells
    } cases[] = {{"none", nullptr, 31, 63}, {"the brush", brush, 63, 31}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        BrushDlog* dialog = OpenDialog(c.brush);
        MakePanel();
        auto* picker = new BrushPicker(dialog);
        picker->SetShape(480, 32);
        fHolder->AddChild(picker);
        picker->InitBackground();
        const PF_image* shown = picker->ViewImage();
        ASSERT_NE(shown, nullptr);
        rgb_color highlighted{}, black{};
        ASSERT_TRUE(shown->ReadColor(c.highlightedEdgeX, 16, &highlighted));
        ASSERT_TRUE(shown->ReadColor(c.blackEdgeX, 16, &black));
        EXPECT_EQ(black, (rgb_color{0, 0, 0, 255}));
        EXPECT_NE(highlighted, (rgb_color{0, 0, 0, 255})) << "not a black line";
        fHolder->RemoveChild(picker);
        delete picker;
    }
}

TEST_F(BrushDlogTest, SavedNamesAreProposedAndCleaned)
{
    const struct {
        const char* brush;
        const char* proposed;
    } proposals[] = {{"Pencil_02.zavobrush", "Pencil"}, {"", "Brush"}, {"Ink.zavobrush", "Ink"}, {"Chalk", "Chalk"}};
    for (const auto& c : proposals)
        EXPECT_EQ(std::string(BrushDlog::ProposedName(c.brush).Buffer()), c.proposed) << c.brush;
    const struct {
        const char* entered;
        const char* cleaned;
    } names[] = {{"my_brush", "my-brush"}, {"   ", ""},    {"  Ink  ", "Ink"}, {" Soft Ink ", "Soft Ink"},
                 {".hidden", "-hidden"}, {" ..", "--"}, {"a.b", "a.b"},   {"x/y", "x_y"}};
    for (const auto& c : names)
        EXPECT_EQ(std::string(BrushDlog::CleanedName(c.entered).Buffer()), c.cleaned) << c.entered;
}

TEST_F(BrushDlogTest, OutOfRangeFieldsAreCorrectedAndRefuseOKOnce)
{
    OpenDialog(LoadBrush(false));
    const struct {
        PF_TextControl* field;
        const char* typed;
        const char* corrected;
    } cases[] = {
        {fDialog->fSpacingText, "1200", "1000"},
        {fDialog->fJitterText, "-5", "0"},
        {fDialog->fAngleDriftText, "-20000", "-10000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        c.field->SetValue(c.typed, false, false);
        EXPECT_FALSE(fDialog->ValidateData());
        EXPECT_EQ(std::string(c.field->Value()), c.corrected);
        EXPECT_TRUE(fDialog->ValidateData()) << "the corrected value passes";
    }
}

// A value OK corrects reaches the edited style, as a typed one does: the
// style the canvas draws holds the corrected value while the dialog stays open.
TEST_F(BrushDlogTest, TheStyleTakesTheValuesOKCorrected)
{
    AddVectorLayer();
    LoadBrush(false);
    StyleWnd* panel = MakePanel();
    M_Style& defaults = StyleWnd::DefaultShape().fMyStyle;
    ASSERT_EQ(panel->CurStyle(), &defaults);
    using Field = PF_TextControl* BrushDlog::*;
    const auto settingsShown = [&](Field field, const char* typed, bool pressOK) {
        std::vector<float> shown;
        Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
            PF_Wnd* window = static_cast<PFi_ContentView*>(run.fPanel)->Window();
            auto* dialog = static_cast<BrushDlog*>(window->LayerAt(0));
            const auto send = [dialog](int what) {
                PF_Message message(what);
                dialog->HandleMessage(&message);
            };
            dialog->fPicker->OnMouseDown(PF_Point(32 + 5, 5), 1, 0, nullptr);  // the first brush
            (dialog->*field)->SetValue(typed, false, false);
            send(8701);  // as the field does while typed in
            if (pressOK)
                send(-1007);
            shown = {defaults.fBrushSpacing, defaults.fBrushJitter, defaults.fBrushAngleDrift};
            send(-1008);
        }));
        panel->SendMessage(StyleCommand::kBrush);
        return shown;
    };
    const struct {
        Field field;
        const char* typed;
        const char* corrected;
    } kCases[] = {
        {&BrushDlog::fSpacingText, "1200", "1000"},
        {&BrushDlog::fJitterText, "-5", "0"},
        {&BrushDlog::fAngleDriftText, "-20000", "-10000"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.typed);
        const std::vector<float> corrected = settingsShown(c.field, c.corrected, false);
        EXPECT_EQ(settingsShown(c.field, c.typed, true), corrected);
    }
}

TEST_F(BrushDlogTest, NoBrushDisablesSavingAndTheSettings)
{
    OpenDialog(LoadBrush(false));
    EXPECT_TRUE(fDialog->fSaveButton->IsEnabled());
    fDialog->fPicker->OnMouseDown(PF_Point(5, 5), 1, 0, nullptr);
    EXPECT_EQ(fDialog->Brush(), nullptr);
    EXPECT_FALSE(fDialog->fSaveButton->IsEnabled());
    for (PF_View* view : std::initializer_list<PF_View*>{fDialog->fAlignCheck, fDialog->fJitterText,
                                                         fDialog->fSpacingText, fDialog->fRandomOrderCheck})
        EXPECT_FALSE(view->IsEnabled());
    fDialog->UpdateData(true);
    EXPECT_TRUE(fStyle.fBrushName.IsEmpty());
}

TEST_F(BrushDlogTest, ChoosingAFolderBrushEnablesRandomOrder)
{
    M_Brush* single = LoadBrush(false);
    M_Brush* folder = LoadBrush(true);
    ASSERT_TRUE(folder->fIsFolder);
    OpenDialog(single);
    EXPECT_FALSE(fDialog->fRandomOrderCheck->IsEnabled());
    fDialog->fPicker->OnMouseDown(PF_Point(2 * 32 + 5, 5), 1, 0, nullptr);
    EXPECT_EQ(fDialog->Brush(), folder);
    EXPECT_TRUE(fDialog->fRandomOrderCheck->IsEnabled());
}

TEST_F(BrushDlogTest, SavingTwiceNumbersTheCopiesAndTheArchives)
{
    OpenDialog(LoadBrush(false));
    SaveAs("Ink");
    SaveAs("Ink");
    EXPECT_EQ(Names(fFolder + "/out"),
              (std::vector<std::string>{"Ink 1.zavobrush", "Ink.0.png", "Ink.png", "Ink.zavobrush"}));
    EXPECT_TRUE(gAlerts.empty());
}

// Pictures are read by the type their names give: a copy keeps its source's
// type in its name, so that the saved brush shows the same picture.
TEST_F(BrushDlogTest, ACopiedPictureKeepsTheTypeOfItsName)
{
    for (const char* type : {"jpg", "bmp"}) {
        SCOPED_TRACE(type);
        fs::remove_all(fFolder + "/out");
        fs::create_directories(fFolder + "/out");
        const std::string source = fFolder + "/source/Ink." + type;
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(QColor(40, 40, 40));
        ASSERT_TRUE(picture.save(QString::fromStdString(source)));
        auto* brush = new M_Brush(source.c_str(), 0);
        ZavoGlobals::BrushList.Add(brush);
        OpenDialog(brush);
        SaveAs("Ink");
        SaveAs("Ink");
        EXPECT_TRUE(gAlerts.empty());
        const std::string copy = std::string("Ink.") + type, second = std::string("Ink.0.") + type;
        EXPECT_EQ(Names(fFolder + "/out"), (std::vector<std::string>{"Ink 1.zavobrush", second, copy, "Ink.zavobrush"}));
        M_Brush saved((fFolder + "/out/Ink.zavobrush").c_str(), 0);
        PF_BaseImage image;
        EXPECT_EQ(saved.LoadImage(&image), 0);
        EXPECT_EQ(image.fWidth, 4);
    }
}

TEST_F(BrushDlogTest, AFolderBrushIsCopiedIntoNumberedFolders)
{
    OpenDialog(LoadBrush(true));
    SaveAs("Ink");
    SaveAs("Ink");
    EXPECT_EQ(Names(fFolder + "/out"),
              (std::vector<std::string>{"Ink", "Ink 1.zavobrush", "Ink.1", "Ink.zavobrush"}));
    EXPECT_EQ(Names(fFolder + "/out/Ink.1"), (std::vector<std::string>{"a.png", "b.png"}));
}

// A pipe or a folder among the pictures of a folder brush is no picture: the
// save copies the pictures, neither waits on the pipe nor fails on it.
TEST_F(BrushDlogTest, AFolderBrushSavesItsPicturesPastAPipeAndAFolder)
{
    OpenDialog(LoadBrush(true));
    ASSERT_EQ(mkfifo((fFolder + "/source/Ink/c.png").c_str(), 0600), 0);
    fs::create_directory(fFolder + "/source/Ink/d.png");
    gAlerts.clear();
    SaveAs("Ink");
    EXPECT_TRUE(gAlerts.empty());
    EXPECT_EQ(Names(fFolder + "/out"), (std::vector<std::string>{"Ink", "Ink.zavobrush"}));
    EXPECT_EQ(Names(fFolder + "/out/Ink"), (std::vector<std::string>{"a.png", "b.png"}));
}

// A picture reached through a relative link is saved as a copy of the file it
// names: the link copied into another folder would name nothing there.
TEST_F(BrushDlogTest, ALinkedPictureIsSavedAsACopyOfTheFileItNames)
{
    fs::create_directory(fFolder + "/source/pictures");
    const std::string picture = fFolder + "/source/pictures/ink.png";
    WritePicture(picture);
    fs::create_symlink("pictures/ink.png", fFolder + "/source/Linked.png");
    auto* single = new M_Brush((fFolder + "/source/Linked.png").c_str(), 0);
    ZavoGlobals::BrushList.Add(single);
    M_Brush* folder = LoadBrush(true);
    fs::create_symlink("../pictures/ink.png", fFolder + "/source/Ink/c.png");
    const struct {
        M_Brush* brush;
        const char* name;
        const char* copy;
    } cases[] = {{single, "Single", "/out/Single.png"}, {folder, "Folder", "/out/Folder/c.png"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenDialog(c.brush);
        gAlerts.clear();
        SaveAs(c.name);
        EXPECT_TRUE(gAlerts.empty());
        const fs::path copy = fFolder + c.copy;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(copy))) << "a file, not a link";
        EXPECT_TRUE(fs::exists(copy) && fs::file_size(copy) == fs::file_size(picture));
    }
}

// "Save Brush..." proposes the brush's name; the name typed into the prompt is
// made a file name ("_" to "-", outer blanks dropped) and "Choose Folder..."
// saves the copy and the brush file into the folder chosen next.
TEST_F(BrushDlogTest, TheTypedNameIsCleanedAndSavedInTheChosenFolder)
{
    OpenDialog(LoadBrush(false));
    std::string proposed;
    Answer(PF_ModalAnswer::Callback("alert", [&proposed](PF_ModalRun& run) {
        PF_Wnd* window = static_cast<PFi_ContentView*>(run.fPanel)->Window();
        auto* prompt = static_cast<SmartAlertLayer*>(window->LayerAt(0));
        proposed = prompt->TextField()->Value();
        prompt->TextField()->SetValue(" My_Soft Ink ", false, false);
        prompt->Press(2);  // Choose Folder...
    }));
    Answer(PF_ModalAnswer::Path("folder", (fFolder + "/out").c_str()));
    fDialog->fSaveButton->SimulateMouseDownInButton(false);
    ProcessEvents();
    EXPECT_EQ(proposed, "Ink.png");
    EXPECT_EQ(Names(fFolder + "/out"), (std::vector<std::string>{"My-Soft Ink.png", "My-Soft Ink.zavobrush"}));
    EXPECT_TRUE(gAlerts.empty());
}

// A brush saved from a folder brush refers to its copied folder: chosen again
// it is a brush of several pictures, and saving it once more copies that folder.
TEST_F(BrushDlogTest, ABrushSavedFromAFolderBrushIsSavedAgainAsAFolder)
{
    OpenDialog(LoadBrush(true));
    SaveAs("Ink");
    auto* saved = new M_Brush((fFolder + "/out/Ink.zavobrush").c_str(), 0);
    ZavoGlobals::BrushList.Add(saved);
    OpenDialog(saved);
    EXPECT_TRUE(fDialog->fRandomOrderCheck->IsEnabled());
    SaveAs("Ink");
    EXPECT_TRUE(gAlerts.empty());
    EXPECT_EQ(Names(fFolder + "/out"),
              (std::vector<std::string>{"Ink", "Ink 1.zavobrush", "Ink.1", "Ink.zavobrush"}));
    EXPECT_EQ(Names(fFolder + "/out/Ink.1"), (std::vector<std::string>{"a.png", "b.png"}));
}

// A brush file whose pictures have gone (shared without them, say) has nothing
// to copy: the save fails as a file system error instead of copying the brush
// file itself as its "picture".
TEST_F(BrushDlogTest, ABrushFileWhosePicturesAreGoneSavesNothing)
{
    OpenDialog(LoadBrush(false));
    SaveAs("Ink");
    ASSERT_TRUE(fs::remove(fFolder + "/out/Ink.png"));
    auto* orphan = new M_Brush((fFolder + "/out/Ink.zavobrush").c_str(), 0);
    ZavoGlobals::BrushList.Add(orphan);
    ASSERT_TRUE(orphan->fImagePaths.empty());
    OpenDialog(orphan);
    SaveAs("Again");
    EXPECT_EQ(gAlerts, std::vector<std::string>{"A file system error prevented saving the brush."});
    EXPECT_EQ(Names(fFolder + "/out"), std::vector<std::string>{"Ink.zavobrush"});
}

// A brush file may list its pictures one by one; saving it copies every one
// of them into the new brush's folder.
TEST_F(BrushDlogTest, ABrushFileListingSeveralPicturesIsSavedWithAllOfThem)
{
    const std::string source = fFolder + "/source/";
    WritePicture(source + "a.png");
    WritePicture(source + "b.png");
    {
        M_Brush listing((source + "Pair.zavobrush").c_str(), 0);
        listing.fImagePaths = {PF_Path((source + "a.png").c_str()), PF_Path((source + "b.png").c_str())};
        ASSERT_TRUE(listing.Save((source + "Pair.zavobrush").c_str()));
    }
    auto* pair = new M_Brush((source + "Pair.zavobrush").c_str(), 0);
    ZavoGlobals::BrushList.Add(pair);
    ASSERT_EQ(pair->fImagePaths.size(), 2u);
    OpenDialog(pair);
    SaveAs("Pair");
    EXPECT_TRUE(gAlerts.empty());
    EXPECT_EQ(Names(fFolder + "/out/Pair"), (std::vector<std::string>{"a.png", "b.png"}));
}

// Pictures listed from two folders may share a name: the later one is saved
// beside the first under a free name instead of replacing it.
TEST_F(BrushDlogTest, ListedPicturesOfOneNameAreAllSaved)
{
    const std::string source = fFolder + "/source/";
    fs::create_directory(source + "first");
    fs::create_directory(source + "second");
    WritePicture(source + "first/a.png");
    WritePicture(source + "second/a.png");
    {
        M_Brush listing((source + "Pair.zavobrush").c_str(), 0);
        listing.fImagePaths = {PF_Path((source + "first/a.png").c_str()), PF_Path((source + "second/a.png").c_str())};
        ASSERT_TRUE(listing.Save((source + "Pair.zavobrush").c_str()));
    }
    auto* pair = new M_Brush((source + "Pair.zavobrush").c_str(), 0);
    ZavoGlobals::BrushList.Add(pair);
    OpenDialog(pair);
    SaveAs("Pair");
    EXPECT_TRUE(gAlerts.empty());
    EXPECT_EQ(Names(fFolder + "/out/Pair"), (std::vector<std::string>{"a.0.png", "a.png"}));
}

TEST_F(BrushDlogTest, TheArchiveHoldsBrushJsonWithItsKeysInOrder)
{
    OpenDialog(LoadBrush(false));
    fDialog->fJitterText->SetValue("90", false, false);
    fDialog->fSpacingText->SetValue("25", false, false);
    fDialog->fAngleDriftText->SetValue("0", false, false);
    SaveAs("Ink");
    const std::string output = ReadArchiveWithPython(fFolder + "/out/Ink.zavobrush");
    EXPECT_EQ(output,
              "brush.json\n"
              "version,align,jitter,spacing,angleDrift,randomize,randomOrder,mergedAlpha,brushFiles\n"
              "1.5708 0.2500 0.0000\n");
}

// Angles travel in radians: a brush saved at 90 and 45 degrees and chosen again
// shows those degrees, as does a style read from a file with six decimals.
TEST_F(BrushDlogTest, SavedAnglesShowAsTheDegreesEntered)
{
    OpenDialog(LoadBrush(false));
    fDialog->fJitterText->SetValue("90", false, false);
    fDialog->fAngleDriftText->SetValue("45", false, false);
    fDialog->fSpacingText->SetValue("12.5", false, false);
    SaveAs("Ink");
    auto* saved = new M_Brush((fFolder + "/out/Ink.zavobrush").c_str(), 0);
    ZavoGlobals::BrushList.Add(saved);
    fDialog->fPicker->OnMouseDown(PF_Point(2 * 32 + 5, 5), 1, 0, nullptr);
    ASSERT_EQ(fDialog->Brush(), saved);
    EXPECT_STREQ(fDialog->fJitterText->Value(), "90");
    EXPECT_STREQ(fDialog->fAngleDriftText->Value(), "45");
    EXPECT_STREQ(fDialog->fSpacingText->Value(), "12.50");

    fStyle.fBrushJitter = 1.570796f;
    fStyle.fBrushAngleDrift = -0.785398f;
    OpenDialog(saved);
    EXPECT_STREQ(fDialog->fJitterText->Value(), "90");
    EXPECT_STREQ(fDialog->fAngleDriftText->Value(), "-45");
}

// The archive is written after the picture was copied; when it cannot be
// written the user hears so and no stray copy stays behind.
TEST_F(BrushDlogTest, AFailedArchiveWriteIsReportedAndLeavesNoCopy)
{
    OpenDialog(LoadBrush(false));
    const auto pictureSize = fs::file_size(fFolder + "/source/Ink.png");
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tight = saved;
    tight.rlim_cur = pictureSize + 16;  // the copy fits, the archive does not
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    SaveAs("Ink");
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_NE(gAlerts[0].find("file system error"), std::string::npos);
    EXPECT_EQ(Names(fFolder + "/out"), std::vector<std::string>{});
}

// A folder brush whose pictures cannot all be copied leaves no part of its
// copy: a folder of some of them would load as a brush of its own.
TEST_F(BrushDlogTest, AFolderBrushThatCannotBeCopiedWholeLeavesNoFolder)
{
    OpenDialog(LoadBrush(true));
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tight = saved;
    tight.rlim_cur = 8;  // no picture fits
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    SaveAs("Ink");
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(gAlerts, std::vector<std::string>{"A file system error prevented saving the brush."});
    EXPECT_EQ(Names(fFolder + "/out"), std::vector<std::string>{});
}

// The custom content folder's brushes are loaded from its "Brushes" folder:
// a brush saved there is found by the next reload.
TEST_F(BrushDlogTest, ABrushSavedToTheContentFolderGoesWhereBrushesAreLoadedFrom)
{
    const std::string content = fFolder + "/content";
    fs::create_directories(content + "/Brushes");
    fApp = std::make_unique<ContentFolderApp>(content);
    OpenDialog(LoadBrush(false));
    Answer(PF_ModalAnswer::Button("alert", 0));  // Save To Custom Content Folder
    Answer(PF_ModalAnswer::Button("alert", 0));  // Not Now
    fDialog->fSaveButton->SimulateMouseDownInButton(false);
    ProcessEvents();
    EXPECT_TRUE(gAlerts.empty());
    EXPECT_EQ(Names(content), std::vector<std::string>{"Brushes"});
    // The proposed name is the brush's, "Ink.png".
    EXPECT_EQ(Names(content + "/Brushes"), (std::vector<std::string>{"Ink.png.png", "Ink.png.zavobrush"}));
    const int loaded = ZavoGlobals::BrushList.Count();
    M_BrushLoader::LoadBrushes(PF_Path(), PF_Path((content + "/Brushes").c_str()));
    ASSERT_GT(ZavoGlobals::BrushList.Count(), loaded);
    const auto* saved = static_cast<M_Brush*>(ZavoGlobals::BrushList.ItemAt(loaded));
    EXPECT_EQ(std::string(saved->fPath.Buffer()), content + "/Brushes/Ink.png.zavobrush");
}

// A file where the content folder's brushes folder belongs: the alert names
// the folder and the system's reason, and nothing is saved.
TEST_F(BrushDlogTest, ABrushesFolderThatCannotBeMadeIsNamedWithTheReason)
{
    const std::string content = fFolder + "/content";
    fs::create_directory(content);
    std::ofstream(content + "/Brushes") << "not a folder";
    fApp = std::make_unique<ContentFolderApp>(content);
    OpenDialog(LoadBrush(false));
    Answer(PF_ModalAnswer::Button("alert", 0));  // Save To Custom Content Folder
    fDialog->fSaveButton->SimulateMouseDownInButton(false);
    ProcessEvents();
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_EQ(gAlerts[0], "Save failed! The brushes folder could not be created!");
    EXPECT_EQ(std::string(gLastAlert.fExplanation.Buffer()), content + "/Brushes");
    EXPECT_EQ(std::string(gLastAlert.fDetail.Buffer()), std::strerror(EEXIST));
    EXPECT_EQ(Names(content), std::vector<std::string>{"Brushes"});
}

// The panel runs the dialog over the document's preview: OK keeps the chosen
// brush as one undo step, Cancel puts the document back.
TEST_F(BrushDlogTest, TheBrushSettingsOfThePanelLeaveOneUndoStepOrNone)
{
    const struct {
        int code;
        bool undoable;
    } cases[] = {{-1007, true}, {-1008, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        fDoc = std::make_unique<ZavoDoc>();
        MeshLayer* layer = AddVectorLayer();
        AddShape(layer, "shape", true);
        if (ZavoGlobals::BrushList.Count() == 0)
            LoadBrush(false);
        StyleWnd* panel = MakePanel();
        const int code = c.code;
        Answer(PF_ModalAnswer::Callback("dialog", [code](PF_ModalRun& run) {
            PF_Wnd* window = static_cast<PFi_ContentView*>(run.fPanel)->Window();
            auto* dialog = static_cast<BrushDlog*>(window->LayerAt(0));
            dialog->fPicker->OnMouseDown(PF_Point(32 + 5, 5), 1, 0, nullptr);  // the first brush
            PF_Message end(code);
            dialog->HandleMessage(&end);
        }));
        panel->SendMessage(StyleCommand::kBrush);
        EXPECT_FALSE(panel->IsColorEditActive());
        EXPECT_EQ(fDoc->IsUndoable(), c.undoable);
        M_Shape* shape = layer->Mesh()->Shape(0);
        EXPECT_EQ(std::string(shape->fMyStyle.fBrushName.Buffer()), c.undoable ? "Ink.png" : "");
        EXPECT_EQ(panel->CurStyle(), &shape->fMyStyle) << "the panel edits the restored shape";
        if (!c.undoable) {
            EXPECT_EQ(panel->CurBrush(), nullptr);
        }
        DropPanel();
    }
}

// A floating neighbour may close the panel while its brush settings run: the
// dialog's end then touches no part of the panel, and selected shapes are
// highlighted again.
TEST_F(BrushDlogTest, APanelClosedWhileItsBrushSettingsRunIsNotTouchedByTheirEnd)
{
    for (const int code : {PF_Dialog::kOK, PF_Dialog::kCancel}) {
        SCOPED_TRACE(code);
        fDoc = std::make_unique<ZavoDoc>();
        AddShape(AddVectorLayer(), "shape", true);
        if (ZavoGlobals::BrushList.Count() == 0)
            LoadBrush(false);
        StyleWnd* panel = MakePanel();
        Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
            PF_Wnd* window = static_cast<PFi_ContentView*>(run.fPanel)->Window();
            auto* dialog = static_cast<BrushDlog*>(window->LayerAt(0));
            fHolder->RemoveChild(panel);
            delete panel;
            fPanel = nullptr;
            PF_Message end(code);
            dialog->HandleMessage(&end);
        }));
        panel->SendMessage(StyleCommand::kBrush);
        EXPECT_EQ(fPanel, nullptr) << "the dialog ran";
        EXPECT_TRUE(ZavoGlobals::HighlightSelectedShapes);
        DropPanel();
    }
}

// The brush pad opens the settings only for a click that both began and ended
// on it: a press that slid onto the pad from beside it opens nothing.
TEST_F(BrushDlogTest, OnlyAClickBegunOnTheBrushPadOpensTheSettings)
{
    const struct {
        int pressAbove;
        int opened;
    } cases[] = {{0, 1}, {3, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pressAbove);
        fDoc = std::make_unique<ZavoDoc>();
        AddShape(AddVectorLayer(), "shape", true);
        StyleWnd* panel = MakePanel();
        ASSERT_NE(panel->CurStyle(), nullptr);
        int opened = 0;
        if (c.opened)
            Answer(PF_ModalAnswer::Callback("dialog", [&opened](PF_ModalRun& run) {
                ++opened;
                PF_Wnd* window = static_cast<PFi_ContentView*>(run.fPanel)->Window();
                PF_Message cancel(-1008);
                static_cast<BrushDlog*>(window->LayerAt(0))->HandleMessage(&cancel);
            }));
        const PF_Rect pad = panel->fBrushPad->LayerFrame();
        const PF_Rect frame = panel->LayerFrame();
        const PF_Point centre((pad.left + pad.right) / 2 - frame.left, (pad.top + pad.bottom) / 2 - frame.top);
        const PF_Point press(centre.x, pad.top - frame.top - c.pressAbove);
        panel->OnMouseDown(press, 1, 0, nullptr);
        panel->OnMouseUp(centre, 1, 0, nullptr);
        EXPECT_EQ(opened, c.opened);
        DropPanel();
    }
}

// "Reload Brushes" after a save into the content folder ends the dialog as OK
// does: the style takes every setting shown, the boxes that send no message too.
TEST_F(BrushDlogTest, ReloadingAfterASaveKeepsEverySettingShown)
{
    OpenDialog(LoadBrush(false));
    fStyle.fBrushMergedAlpha = false;
    fDialog->fMergeAlphaCheck->SetValue(true, false, false);
    fDialog->fSaveName = "Ink";
    Answer(PF_ModalAnswer::Button("alert", 1));  // Reload Brushes
    PF_Message save(8702);
    save.Set("path", (fFolder + "/out").c_str());
    save.Set("reload", true);
    fDialog->HandleMessage(&save);
    EXPECT_TRUE(gAlerts.empty());
    EXPECT_TRUE(fStyle.fBrushMergedAlpha);
}

// The defaults for new shapes are no part of the document: Cancel puts their
// brush settings back itself.
TEST_F(BrushDlogTest, CancellingTheBrushSettingsOfTheDefaultsPutsThemBack)
{
    AddVectorLayer();
    LoadBrush(false);
    StyleWnd* panel = MakePanel();
    M_Style& defaults = StyleWnd::DefaultShape().fMyStyle;
    ASSERT_EQ(panel->CurStyle(), &defaults);
    defaults.fBrushName = "";
    defaults.fBrushSpacing = 0.5f;
    Answer(PF_ModalAnswer::Callback("dialog", [](PF_ModalRun& run) {
        PF_Wnd* window = static_cast<PFi_ContentView*>(run.fPanel)->Window();
        auto* dialog = static_cast<BrushDlog*>(window->LayerAt(0));
        dialog->fPicker->OnMouseDown(PF_Point(32 + 5, 5), 1, 0, nullptr);  // the first brush
        dialog->fSpacingText->SetValue("10", false, false);
        PF_Message change(8701);
        dialog->HandleMessage(&change);
        PF_Message cancel(-1008);
        dialog->HandleMessage(&cancel);
    }));
    panel->SendMessage(StyleCommand::kBrush);
    EXPECT_STREQ(defaults.fBrushName.Buffer(), "");
    EXPECT_FLOAT_EQ(defaults.fBrushSpacing, 0.5f);
    EXPECT_EQ(defaults.fBrush, nullptr);
}

// The sample stroke runs through the middle of the preview and leaves its
// corners: dark on white for a plain stroke and for a mask brush.
TEST_F(BrushDlogTest, ThePreviewDrawsADarkStrokeOnWhite)
{
    const std::string dab = fFolder + "/source/dab.png";
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(QColor(0, 0, 0, 255));
    ASSERT_TRUE(picture.save(QString::fromStdString(dab), "PNG"));
    M_Brush mask(dab.c_str(), 0);
    mask.UpdateImages();
    ASSERT_FALSE(mask.fIsColor);
    const struct {
        const char* name;
        M_Brush* brush;
    } cases[] = {{"no brush", nullptr}, {"mask brush", &mask}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PF_BaseImage image;
        ASSERT_EQ(image.Initialize(320, 240, 32), 0);
        BrushPreview::Settings settings;
        settings.spacing = 0.1f;
        XGraphics g;
        BrushPreview::DrawSample(g, image, c.brush, settings, 2);
        rgb_color corner{}, middle{};
        ASSERT_TRUE(image.ReadColor(2, 2, &corner));
        ASSERT_TRUE(image.ReadColor(160, 120, &middle));
        EXPECT_GT(corner.r, 200);
        EXPECT_GT(corner.g, 200);
        EXPECT_LT(middle.r, 100) << "the stroke passes through the centre";
    }
}

// A brush with transparency shows its own colours, also when the preview is
// the first to load its picture: whether it has colours of its own is known
// only once the picture is read.
TEST_F(BrushDlogTest, AColourBrushPreviewsInItsColoursOnFirstUse)
{
    const std::string dab = fFolder + "/source/red.png";
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(QColor(0, 0, 0, 0));
    QPainter painter(&picture);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(230, 20, 20, 255));
    painter.drawEllipse(2, 2, 12, 12);
    painter.end();
    ASSERT_TRUE(picture.save(QString::fromStdString(dab), "PNG"));
    M_Brush colour(dab.c_str(), 0);
    PF_BaseImage image;
    ASSERT_EQ(image.Initialize(320, 240, 32), 0);
    BrushPreview::Settings settings;
    settings.spacing = 0.1f;
    XGraphics g;
    BrushPreview::DrawSample(g, image, &colour, settings, 2);
    EXPECT_TRUE(colour.fIsColor);
    rgb_color corner{}, middle{};
    ASSERT_TRUE(image.ReadColor(2, 2, &corner));
    ASSERT_TRUE(image.ReadColor(160, 120, &middle));
    EXPECT_GT(corner.g, 200) << "white around the stroke";
    EXPECT_GT(middle.r, 150);
    EXPECT_LT(middle.g, 100) << "the stroke is in the brush's red";
}

// The layers panel or a script may delete the edited shape's layer, or the
// edited document style, while the dialog runs: the dialog then writes nothing
// to it, whether it ends with OK or Cancel. What was deleted is kept alive here
// to show it untouched.
TEST_F(BrushDlogTest, SettingsWhoseStyleWasDeletedMeanwhileWriteNothing)
{
    ZavoGlobals::AdvancedStyleWnd = true;
    for (const bool namedStyle : {false, true})
        for (const int end : {PF_Dialog::kOK, PF_Dialog::kCancel}) {
            SCOPED_TRACE(std::string(namedStyle ? "document style" : "shape's layer") +
                         (end == PF_Dialog::kOK ? ", OK" : ", Cancel"));
            DropPanel();
            fDoc = std::make_unique<ZavoDoc>();
            MeshLayer* other = AddVectorLayer();
            MeshLayer* layer = AddVectorLayer();
            AddShape(layer, "shape", true);
            LoadBrush(false);
            StyleWnd* panel = MakePanel();
            if (namedStyle) {
                AddNumberedStyles(1);
                panel->SendMessage(StyleCommand::kNoStyle + 1);
            }
            M_Style* edited = panel->CurStyle();
            ASSERT_NE(edited, nullptr);
            ASSERT_EQ(edited, namedStyle ? fDoc->Style(0) : &layer->Mesh()->Shape(0)->fMyStyle);
            const float spacing = edited->fBrushSpacing;
            std::unique_ptr<ZavoLayer> removedLayer;
            std::unique_ptr<M_Style> removedStyle;
            Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
                PF_Wnd* window = static_cast<PFi_ContentView*>(run.fPanel)->Window();
                auto* dialog = static_cast<BrushDlog*>(window->LayerAt(0));
                if (namedStyle) {
                    fDoc->RemoveStyle(edited, nullptr);
                    removedStyle.reset(edited);
                } else {
                    fDoc->Root()->RemoveLayer(layer, false);
                    fDoc->SetSelLayer(other, false, false);
                    removedLayer.reset(layer);
                }
                dialog->fPicker->OnMouseDown(PF_Point(32 + 5, 5), 1, 0, nullptr);  // the first brush
                dialog->fSpacingText->SetValue("250", false, false);
                PF_Message changed(8701);
                dialog->HandleMessage(&changed);
                PF_Message close(end);
                dialog->HandleMessage(&close);
            }));
            panel->SendMessage(StyleCommand::kBrush);
            ASSERT_TRUE(removedLayer || removedStyle) << "the dialog ran";
            EXPECT_TRUE(edited->fBrushName.IsEmpty());
            EXPECT_EQ(edited->fBrushSpacing, spacing);
            EXPECT_NE(panel->CurStyle(), edited);
            DropPanel();
        }
}

// A brush whose picture is cut short, empty, no picture, far too large, a pipe
// or an empty folder can still be chosen and previewed: nothing hangs on it or
// reads past it, and the preview shows the plain white ground.
TEST_F(BrushDlogTest, DamagedBrushPicturesCanBeChosenAndPreviewed)
{
    const std::string good = fFolder + "/source/good.png";
    WritePicture(good);
    std::string bytes;
    {
        std::ifstream in(good, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const auto write = [](const std::string& path, const std::string& content) {
        std::ofstream(path, std::ios::binary) << content;
    };
    write(fFolder + "/source/cut.png", bytes.substr(0, bytes.size() / 2));
    write(fFolder + "/source/empty.png", "");
    write(fFolder + "/source/text.png", "not a picture at all");
    std::string huge = bytes;
    huge[16] = huge[17] = '\x7f';  // width in the header far beyond any picture
    huge[20] = huge[21] = '\x7f';
    write(fFolder + "/source/huge.png", huge);
    ASSERT_EQ(mkfifo((fFolder + "/source/pipe.png").c_str(), 0600), 0);
    fs::create_directory(fFolder + "/source/emptyfolder");
    for (const char* name : {"cut.png", "empty.png", "text.png", "huge.png", "pipe.png", "emptyfolder"}) {
        SCOPED_TRACE(name);
        auto* brush = new M_Brush((fFolder + "/source/" + name).c_str(), 0);
        ZavoGlobals::BrushList.Add(brush);
        BrushDlog* dialog = OpenDialog(nullptr);
        dialog->fPicker->OnMouseDown(PF_Point(32 * ZavoGlobals::BrushList.Count() + 5, 5), 1, 0, nullptr);
        EXPECT_EQ(dialog->Brush(), brush);
        PF_BaseImage image;
        ASSERT_EQ(image.Initialize(320, 240, 32), 0);
        BrushPreview::Settings settings;
        settings.spacing = 0.1f;
        XGraphics g;
        BrushPreview::DrawSample(g, image, brush, settings, 1);
        rgb_color corner{};
        ASSERT_TRUE(image.ReadColor(2, 2, &corner));
        EXPECT_GT(corner.r, 200);
        (void)brush->Thumbnail();
        fDialog.reset();
    }
}
