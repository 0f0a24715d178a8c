// The document window's export and import commands of the File menu: the
// names they propose, what they write, the hand-off to the exporter, the
// routing of General Import and the vector, media and 3D imports. Windows of
// later parts are recording services.
#include "zavowndtest.h"

#include "animwnd.h"
#include "batchexportwnd.h"
#include "bonelayer.h"
#include "exportanimation.h"
#include "exporterlauncher.h"
#include "exportsettingsdlog.h"
#include "filesizelimit.h"
#include "exporterlayer.h"
#include "exporterwnd.h"
#include "exportqueuetable.h"
#include "inprocessbatchexport.h"
#include "inprocessanimation.h"
#include "inprocessexporter.h"
#include "filecommandservices.h"
#include "genericprogress.h"
#include "grouplayer.h"
#include "imagelayer.h"
#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "mesh3dlayer.h"
#include "meshlayer.h"
#include "media_test_support.h"
#include "pf_baseimage.h"
#include "pf_beep.h"
#include "pf_checkbox.h"
#include "pf_contentview_qt.h"
#include "pf_dynamictext.h"
#include "pf_filestream.h"
#include "pf_imageio.h"
#include "pf_progressdialog.h"
#include "pf_notificationcenter.h"
#include "pf_textcontrol.h"
#include "pf_argumentlist.h"
#include "rendererlauncher.h"
#include "scriptlock.h"
#include "scriptmanager.h"
#include "renderwnd.h"
#include "pf_smartalertlayer.h"
#include "pf_statictext.h"
#include "soundtracktestsupport.h"
#include "textobj.h"
#include "zavocommands.h"
#include "zavodoclimits.h"
#include "zavoexport.h"
#include "zavoexportsettingsdatabase.h"
#include "zavorenderoptions.h"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QTimer>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <chrono>
#include <functional>
#include <iterator>
#include <limits>
#include <fstream>
#include <thread>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

class RecordingServices : public FileCommandServices {
public:
    void LaunchRenderer(ZavoWnd*, ZavoDoc*, const ZavoRenderOptions& options) override
    {
        gLog.push_back(std::string("render ") + options.savePath.Buffer());
    }
    void NewImageLayer(ZavoWnd* window, const char* path, int* psdChoice) override
    {
        gLog.push_back(std::string("image ") + PF_Path(path).Name().Buffer() + (psdChoice ? " shared" : ""));
        // The layers panel's question with "Apply to all" ticked at the first file.
        if (psdChoice && *psdChoice == 0)
            *psdChoice = 2;
        fChoiceSeen.push_back(psdChoice ? *psdChoice : -1);
        (void)window;
        if (fWhileInserting)
            fWhileInserting();
    }
    void NewAudioLayer(ZavoWnd*, const char* path) override
    {
        gLog.push_back(std::string("audio ") + PF_Path(path).Name().Buffer());
        if (fWhileInserting)
            fWhileInserting();
    }
    void ImportImageSequence(ZavoWnd*) override { gLog.push_back("sequence"); }
    void InsertLayers(ZavoWnd*, const InsertLayerOptions& options) override
    {
        gLog.push_back(std::string("insert ") + options.path.Name().Buffer() + " mode " + std::to_string(options.mode));
        if (fWhileInserting)
            fWhileInserting();
    }
    void ImportActions(ZavoWnd*, PF_Message* message) override
    {
        gLog.push_back("actions " + std::string(message->GetString("path").Buffer()));
    }
    std::vector<int> fChoiceSeen;
    std::function<void()> fWhileInserting;  // what happens while the insert dialog is up
};

// Logs the import commands General Import sends, then handles them.
class ImportLogWnd : public TestWnd {
public:
    using TestWnd::TestWnd;
    void HandleMessage(PF_Message* message) override
    {
        const int what = message->fWhat;
        if (what == MainCommand::kWindowLayers) {
            gLog.push_back("layers panel");
            return;
        }
        if (what >= MainCommand::kImportZavoObject && what <= MainCommand::kImportActions && message->HasKey("path") &&
            !message->GetMessage("path"))
            gLog.push_back("send " + std::to_string(what) + " " + PF_Path(message->GetString("path")).Name().Buffer() +
                           (message->GetBool("oneofmany") ? " oneofmany" : ""));
        TestWnd::HandleMessage(message);
    }
};

PF_Message* PathList(PF_Message& message, const std::vector<std::string>& paths)
{
    auto* list = new PF_Message(0);
    for (const std::string& path : paths)
        list->Set(path.c_str(), "");
    message.Set("path", list);
    return list;
}

// The texts an alert shows, one after another.
std::string Texts(const PF_View* view)
{
    std::string texts;
    if (const auto* text = dynamic_cast<const PF_DynamicText*>(view))
        texts += std::string(text->Value().Buffer()) + "\n";
    for (const PF_View* child : view->Children())
        texts += Texts(child);
    return texts;
}

// Answers the next alert with its first button, adding its texts to `shown`.
PF_ModalAnswer KeepAlertTexts(std::string* shown)
{
    return PF_ModalAnswer::Callback("alert", [shown](PF_ModalRun& run) {
        auto* alert = static_cast<SmartAlertLayer*>(static_cast<PFi_ContentView*>(run.fPanel)->Window()->LayerAt(0));
        for (const PF_View* view : alert->Views())
            *shown += Texts(view);
        run.fPressButton(0);
    });
}

}  // namespace

class FileCommandsTest : public ZavoWndTest {
protected:
    void SetUp() override
    {
        ZavoWndTest::SetUp();
        fWindow = new ImportLogWnd(PF_Rect(0, 0, 1023, 767));
        fWindow->Show();
        fWindow->fFileServices = &fServices;
        fWindow->fLayerWnd = &fLayers;
        // The pattern behind a preview's picture and the batch list's icons, as
        // the program ships them.
        fs::create_directories(At("resources/Images"));
        for (const char* picture : {"checkerboard.png", "DocumentIcon.png", "DocumentIconLegacy.png"})
            fs::copy_file(std::string(ZAVO_SOURCE_DIR) + "/resources/Images/" + picture,
                          At(std::string("resources/Images/") + picture));
        ExporterLauncher::sStartProcess = [](const PF_StringList& arguments) {
            std::string line = std::string("launch ") + arguments[0];
            for (int i = 1; i < arguments.Count(); ++i)
                line += std::string(" ") + PF_Path(arguments[i]).Name().Buffer();
            gLog.push_back(line);
            return true;
        };
    }
    void TearDown() override
    {
        if (fWindow)
            fWindow->fLayerWnd = nullptr;
        ExporterLauncher::sStartProcess = nullptr;
        ZavoWndTest::TearDown();
    }
    ZavoDoc* NewDocument()
    {
        Send(MainCommand::kFileNew);
        gLog.clear();
        return fWindow->CurrentDocument();
    }
    // The previous export settings of `doc`: a PNG sequence of the frames from
    // `start` to `end` into "out/frame.png", its folder made.
    ZavoRenderOptions& PreviousPngExport(ZavoDoc* doc, int start, int end)
    {
        ZavoRenderOptions& options = doc->fExportSettings.fRenderOptions;
        options.outputFormat = ZavoExportFormat::FromString("Image|PNG");
        options.savePath = PF_Path(At("out/frame.png").c_str());
        options.startFrame = start;
        options.endFrame = end;
        doc->fExportSettings.fLoaded = true;
        fs::create_directories(At("out"));
        return options;
    }
    void SendWithPath(int what, const std::string& path)
    {
        PF_Message message(what);
        message.Set("path", path.c_str());
        fWindow->HandleMessage(&message);
    }
    RecordingServices fServices;
    RecordingLayers fLayers{"layers"};
};

TEST(ExportNames, TheDocumentsNameTakesTheExportsExtension)
{
    const struct {
        const char* name;
        const char* extension;
        const char* expected;
    } cases[] = {
        {"Walk.zavo", "fbx", "Walk.fbx"},  {"Walk.zavo", "anim", "Walk.anim"}, {"Untitled", "obj", "Untitled.obj"},
        {"a.b.zavo", "svg", "a.b.svg"},    {"", "wav", ".wav"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(ZavoWnd::DefaultExportName(c.name, c.extension).Buffer(), c.expected);
    }
}

TEST_F(FileCommandsTest, WithoutADocumentOrABoneLayerNoPanelOpens)
{
    // Any panel would fail the test: no answer is queued.
    for (int what : {MainCommand::kFileExportSpine, MainCommand::kFileExportOBJ, MainCommand::kFileExportPOV,
                     MainCommand::kFileExportSoundtrack, MainCommand::kFileExportFrameToSVG})
        Send(what);
    ZavoDoc* doc = NewDocument();
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(doc->SelLayer(), nullptr);  // the new document's vector layer
    Send(MainCommand::kFileExportSpine);
    SendWithPath(MainCommand::kFileExportSpine, At("skeleton.anim"));
    EXPECT_FALSE(fs::exists(At("skeleton.anim")));
}

// A bone layer shown only while editing is left out of every export: its
// skeleton export would put an empty file in the place of the one chosen.
TEST_F(FileCommandsTest, ASkeletonExportOfALayerShownOnlyWhileEditingLeavesTheFileThere)
{
    ZavoDoc* doc = NewDocument();
    auto* rig = new BoneLayer;
    doc->AddLayer(rig);
    doc->SetSelLayer(rig, false, true);
    const std::string path = At("skeleton.anim");
    {
        std::ofstream(path) << "earlier";
    }
    const auto contents = [&path] {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    rig->SetEditOnly(true);
    Send(MainCommand::kFileExportSpine);  // any panel would fail the test: no answer is queued
    SendWithPath(MainCommand::kFileExportSpine, path);
    EXPECT_EQ(contents(), "earlier");

    rig->SetEditOnly(false);
    SendWithPath(MainCommand::kFileExportSpine, path);
    EXPECT_NE(contents().find("\"bones\""), std::string::npos) << contents();
}

TEST_F(FileCommandsTest, ThePanelProposesTheNameBesideTheDocument)
{
    ZavoDoc* doc = NewDocument();
    doc->SetPath(At("Walk.zavo").c_str());
    doc->SetName("Walk.zavo");
    std::string proposed;
    AnswerNextPanel("save", [&](QFileDialog* panel) {
        proposed = panel->selectedFiles().value(0).toStdString();
        panel->reject();
    });
    Send(MainCommand::kFileExportOBJ);
    EXPECT_EQ(proposed, At("Walk.obj"));
}

// Each export is written on a worker as a save is, with nothing else reading or
// changing the document meanwhile: no timer fires and the canvas does not draw.
TEST_F(FileCommandsTest, ObjAndSvgExportsWriteTheirFiles)
{
    NewDocument();
    for (const auto& [what, name] : {std::pair{MainCommand::kFileExportOBJ, "scene.obj"},
                                     std::pair{MainCommand::kFileExportFrameToSVG, "frame.svg"}}) {
        SCOPED_TRACE(name);
        bool fired = false;
        QTimer::singleShot(0, [&] { fired = true; });
        SendWithPath(what, At(name));
        EXPECT_FALSE(fired);
        ProcessEvents();
        EXPECT_TRUE(fired);
    }
    EXPECT_TRUE(fs::exists(At("scene.obj")));
    ASSERT_TRUE(fs::exists(At("frame.svg")));
    // The SVG is well-formed XML to a reader nobody here wrote.
    const std::string check = "xmllint --noout '" + At("frame.svg") + "' 2>/dev/null";
    if (std::system("command -v xmllint >/dev/null 2>&1") == 0) {
        EXPECT_EQ(std::system(check.c_str()), 0);
    }
}

// A folder, a pipe or a device chosen as the file stays as it was.
TEST_F(FileCommandsTest, AnObjExportIntoAFolderThatCannotBeWrittenAlerts)
{
    NewDocument();
    const struct {
        const char* what;
        std::string path;
        std::function<bool(const std::string&)> make;
        std::function<bool(const std::string&)> unchanged;
    } kCases[] = {
        {"a missing folder", At("missing/folder/scene.obj"), [](const std::string&) { return true; },
         [](const std::string& path) { return !fs::exists(path); }},
        {"a folder", At("folder.obj"), [](const std::string& path) { return fs::create_directory(path); },
         [](const std::string& path) { return fs::is_directory(path); }},
        {"a pipe", At("pipe.obj"), [](const std::string& path) { return mkfifo(path.c_str(), 0600) == 0; },
         [](const std::string& path) { return fs::is_fifo(path); }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.make(c.path));
        std::string shown;
        Answer(KeepAlertTexts(&shown));
        SendWithPath(MainCommand::kFileExportOBJ, c.path);
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
        EXPECT_NE(shown.find(c.path), std::string::npos) << shown;
        EXPECT_TRUE(c.unchanged(c.path));
    }
}

// On a full disk the stream's warning comes first; the export's own alert
// then names the file and the system's reason (an empty document's OBJ file
// is too small to fail).
TEST_F(FileCommandsTest, AnExportTheDiskCannotTakeNamesTheFileAndWhy)
{
    NewDocument();
    const struct {
        int command;
        const char* file;
        const char* message;
    } kCases[] = {{MainCommand::kFileExportPOV, "scene.pov", "Error exporting POV"},
                  {MainCommand::kFileExportFrameToSVG, "frame.svg", "Error exporting SVG"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.file);
        std::string last;
        for (int i = 0; i < 2; ++i)
            Answer(PF_ModalAnswer::Callback("alert", [&last](PF_ModalRun& run) {
                auto* alert =
                    static_cast<SmartAlertLayer*>(static_cast<PFi_ContentView*>(run.fPanel)->Window()->LayerAt(0));
                last.clear();
                for (const PF_View* view : alert->Views())
                    last += Texts(view);
                run.fPressButton(0);
            }));
        {
            const FileSizeLimit limit(16);
            SendWithPath(c.command, At(c.file));
        }
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u) << last;
        EXPECT_NE(last.find(c.message), std::string::npos) << last;
        EXPECT_NE(last.find(At(c.file)), std::string::npos) << last;
        EXPECT_NE(last.find(std::strerror(EFBIG)), std::string::npos) << last;
        EXPECT_FALSE(fs::exists(At(c.file)));
    }
}

// The SVG text may go out whole while a picture it embeds cannot be written to
// its temporary file: the export says which layer's picture is missing.
TEST_F(FileCommandsTest, AnSvgExportWhosePictureCannotBeEmbeddedAlerts)
{
    ZavoDoc* doc = NewDocument();
    const std::string picture = At("noise.png");
    PF_BaseImage image;
    ASSERT_EQ(image.Initialize(64, 64, 32), 0);
    unsigned state = 1;
    for (size_t i = 0; i < size_t(64) * 64 * 4; ++i)
        image.fPixels[i] = static_cast<unsigned char>((state = state * 1103515245u + 12345u) >> 24);
    ASSERT_EQ(PF_ImageIo::SaveImage(picture.c_str(), &image), 0);
    // A picture written a moment ago is taken as still being written and waited for.
    fs::last_write_time(picture, fs::last_write_time(picture) - std::chrono::minutes(1));
    auto* layer = new ImageLayer;
    doc->AddLayer(layer);
    layer->SetSourceImage(picture.c_str());
    layer->SetName("noise.png");
    doc->FullDepthSort();  // the canvas draws in that order
    std::string shown;
    Answer(KeepAlertTexts(&shown));
    {
        const FileSizeLimit limit(4096);  // room for the SVG text, not for the picture's PNG
        SendWithPath(MainCommand::kFileExportFrameToSVG, At("frame.svg"));
    }
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u) << "no alert came up";
    EXPECT_NE(shown.find("Error exporting SVG"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\"noise.png\""), std::string::npos) << shown;
    EXPECT_TRUE(fs::exists(At("frame.svg")));
}

TEST_F(FileCommandsTest, RepeatingAnExportReplacesOnlyTheRangesFrameFiles)
{
    ZavoDoc* doc = NewDocument();
    Send(MainCommand::kFileExportAnimationWithPreviousSettings);  // no previous export: nothing
    EXPECT_EQ(Joined(gLog), "");

    ZavoRenderOptions& options = PreviousPngExport(doc, 1, 9);
    options.frameInc = 2;
    options.overwriteExistingFiles = true;
    std::vector<std::string> made;
    for (int frame = 0; frame <= 10; ++frame) {
        const std::string file = ZavoExport::FramePathForPath(options.savePath, frame).Buffer();
        if (frame == 5)
            fs::create_directories(file);  // a folder with a frame file's name
        else
            std::ofstream(file) << "x";
        made.push_back(file);
    }
    Send(MainCommand::kFileExportAnimationWithPreviousSettings);
    for (int frame = 0; frame <= 10; ++frame) {
        SCOPED_TRACE(frame);
        const bool inRange = frame >= 1 && frame <= 9 && frame % 2 == 1 && frame != 5;
        EXPECT_EQ(fs::exists(made[static_cast<size_t>(frame)]), !inRange);
    }
    // The look at the files runs behind a progress, which may hand the
    // activation back to the window, which refreshes its layers panel.
    std::erase(gLog, std::string("layers refresh 1014"));
    EXPECT_EQ(Joined(gLog), "render " + At("out/frame.png"));

    // A step of 0 is taken as 1 rather than looping for ever.
    options.frameInc = 0;
    gLog.clear();
    Send(MainCommand::kFileExportAnimationWithPreviousSettings);
    EXPECT_FALSE(fs::exists(made[2]));
    EXPECT_TRUE(fs::is_directory(made[5]));
}

// A range out to the last frame an int holds is a million frame files to look
// at and delete: that runs behind the window's progress, whose Cancel starts
// no render.
TEST_F(FileCommandsTest, RepeatingAnExportOfAHugeRangeDeletesBehindAProgressWhoseCancelRendersNothing)
{
    ZavoDoc* doc = NewDocument();
    ZavoRenderOptions& options = PreviousPngExport(doc, 1, INT_MAX);
    options.overwriteExistingFiles = true;
    std::ofstream(ZavoExport::FramePathForPath(options.savePath, 1).Buffer()) << "x";
    bool cancellable = false;
    std::function<void()> cancelOnceShown = [&] {
        PF_ProgressDialog* progress = ShownProgressDialog();
        if (!progress) {
            QTimer::singleShot(10, cancelOnceShown);
            return;
        }
        cancellable = progress->fCancellable;
        PF_Message cancel(PF_ProgressDialog::kCancelRequested);
        progress->HandleMessage(&cancel);
    };
    QTimer::singleShot(0, cancelOnceShown);
    Send(MainCommand::kFileExportAnimationWithPreviousSettings);
    EXPECT_TRUE(cancellable);
    std::erase(gLog, std::string("layers refresh 1014"));
    EXPECT_EQ(Joined(gLog), "");
}

// Export Animation looks for an earlier output of the confirmed range, which
// can be a million frame files, behind a progress too, whose Cancel starts no
// export.
TEST_F(FileCommandsTest, ExportAnimationLooksForAnEarlierOutputBehindAProgressWhoseCancelExportsNothing)
{
    ZavoDoc* doc = NewDocument();
    doc->SetPath(WriteFile("walk.zavo", "saved").c_str());
    PreviousPngExport(doc, 1, 10);  // the range the dialog offers
    fs::create_directories(PF_Path(fApp->ExporterSettingsPath()).Parent().Buffer());
    // PNG chosen in the dialog, then OK: Untitled.png beside the document.
    const auto confirm = [&] {
        Answer(PF_ModalAnswer::Callback("dialog", [](PF_ModalRun& run) {
            PF_Wnd* dialogWindow = static_cast<PFi_ContentView*>(run.fPanel)->Window();
            auto* dialog = dynamic_cast<ExportSettingsDlog*>(dialogWindow->LayerAt(0));
            ASSERT_NE(dialog, nullptr);
            PF_Message images(ExportSettingsDlog::kFirstFormatGroup);
            dialog->FormatMenu()->UncheckAll();
            dialog->FormatMenu()->SetChecked(images.fWhat, true);
            dialog->HandleMessage(&images);
            PF_Menu* presets = dialog->PresetMenu();
            for (int i = 0; i < presets->CountItems(); ++i) {
                if (presets->ItemAt(i)->fText == "PNG") {
                    presets->UncheckAll();
                    presets->ItemAt(i)->fChecked = true;
                    PF_Message png(presets->ItemAt(i)->fCommand);
                    dialog->HandleMessage(&png);
                }
            }
            PF_Message ok(PF_Dialog::kOK);  // what its OK button sends
            dialogWindow->HandleMessage(&ok);
        }));
        return ExportAnimation::Confirm(fWindow, doc);
    };
    // A zero timer fires on every pass of the event loop: the settings
    // dialog's first, then the progress's.
    bool cancellable = false;
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (PF_ProgressDialog* progress = ShownProgressDialog()) {
            cancellable = progress->fCancellable;
            PF_Message cancel(PF_ProgressDialog::kCancelRequested);
            progress->HandleMessage(&cancel);
            probe.stop();
        }
    });
    probe.start();
    EXPECT_EQ(confirm(), nullptr);
    EXPECT_TRUE(cancellable);

    // Let run, the look finds the earlier output and moves beside it.
    std::ofstream(At("Untitled_00001.png")) << "x";
    const std::unique_ptr<ZavoRenderOptions> confirmed = confirm();
    ASSERT_NE(confirmed, nullptr);
    EXPECT_EQ(std::string(confirmed->savePath.Buffer()), At("Untitled_1.png"));
}

// Overwriting, the movie or GIF of the previous export stays until the render
// puts the new one in its place: a render that is cancelled or fails keeps it.
TEST_F(FileCommandsTest, RepeatingAnExportThatOverwritesAMovieLeavesTheOldOneToTheRender)
{
    ZavoDoc* doc = NewDocument();
    ZavoRenderOptions& options = doc->fExportSettings.fRenderOptions;
    options.startFrame = 1;
    options.endFrame = 10;
    options.overwriteExistingFiles = true;
    doc->fExportSettings.fLoaded = true;
    for (const char* format : {"Preset|MP4 (MPEG4-AAC)", "Movie|Animated GIF"}) {
        SCOPED_TRACE(format);
        options.outputFormat = ZavoExportFormat::FromString(format);
        const std::string earlier = WriteFile(std::string("walk.") + options.outputFormat.Extension().Buffer(), "earlier");
        options.savePath = PF_Path(earlier.c_str());
        Send(MainCommand::kFileExportAnimationWithPreviousSettings);
        ASSERT_FALSE(gLog.empty());
        EXPECT_EQ(gLog.back(), "render " + earlier);
        std::ifstream in(earlier);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "earlier");
    }
}

// Without overwriting, each repeat of a range that starts past frame 1 renders
// under a name of its own: the sequence the previous repeat renamed stays.
TEST_F(FileCommandsTest, RepeatingAnExportWithoutOverwritingKeepsThePreviousRenamedSequence)
{
    ZavoDoc* doc = NewDocument();
    ZavoRenderOptions& options = PreviousPngExport(doc, 50, 60);
    options.overwriteExistingFiles = false;
    for (const char* rendered : {"out/frame_00050.png", "out/frame_1_00050.png"})
        std::ofstream(At(rendered)) << "x";
    Send(MainCommand::kFileExportAnimationWithPreviousSettings);
    ASSERT_FALSE(gLog.empty());
    EXPECT_EQ(gLog.back(), "render " + At("out/frame_2.png"));
}

// Layers saved one by one are files of their own: a repeat that keeps
// existing files renders under a name of its own instead of over them.
TEST_F(FileCommandsTest, RepeatingAnExportOfLayersOneByOneKeepsTheEarlierLayerFiles)
{
    ZavoDoc* doc = NewDocument();
    ZavoRenderOptions& options = PreviousPngExport(doc, 0, 9);
    options.exportLayersIndividually = true;
    options.overwriteExistingFiles = false;
    std::ofstream(At("out/frame_001_00003.png")) << "x";
    Send(MainCommand::kFileExportAnimationWithPreviousSettings);
    ASSERT_FALSE(gLog.empty());
    EXPECT_EQ(gLog.back(), "render " + At("out/frame_1.png"));
}

// At half the frame rate the files looked at are those the render writes,
// numbered on from the first, whatever step the settings hold: one of them is
// not rendered over, and overwriting deletes those alone.
TEST_F(FileCommandsTest, RepeatingAnExportAtHalfTheFrameRateLooksAtTheFilesItWrites)
{
    ZavoDoc* doc = NewDocument();
    ZavoRenderOptions& options = PreviousPngExport(doc, 0, 9);
    options.halfFps = true;
    options.frameInc = 2;
    options.overwriteExistingFiles = false;
    std::ofstream(At("out/frame_00001.png")) << "x";
    Send(MainCommand::kFileExportAnimationWithPreviousSettings);
    ASSERT_FALSE(gLog.empty());
    EXPECT_EQ(gLog.back(), "render " + At("out/frame_1.png"));

    options.overwriteExistingFiles = true;
    std::vector<std::string> made;
    for (int frame = 0; frame <= 9; ++frame) {
        made.push_back(ZavoExport::FramePathForPath(options.savePath, frame).Buffer());
        std::ofstream(made.back()) << "x";
    }
    Send(MainCommand::kFileExportAnimationWithPreviousSettings);
    for (int frame = 0; frame <= 9; ++frame) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(fs::exists(made[static_cast<size_t>(frame)]), frame > 4);
    }
}

// An output in the link's place of the user's keeps the link and the file it
// names: the export replaces that file through the link.
TEST_F(FileCommandsTest, RepeatingAnExportKeepsALinkInTheOutputsPlace)
{
    ZavoDoc* doc = NewDocument();
    ZavoRenderOptions& options = doc->fExportSettings.fRenderOptions;
    options.startFrame = 1;
    options.endFrame = 1;
    options.overwriteExistingFiles = true;
    doc->fExportSettings.fLoaded = true;
    fs::create_directories(At("out"));
    fs::create_directories(At("older"));
    const struct {
        const char* format;
        const char* savePath;
    } kCases[] = {{"Image|PNG", "out/frame.png"}, {"Preset|MP4 (MPEG4-AAC)", "out/walk.mp4"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.format);
        options.outputFormat = ZavoExportFormat::FromString(c.format);
        options.savePath = PF_Path(At(c.savePath).c_str());
        const bool sequence = options.outputFormat.fType == EXPORT_FORMAT_IMAGE;
        const fs::path link(sequence ? ZavoExport::FramePathForPath(options.savePath, 1).Buffer() : At(c.savePath));
        const std::string older = At("older/" + link.filename().string());
        std::ofstream(older) << "x";
        fs::create_symlink(older, link);
        Send(MainCommand::kFileExportAnimationWithPreviousSettings);
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_TRUE(fs::exists(older));
    }
}

TEST_F(FileCommandsTest, TheExporterGetsTheSavedUnmodifiedDocuments)
{
    Send(MainCommand::kQueueExportPaths);  // nothing open, nothing to hand on
    ZavoDoc* untitled = NewDocument();
    Send(MainCommand::kQueueExportPaths);
    EXPECT_EQ(Joined(gLog), "");

    ZavoDoc* saved = untitled;
    saved->SetPath(At("Saved.zavo").c_str());
    saved->fDirty = false;
    ZavoDoc* modified = NewDocument();
    modified->SetPath(At("Modified.zavo").c_str());
    modified->fDirty = true;
    gLog.clear();
    Send(MainCommand::kFileBatchExport);
    Send(MainCommand::kFileZavoExporter);
    EXPECT_EQ(Joined(gLog), "layer 1103, launch -batchexport Saved.zavo, layer 1103, launch -exporter Saved.zavo");

    gLog.clear();
    PF_Message handOff(MainCommand::kBatchExportPaths);
    auto* list = new PF_Message(0);
    list->Set("first", At("One.zavo").c_str());
    list->Set("second", "");
    handOff.Set("path", list);
    fWindow->HandleMessage(&handOff);
    EXPECT_EQ(Joined(gLog), "launch -batchexport One.zavo");

    gLog.clear();
    PF_Message noPath(MainCommand::kBatchExportPaths);
    noPath.Set("path", "");
    fWindow->HandleMessage(&noPath);
    EXPECT_EQ(Joined(gLog).find("launch"), std::string::npos) << "an empty path starts no exporter";
}

// A script may name the documents relative to the program's folder: the
// exporter, which may run from another folder, gets them whole.
TEST_F(FileCommandsTest, PathsHandedToTheExporterReachItAbsolute)
{
    std::vector<std::string> handed;
    ExporterLauncher::sStartProcess = [&handed](const PF_StringList& arguments) {
        for (int i = 1; i < arguments.Count(); ++i)
            handed.emplace_back(arguments[i]);
        return true;
    };
    auto list = std::make_unique<PF_Message>();
    list->Set("1", "walk.zavo");
    list->Set("2", At("run.zavo").c_str());
    PF_Message handOver(MainCommand::kBatchExportPaths);
    handOver.Set("path", list.release());
    fWindow->HandleMessage(&handOver);
    EXPECT_EQ(handed, (std::vector<std::string>{(fs::current_path() / "walk.zavo").string(), At("run.zavo")}));
}

// An export profile opened like a document (dropped, handed over, from the
// recent files) goes to the exporter's queue and opens no document.
TEST_F(FileCommandsTest, AnOpenedExportProfileGoesToTheExporter)
{
    for (const char* name : {"Night.zavoexport", "Day.orviaexport"}) {
        SCOPED_TRACE(name);
        gLog.clear();
        fWindow->OnFileOpen(WriteFile(name, "{}").c_str(), false);
        EXPECT_EQ(Joined(gLog), std::string("launch -exporter ") + name);
        EXPECT_EQ(fWindow->DocumentCount(), 0);
    }
}

TEST_F(FileCommandsTest, ClearMenuLeavesNoRecentFileKeys)
{
    for (int n = 1; n <= 25; ++n) {
        const std::string key = "RecentFile" + std::to_string(n);
        fApp->fPrefs.Set(key.c_str(), ("/nowhere/" + std::to_string(n) + ".zavo").c_str());
        fApp->fPrefs.Set((key + "_sec").c_str(), "bookmark");
    }
    fWindow->LoadRecentFilesFromPrefs();
    Send(MainCommand::kFileClearMenu);
    EXPECT_EQ(fWindow->fRecentFiles.Count(), 0);
    for (int i = 0; i < fApp->fPrefs.CountKeys(); ++i)
        EXPECT_NE(std::string(fApp->fPrefs.GetKeyName(i)).rfind("RecentFile", 0), 0u) << fApp->fPrefs.GetKeyName(i);
}

TEST(ImportRouting, EachFileGoesToTheImportOfItsKind)
{
    const std::pair<const char*, int> cases[] = {
        {"/a/drawing.ai", MainCommand::kImportIllustratorFile},
        {"/a/drawing.eps", MainCommand::kImportIllustratorFile},
        {"/a/drawing.svg", MainCommand::kImportSVGFile},
        {"/a/picture.png", MainCommand::kImportImage},
        {"/a/picture.psd", MainCommand::kImportImage},
        {"/a/clip.mp4", MainCommand::kImportMovie},
        {"/a/sound.wav", MainCommand::kImportAudioFile},
        {"/a/scene.zavo", MainCommand::kImportZavoObject},
        {"/a/model.obj", MainCommand::kImport3DModel},
        {"/a/model.off", MainCommand::kImport3DModel},
        {"/a/figure.kxz", MainCommand::kImport3DModel},
        {"/a/look.zavostyle", MainCommand::kImportZavoStyles},
        {"/a/walk.zavoaction", MainCommand::kImportActions},
        {"/a/pen.zavobrush", 0},
        {"/a/notes.txt", 0},
    };
    for (const auto& [path, command] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(ZavoWnd::ImportCommandFor(path), command);
    }
    // Extensions compare exactly: "AI" in capitals goes by its MIME type.
    EXPECT_NE(ZavoWnd::ImportCommandFor("/a/drawing.AI"), MainCommand::kImportIllustratorFile);
}

TEST_F(FileCommandsTest, GeneralImportMarksFilesThatShareAnImport)
{
    NewDocument();
    PF_Message message(MainCommand::kImportAny);
    PathList(message, {At("one.png"), At("two.png"), At("drawing.svg"), At("pen.zavobrush")});
    Answer(PF_ModalAnswer::Button("alert", 0));  // no such drawing: the SVG import says so
    fWindow->HandleMessage(&message);
    const std::string log = Joined(gLog);
    EXPECT_NE(log.find("send 3142 one.png oneofmany"), std::string::npos) << log;
    EXPECT_NE(log.find("send 3142 two.png oneofmany"), std::string::npos) << log;
    EXPECT_NE(log.find("send 3145 drawing.svg,"), std::string::npos) << log;
    EXPECT_EQ(log.find("pen.zavobrush"), std::string::npos) << log;
    EXPECT_EQ(fWindow->fPSDImportMethod, 0);
}

// An import of several files counts them off behind a bar whose Cancel,
// pressed while the first is imported, keeps that one and imports no other.
TEST_F(FileCommandsTest, CancelInAGeneralImportOfSeveralFilesKeepsTheFilesImportedSoFar)
{
    NewDocument();
    std::string shownWhileImporting;
    bool cancellable = false;
    fServices.fWhileInserting = [&] {
        PF_ProgressDialog* progress = ShownProgressDialog();
        if (!progress || !shownWhileImporting.empty())
            return;
        cancellable = progress->fCancellable;
        const auto* text = static_cast<PF_StaticText*>(progress->Views().front()->Children().front()->Children().front());
        shownWhileImporting = text->Text().Buffer();
        PF_Message cancel(PF_ProgressDialog::kCancelRequested);  // what its Cancel button sends
        progress->HandleMessage(&cancel);
    };
    PF_Message message(MainCommand::kImportAny);
    PathList(message, {At("a.png"), At("b.png"), At("c.wav")});
    gLog.clear();
    fWindow->HandleMessage(&message);
    fServices.fWhileInserting = nullptr;
    EXPECT_TRUE(cancellable);
    EXPECT_EQ(shownWhileImporting, "Importing: a.png");
    std::vector<std::string> imports;
    for (const std::string& line : gLog)
        if (line.rfind("send ", 0) == 0)
            imports.push_back(line);
    EXPECT_EQ(Joined(imports), "send 3142 a.png oneofmany") << Joined(gLog);
    EXPECT_EQ(ShownProgressDialog(), nullptr);
    EXPECT_EQ(fWindow->fPSDImportMethod, 0);
}

// The layers panel opens for chosen files, before they are routed, and stays
// closed when the panel is cancelled.
TEST_F(FileCommandsTest, GeneralImportOpensTheLayersPanelOnlyForChosenFiles)
{
    fWindow->fLayerWnd = nullptr;
    AnswerNextPanel("open", [](QFileDialog* panel) { panel->reject(); });
    Send(MainCommand::kImportAny);
    EXPECT_EQ(Joined(gLog), "");
    SendWithPath(MainCommand::kImportAny, At("pen.zavobrush"));
    EXPECT_EQ(Joined(gLog), "layers panel");
}

TEST_F(FileCommandsTest, ThreePsdFilesAtOnceShareTheAnswerAndTheNextImportAsksAgain)
{
    NewDocument();
    PF_Message message(MainCommand::kImportImage);
    PathList(message, {At("a.psd"), At("b.psd"), At("c.psd")});
    fWindow->HandleMessage(&message);
    EXPECT_EQ(fServices.fChoiceSeen, (std::vector<int>{2, 2, 2}));
    EXPECT_EQ(fWindow->fPSDImportMethod, 0);

    gLog.clear();
    SendWithPath(MainCommand::kImportImage, At("d.psd"));
    EXPECT_EQ(Joined(gLog), "send 3142 d.psd, image d.psd");
}

TEST_F(FileCommandsTest, DocumentObjectsGoToTheInsertLayerDialogOneByOne)
{
    PF_Message message(MainCommand::kImportZavoObject);
    PathList(message, {At("a.zavo"), At("b.zavo"), At("c.zavo")});
    message.Set("mode", 0);
    fWindow->HandleMessage(&message);
    EXPECT_EQ(Joined(gLog), "insert a.zavo mode 0, insert b.zavo mode 0, insert c.zavo mode 0");
    // A mode that does not read as a number is no mode: the dialog asks.
    for (const char* unreadable : {"", "nan", "layers"}) {
        gLog.clear();
        PF_Message single(MainCommand::kImportZavoObject);
        single.Set("path", At("a.zavo").c_str());
        single.Set("mode", unreadable);
        fWindow->HandleMessage(&single);
        EXPECT_EQ(Joined(gLog), "send 3141 a.zavo, insert a.zavo mode 2") << unreadable;
    }
}

// Layers dropped on the canvas are moved to the drop point only in the document
// the drop was for: another document brought forward while the insert dialog
// was up, or left in front when the first was closed, keeps its layers where
// they were.
TEST_F(FileCommandsTest, ADropMovesNoLayerOfADocumentBroughtForwardMeanwhile)
{
    const struct {
        const char* name;
        bool closeFirst;
    } kCases[] = {{"brought forward", false}, {"the first closed", true}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ZavoDoc* second = NewDocument();
        auto* kept = new MeshLayer;
        second->AddLayer(kept);
        second->fDirty = false;
        ZavoDoc* first = NewDocument();
        fServices.fWhileInserting = [&] {
            if (c.closeFirst) {
                Send(MainCommand::kFileClose);
                return;
            }
            first->AddLayer(new MeshLayer);
            fWindow->OnFileActivate(0, false);
        };
        ASSERT_EQ(fWindow->CurrentDocument(), first);
        ASSERT_EQ(fWindow->DocumentAt(0), second);
        const PF_Rect frame = Layer()->fViews[0]->Frame();
        PF_StringList paths;
        paths.Add(At("a.zavo").c_str());
        Layer()->MainLayer::OnFileDrop(paths, PF_Point(frame.left + 20, frame.top + 20), 0);
        fServices.fWhileInserting = nullptr;
        ASSERT_EQ(fWindow->CurrentDocument(), second);
        const PF_Vector3 at = kept->fTranslation.GetValue(0);
        EXPECT_EQ(at.x, 0.0f);
        EXPECT_EQ(at.y, 0.0f);
        EXPECT_FALSE(second->fDirty);
        for (int i = 0; i < fWindow->DocumentCount(); ++i)
            fWindow->DocumentAt(i)->fDirty = false;
        while (fWindow->DocumentCount() > 0)
            Send(MainCommand::kFileClose);
    }
}

// An import of several files whose first brought another document forward
// (a question answered meanwhile) stops there: the rest were for the first.
TEST_F(FileCommandsTest, AnImportOfSeveralFilesStopsWhenAnotherDocumentComesForward)
{
    const struct {
        int command;
        std::vector<std::string> files;
        const char* expected;
    } kCases[] = {
        {MainCommand::kImportImage, {"a.png", "b.png"}, "image a.png shared"},
        {MainCommand::kImportAudioFile, {"a.wav", "b.wav"}, "audio a.wav"},
        {MainCommand::kImportZavoObject, {"a.zavo", "b.zavo"}, "insert a.zavo mode 2"},
        {MainCommand::kImportAny, {"a.png", "b.wav"}, "send 3142 a.png, image a.png"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.expected);
        NewDocument();
        NewDocument();
        int calls = 0;
        fServices.fWhileInserting = [&] {
            if (++calls == 1)
                fWindow->OnFileActivate(0, false);
        };
        std::vector<std::string> paths;
        for (const std::string& file : c.files)
            paths.push_back(At(file.c_str()));
        PF_Message message(c.command);
        PathList(message, paths);
        gLog.clear();
        fWindow->HandleMessage(&message);
        fServices.fWhileInserting = nullptr;
        std::vector<std::string> imports;
        for (const std::string& line : gLog) {
            const std::string word = line.substr(0, line.find(' '));
            if (word == "image" || word == "audio" || word == "insert" || word == "send")
                imports.push_back(line);
        }
        EXPECT_EQ(Joined(imports), c.expected);
        while (fWindow->DocumentCount() > 0)
            Send(MainCommand::kFileClose);
    }
}

// The keyframe panel and the layer settings dialog follow the document through
// the document-changed notice and take one without a document as "none": after
// an import the notice names the document, so they stay with it.
TEST_F(FileCommandsTest, ImportsNameTheDocumentTheyChanged)
{
    ZavoDoc* doc = NewDocument();
    ASSERT_NE(doc, nullptr);
    struct Listener : PF_Handler {
        void HandleMessage(PF_Message* message) override
        {
            ++fNotices;
            fDoc = message->HasKey("ZavoDoc") ? message->GetPtr("ZavoDoc") : nullptr;
        }
        int fNotices = 0;
        void* fDoc = nullptr;
    } listener;
    PF_NotificationCenter::DefaultCenter()->AddObserver(&listener, AppNotice::kDocumentChanged);
    const struct {
        int command;
        const char* file;
    } kCases[] = {{MainCommand::kImportZavoObject, "a.zavo"}, {MainCommand::kImportAudioFile, "sound.wav"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.file);
        listener.fNotices = 0;
        listener.fDoc = nullptr;
        SendWithPath(c.command, At(c.file));
        EXPECT_EQ(listener.fNotices, 1);
        EXPECT_EQ(listener.fDoc, doc);
    }
    PF_NotificationCenter::DefaultCenter()->RemoveObserver(&listener, nullptr);
}

TEST(VectorImport, ADrawingIsCentredTwoUnitsWideWithItsLinesScaledAsItIs)
{
    M_Mesh mesh;
    for (const PF_Vector2 p : {PF_Vector2(100, -50), PF_Vector2(500, -50), PF_Vector2(500, -250)}) {
        auto* point = new M_Point(0);
        point->SetPos(p, 0);
        point->fPos = p;
        point->fSelected = true;
        mesh.TakePoint(point);
    }
    auto* outlined = new M_Shape(0);
    outlined->fHasOutline = true;
    outlined->fMyStyle.fLineWidth = 0.01f;
    mesh.TakeShape(outlined);
    ZavoWnd::NormaliseVectorImport(mesh, 1080.0f);
    const PF_Vector2 expected[] = {PF_Vector2(-1, 0.5f), PF_Vector2(1, 0.5f), PF_Vector2(1, -0.5f)};
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(mesh.Point(i)->fPos.x, expected[i].x);
        EXPECT_FLOAT_EQ(mesh.Point(i)->fPos.y, expected[i].y);
        EXPECT_FALSE(mesh.Point(i)->fSelected);
    }
    EXPECT_FLOAT_EQ(mesh.Shape(0)->fMyStyle.fLineWidth, 0.01f * 2.7f);
}

TEST(VectorImport, ADrawingWithoutExtentIsMovedButNeverDividedByZero)
{
    for (const bool flat : {false, true}) {
        SCOPED_TRACE(flat ? "all points on one line" : "all points on one spot");
        M_Mesh mesh;
        for (const PF_Vector2 p : {PF_Vector2(7, 3), PF_Vector2(flat ? 11 : 7, 3)}) {
            auto* point = new M_Point(0);
            point->fPos = p;
            mesh.TakePoint(point);
        }
        auto* outlined = new M_Shape(0);
        outlined->fHasOutline = true;
        outlined->fMyStyle.fLineWidth = 0.02f;
        mesh.TakeShape(outlined);
        ZavoWnd::NormaliseVectorImport(mesh, 1080.0f);
        for (int i = 0; i < mesh.CountPoints(); ++i) {
            EXPECT_TRUE(std::isfinite(mesh.Point(i)->fPos.x));
            EXPECT_FLOAT_EQ(mesh.Point(i)->fPos.y, 0.0f);
        }
        EXPECT_FLOAT_EQ(mesh.Shape(0)->fMyStyle.fLineWidth, flat ? 0.02f * 270.0f : 0.02f);
    }
}

// Imported coordinates reach far beyond a million units; the box is the
// drawing's own wherever it lies.
TEST(VectorImport, ADrawingFarFromTheOriginIsCentredAsANearOneIs)
{
    for (const float at : {-5e7f, 3e6f, 4294967296.0f, 2e38f, -2e38f}) {
        SCOPED_TRACE(at);
        M_Mesh mesh;
        for (const PF_Vector2 p : {PF_Vector2(at, at), PF_Vector2(at + at / 2, at + at / 4)}) {
            auto* point = new M_Point(0);
            point->fPos = p;
            mesh.TakePoint(point);
        }
        ZavoWnd::NormaliseVectorImport(mesh, 1080.0f);
        const float sign = at < 0 ? -1.0f : 1.0f;
        EXPECT_FLOAT_EQ(mesh.Point(0)->fPos.x, -sign);
        EXPECT_FLOAT_EQ(mesh.Point(1)->fPos.x, sign);
        EXPECT_FLOAT_EQ(mesh.Point(0)->fPos.y, -sign * 0.5f);
        EXPECT_FLOAT_EQ(mesh.Point(1)->fPos.y, sign * 0.5f);
    }
}

// Spans across the whole float range, or too small to divide by, and points
// that are no numbers leave every other point a finite one.
TEST(VectorImport, ADrawingAtTheEndsOfTheFloatRangeKeepsFinitePoints)
{
    constexpr float kMax = std::numeric_limits<float>::max();
    const struct {
        const char* what;
        std::vector<PF_Vector2> points;
    } kCases[] = {
        {"the whole range", {PF_Vector2(-kMax, -kMax), PF_Vector2(kMax, kMax)}},
        {"a span of the smallest float", {PF_Vector2(0, 0), PF_Vector2(1e-45f, 1e-45f)}},
        {"one point no number", {PF_Vector2(1, 1), PF_Vector2(NAN, INFINITY), PF_Vector2(3, 2)}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        M_Mesh mesh;
        for (const PF_Vector2 p : c.points) {
            auto* point = new M_Point(0);
            point->fPos = p;
            mesh.TakePoint(point);
        }
        auto* outlined = new M_Shape(0);
        outlined->fHasOutline = true;
        outlined->fMyStyle.fLineWidth = 0.02f;
        mesh.TakeShape(outlined);
        ZavoWnd::NormaliseVectorImport(mesh, 1080.0f);
        for (int i = 0; i < mesh.CountPoints(); ++i) {
            const PF_Vector2 p = mesh.Point(i)->fPos;
            if (std::isfinite(c.points[static_cast<size_t>(i)].x)) {
                EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << i;
            }
        }
        EXPECT_TRUE(std::isfinite(mesh.Shape(0)->fMyStyle.fLineWidth));
    }
}

TEST_F(FileCommandsTest, AnSvgBecomesTheCurrentVectorLayer)
{
    ZavoDoc* doc = NewDocument();
    doc->fHeight = 1080;
    const std::string svg = WriteFile("drawing.svg", R"~(<svg xmlns="http://www.w3.org/2000/svg" width="400" height="200">
<path d="M0,0 L400,0 L400,200 L0,200 Z" fill="red" stroke="black" stroke-width="2"/></svg>)~");
    ZavoGlobals::AutoScaleVectorImport = true;
    const int before = doc->Root()->CountLayers();
    SendWithPath(MainCommand::kImportSVGFile, svg);
    ASSERT_EQ(doc->Root()->CountLayers(), before + 1);
    auto* layer = dynamic_cast<MeshLayer*>(doc->SelLayer());
    ASSERT_NE(layer, nullptr);
    EXPECT_STREQ(layer->Name(), "drawing.svg");
    float minX = 10, maxX = -10, minY = 10, maxY = -10;
    for (int i = 0; i < layer->Mesh()->CountPoints(); ++i) {
        const PF_Vector2 p = layer->Mesh()->Point(i)->fPos;
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    EXPECT_NEAR(maxX - minX, 2.0f, 1e-4f);
    EXPECT_NEAR(maxY - minY, 1.0f, 1e-4f);
    EXPECT_NEAR(minX + maxX, 0.0f, 1e-4f);
    EXPECT_NEAR(layer->fNoiseAmp, 6.0f / 1080.0f, 1e-7f);
    EXPECT_EQ(layer->QualityFlags() & 2, 0);
    EXPECT_TRUE(doc->fDirty);
}

// A drawing goes right after the current layer, in that layer's group, or
// first at the top when no layer is current; without the size fitting it
// keeps the points the SVG reader gives it.
TEST_F(FileCommandsTest, AnSvgGoesAfterTheCurrentLayerAndUnfittedKeepsTheReadersPoints)
{
    const std::string svg = WriteFile("drawing.svg", R"~(<svg xmlns="http://www.w3.org/2000/svg" width="400" height="200">
<path d="M10,20 L390,20 L390,180 Z" fill="red" stroke="black" stroke-width="2"/></svg>)~");
    M_Mesh read;
    PF_FileStream stream;
    ASSERT_EQ(stream.Open(svg.c_str(), "rb"), 0);
    ASSERT_TRUE(TextObj(&read, 0, 1.0f).ImportSVG(stream, 1080, {}));
    ASSERT_GT(read.CountPoints(), 0);
    const bool fitted = ZavoGlobals::AutoScaleVectorImport;
    ZavoGlobals::AutoScaleVectorImport = false;
    const struct {
        const char* current;  // null: no current layer
        const char* order;    // the group that takes the drawing, in order
    } kCases[] = {{"inner", "first inner drawing.svg last"}, {nullptr, "drawing.svg below group"}};
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.current ? entry.current : "(none)");
        ZavoDoc* doc = NewDocument();
        doc->fHeight = 1080;
        doc->Root()->Layer(0)->SetName("below");
        auto* group = static_cast<GroupLayer*>(ZavoLayer::CreateLayer(LT_GROUP));
        group->SetName("group");
        doc->AddLayer(group);
        for (const char* name : {"first", "inner", "last"}) {
            ZavoLayer* layer = ZavoLayer::CreateLayer(1);
            layer->SetName(name);
            group->AddLayer(layer, false);
        }
        doc->FullDepthSort();
        const GroupLayer* taker = entry.current ? group : doc->Root();
        if (entry.current)
            doc->SetSelLayer(group->LayerByName(entry.current), false, true);
        else
            doc->fSelLayer = nullptr;
        SendWithPath(MainCommand::kImportSVGFile, svg);
        std::string order;
        for (int i = 0; i < taker->CountLayers(); ++i)
            order += std::string(i ? " " : "") + taker->Layer(i)->Name();
        EXPECT_EQ(order, entry.order);
        auto* layer = dynamic_cast<MeshLayer*>(doc->SelLayer());
        ASSERT_NE(layer, nullptr);
        ASSERT_EQ(layer->Mesh()->CountPoints(), read.CountPoints());
        for (int i = 0; i < read.CountPoints(); ++i) {
            EXPECT_EQ(layer->Mesh()->Point(i)->fPos.x, read.Point(i)->fPos.x) << i;
            EXPECT_EQ(layer->Mesh()->Point(i)->fPos.y, read.Point(i)->fPos.y) << i;
        }
        doc->fDirty = false;
        Send(MainCommand::kFileClose);
    }
    ZavoGlobals::AutoScaleVectorImport = fitted;
}

// A drawing barely taller than a line keeps finite outlines, their share of
// the drawing's length as in the file; one of almost no size widens them by
// the most a float takes, never past it into infinity.
TEST_F(FileCommandsTest, AnSvgOfAFlatDrawingKeepsFiniteOutlines)
{
    ZavoDoc* doc = NewDocument();
    doc->fHeight = 1080;
    ZavoGlobals::AutoScaleVectorImport = true;
    const struct {
        const char* what;
        const char* path;
        float width;  // 0: as wide as it goes
    } kCases[] = {
        {"barely taller than a line",
         R"~(<path d="M0,0 L100,0.000000000000000000000000000000001" fill="none" stroke="black" stroke-width="1000000"/>)~",
         1e6f / 100.0f},
        {"of almost no size",
         R"~(<path d="M0,0 L0.00000000000000000000000000001,0" fill="none" stroke="black" stroke-width="1e30"/>)~", 0.0f},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        const std::string svg =
            WriteFile("flat.svg", std::string("<svg xmlns=\"http://www.w3.org/2000/svg\">") + c.path + "</svg>");
        SendWithPath(MainCommand::kImportSVGFile, svg);
        auto* layer = dynamic_cast<MeshLayer*>(doc->SelLayer());
        ASSERT_NE(layer, nullptr);
        ASSERT_GT(layer->Mesh()->CountShapes(), 0);
        for (int i = 0; i < layer->Mesh()->CountShapes(); ++i) {
            const M_Shape* shape = layer->Mesh()->Shape(i);
            EXPECT_TRUE(shape->fHasOutline);
            EXPECT_TRUE(std::isfinite(shape->fMyStyle.fLineWidth)) << shape->fMyStyle.fLineWidth;
            if (c.width > 0.0f) {
                EXPECT_FLOAT_EQ(shape->fMyStyle.fLineWidth, c.width);
            } else {
                EXPECT_GE(shape->fMyStyle.fLineWidth, 1e6f) << "widened, as far as it goes";
            }
        }
    }
}

// Scaled to fit, a drawing keeps each outline the share of its size the file
// gives it: a width is a share of the frame height (2 units), the drawing's
// larger side is 2 units long.
TEST_F(FileCommandsTest, AnAutoScaledSvgKeepsItsOutlinesInProportion)
{
    ZavoDoc* doc = NewDocument();
    doc->fHeight = 1080;
    ZavoGlobals::AutoScaleVectorImport = true;
    const struct {
        const char* what;
        int width, height, stroke;
    } kCases[] = {{"wider than tall", 400, 100, 8}, {"taller than wide", 50, 300, 6}, {"square", 120, 120, 3}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        char path[160];
        std::snprintf(path, sizeof path, "<path d=\"M0,0 H%d V%d H0 Z\" fill=\"red\" stroke=\"black\" stroke-width=\"%d\"/>",
                      c.width, c.height, c.stroke);
        const std::string svg =
            WriteFile("drawing.svg", std::string("<svg xmlns=\"http://www.w3.org/2000/svg\">") + path + "</svg>");
        SendWithPath(MainCommand::kImportSVGFile, svg);
        auto* layer = dynamic_cast<MeshLayer*>(doc->SelLayer());
        ASSERT_NE(layer, nullptr);
        ASSERT_EQ(layer->Mesh()->CountShapes(), 1);
        const float share = static_cast<float>(c.stroke) / static_cast<float>(std::max(c.width, c.height));
        EXPECT_NEAR(layer->Mesh()->Shape(0)->fMyStyle.fLineWidth, share, share * 1e-5f);
    }
}

// An SVG whose attributes are quoted with single quotes comes in as a layer
// of its drawing.
TEST_F(FileCommandsTest, AnSvgWithSingleQuotedAttributesImportsItsDrawing)
{
    ZavoDoc* doc = NewDocument();
    const std::string svg = WriteFile("quoted.svg", "<svg xmlns='http://www.w3.org/2000/svg'>"
                                                    "<path d='M0 0 L100 0 L100 50 Z' fill='#ff0000'/></svg>");
    SendWithPath(MainCommand::kImportSVGFile, svg);
    auto* layer = dynamic_cast<MeshLayer*>(doc->SelLayer());
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(std::string(layer->Name()), "quoted.svg");
    ASSERT_EQ(layer->Mesh()->CountShapes(), 1);
    EXPECT_EQ(layer->Mesh()->CountPoints(), 3);
    const PF_ColorVector fill = layer->Mesh()->Shape(0)->fMyStyle.fFillCol.GetValue(0);
    EXPECT_FLOAT_EQ(fill.r, 1.0f);
    EXPECT_FLOAT_EQ(fill.g, 0.0f);
}

// An SVG drawn under a flip, as files converted from page descriptions are,
// comes in with its curves bulging the way the file draws them, and a
// translucent shape that names its fill opacity stays translucent.
TEST_F(FileCommandsTest, AnSvgUnderAFlipKeepsItsCurvesAndItsOpacity)
{
    ZavoDoc* doc = NewDocument();
    const std::string svg = WriteFile("flipped.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\">"
                                                     "<path d=\"M0 0 C0 50 100 50 100 0\" transform=\"scale(1 -1)\" "
                                                     "style=\"opacity:0.5;fill:#ff0000;fill-opacity:1\"/></svg>");
    SendWithPath(MainCommand::kImportSVGFile, svg);
    auto* layer = dynamic_cast<MeshLayer*>(doc->SelLayer());
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->Mesh()->CountCurves(), 1);
    ASSERT_EQ(layer->Mesh()->CountShapes(), 1);
    // Flipped, the curve rises from its ends (y is up in the mesh).
    PF_Vector2 controls[4];
    layer->Mesh()->Curve(0)->GetControlPoints(0, controls, true, true);
    EXPECT_GT(controls[1].y, controls[0].y);
    EXPECT_GT(controls[2].y, controls[3].y);
    EXPECT_NEAR(layer->Mesh()->Shape(0)->fMyStyle.fFillCol.GetValue(0).a, 128 / 255.0f, 1e-6f);
}

// A vector file that cannot be read is reported, not passed over in silence,
// and the import's progress has gone before the alert shows; a file past the
// importer's limit is sparse, so it takes no room on the disk.
TEST_F(FileCommandsTest, AnSvgThatCannotBeReadIsReported)
{
    ZavoDoc* doc = NewDocument();
    const std::string oversized = At("huge.svg");
    std::ofstream(oversized) << "<svg/>";
    fs::resize_file(oversized, static_cast<uintmax_t>(TextObj::kMaxSVGBytes) + 1);
    ASSERT_EQ(mkfifo(At("pipe.eps").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(At("pipe.svg").c_str(), 0600), 0);
    fs::create_directory(At("folder.ai"));
    fs::create_directory(At("folder.svg"));
    const std::pair<int, std::string> kCases[] = {{MainCommand::kImportSVGFile, At("missing.svg")},
                                                  {MainCommand::kImportSVGFile, oversized},
                                                  {MainCommand::kImportSVGFile, At("pipe.svg")},
                                                  {MainCommand::kImportSVGFile, At("folder.svg")},
                                                  {MainCommand::kImportIllustratorFile, At("missing.ai")},
                                                  {MainCommand::kImportIllustratorFile, At("pipe.eps")},
                                                  {MainCommand::kImportIllustratorFile, At("folder.ai")}};
    for (const auto& [command, path] : kCases) {
        SCOPED_TRACE(path);
        const int before = doc->Root()->CountLayers();
        bool progressShown = true;
        Answer(PF_ModalAnswer::Callback("alert", [&](PF_ModalRun& run) {
            progressShown = GenericProgress::Current() != nullptr;
            run.fPressButton(0);
        }));
        SendWithPath(command, path);
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u) << "the alert came up";
        EXPECT_FALSE(progressShown);
        EXPECT_EQ(doc->Root()->CountLayers(), before);
    }
}

// Another document brought forward while the alert of a vector file that
// cannot be read is up: the files after it were for the first document, so
// none of them is imported into the other.
TEST_F(FileCommandsTest, AVectorImportStopsWhenAnotherDocumentComesForwardDuringItsAlert)
{
    const std::string drawing = WriteFile("drawing.svg", R"~(<svg><rect width="10" height="10"/></svg>)~");
    for (const int command : {MainCommand::kImportSVGFile, MainCommand::kImportIllustratorFile}) {
        SCOPED_TRACE(command);
        ZavoDoc* other = NewDocument();
        ZavoDoc* first = NewDocument();
        Answer(PF_ModalAnswer::Callback("alert", [&](PF_ModalRun& run) {
            fWindow->OnFileActivate(0, false);
            run.fPressButton(0);
        }));
        PF_Message message(command);
        PathList(message, {At("missing.svg"), drawing});
        const int before[2] = {other->Root()->CountLayers(), first->Root()->CountLayers()};
        fWindow->HandleMessage(&message);
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
        EXPECT_EQ(other->Root()->CountLayers(), before[0]);
        EXPECT_EQ(first->Root()->CountLayers(), before[1]);
        while (fWindow->DocumentCount() > 0)
            Send(MainCommand::kFileClose);
    }
}

TEST_F(FileCommandsTest, ThreeObjFilesAddThreeLayersInOneUndoStep)
{
    ZavoDoc* doc = NewDocument();
    const std::string triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    PF_Message message(MainCommand::kImport3DModel);
    PathList(message, {WriteFile("a.obj", triangle), WriteFile("b.obj", triangle), WriteFile("broken.obj", "junk"),
                       WriteFile("c.obj", triangle)});
    const int before = doc->Root()->CountLayers();
    fWindow->HandleMessage(&message);
    ASSERT_EQ(doc->Root()->CountLayers(), before + 3);
    EXPECT_STREQ(doc->SelLayer()->Name(), "c.obj");
    for (const char* name : {"a.obj", "b.obj", "c.obj"})
        EXPECT_NE(dynamic_cast<Mesh3DLayer*>(doc->Root()->LayerByName(name)), nullptr) << name;
    doc->Undo();
    EXPECT_EQ(doc->Root()->CountLayers(), before);
}

// A model goes directly after the current layer, inside that layer's group
// when it has one: a current group at the top takes it beside, not inside.
TEST_F(FileCommandsTest, AModelGoesDirectlyAfterTheCurrentLayerInTheCurrentLayersGroup)
{
    const std::string triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    const std::string model = WriteFile("model.obj", triangle);
    const struct {
        const char* current;  // the layer current before the import
        const char* order;    // the names of the group that takes the model, in order
    } kCases[] = {
        {"below", "below model.obj above group"},
        {"group", "below above group model.obj"},
        {"inner", "first inner model.obj last"},
    };
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.current);
        ZavoDoc* doc = NewDocument();
        doc->Root()->Layer(0)->SetName("below");
        for (const char* name : {"above", "group"}) {
            ZavoLayer* layer = ZavoLayer::CreateLayer(std::string(name) == "group" ? LT_GROUP : 1);
            layer->SetName(name);
            doc->AddLayer(layer);
        }
        auto* group = static_cast<GroupLayer*>(doc->Root()->LayerByName("group"));
        ASSERT_NE(group, nullptr);
        for (const char* name : {"first", "inner", "last"}) {
            ZavoLayer* layer = ZavoLayer::CreateLayer(1);
            layer->SetName(name);
            group->AddLayer(layer, false);
        }
        doc->FullDepthSort();
        const bool inGroup = std::string(entry.current) == "inner";
        const GroupLayer* taker = inGroup ? group : doc->Root();
        doc->SetSelLayer(taker->LayerByName(entry.current), false, true);
        SendWithPath(MainCommand::kImport3DModel, model);
        std::string order;
        for (int i = 0; i < taker->CountLayers(); ++i)
            order += std::string(i ? " " : "") + taker->Layer(i)->Name();
        EXPECT_EQ(order, entry.order);
        EXPECT_STREQ(doc->SelLayer()->Name(), "model.obj");
        doc->fDirty = false;
        Send(MainCommand::kFileClose);
    }
}

namespace {

// Gives `doc` a group of layers that leaves room for one layer more.
void FillToOneLayerShortOfTheBound(ZavoDoc* doc)
{
    auto* group = static_cast<GroupLayer*>(ZavoLayer::CreateLayer(LT_GROUP));
    doc->AddLayer(group);
    const size_t layers = ZavoDoc::MeasureLayerTree(*doc->Root()).count - 1;
    for (size_t i = layers; i < ZavoDocLimits::kMaxLayers - 1; ++i)
        group->AddLayer(ZavoLayer::CreateLayer(1), false);
    doc->FullDepthSort();
}

}  // namespace

// A document holds at most so many layers, beyond which it would not save: a
// model that would be one more adds no layer, with the alert sound, and the
// import ends there.
TEST_F(FileCommandsTest, AModelPastTheDocumentsLayerBoundAddsNoLayer)
{
    static int beeps = 0;
    beeps = 0;
    const PF_BeepHook previous = PF_SetBeepHook([] { ++beeps; });
    ZavoDoc* doc = NewDocument();
    FillToOneLayerShortOfTheBound(doc);
    const std::string triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    PF_Message message(MainCommand::kImport3DModel);
    PathList(message, {WriteFile("last.obj", triangle), WriteFile("past.obj", triangle)});
    fWindow->HandleMessage(&message);
    EXPECT_NE(doc->Root()->LayerByName("last.obj"), nullptr);
    EXPECT_EQ(doc->Root()->LayerByName("past.obj"), nullptr);
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(doc->ReasonAFileWouldNotReopen(false).IsEmpty());
    PF_SetBeepHook(previous);
}

// So does a vector drawing: an Illustrator, EPS or SVG file that would be one
// layer more adds none, with the alert sound.
TEST_F(FileCommandsTest, AVectorDrawingPastTheDocumentsLayerBoundAddsNoLayer)
{
    static int beeps = 0;
    beeps = 0;
    const PF_BeepHook previous = PF_SetBeepHook([] { ++beeps; });
    ZavoDoc* doc = NewDocument();
    FillToOneLayerShortOfTheBound(doc);
    const std::string outline = "0 0 m\n100 0 l\n100 50 l\nf\n";
    const std::string svg = R"~(<svg xmlns="http://www.w3.org/2000/svg"><path d="M0,0 L9,0 L9,9 Z"/></svg>)~";
    PF_Message outlines(MainCommand::kImportIllustratorFile);
    PathList(outlines, {WriteFile("last.ai", outline), WriteFile("past.eps", outline)});
    fWindow->HandleMessage(&outlines);
    SendWithPath(MainCommand::kImportSVGFile, WriteFile("past.svg", svg));
    EXPECT_NE(doc->Root()->LayerByName("last.ai"), nullptr);
    EXPECT_EQ(doc->Root()->LayerByName("past.eps"), nullptr);
    EXPECT_EQ(doc->Root()->LayerByName("past.svg"), nullptr);
    EXPECT_EQ(beeps, 2);
    EXPECT_TRUE(doc->ReasonAFileWouldNotReopen(false).IsEmpty());
    PF_SetBeepHook(previous);
}

// A model is read on a worker behind a progress dialog that names it; a file
// handed over meanwhile opens once the import is done. The dialog's Cancel
// adds no layer and ends the import there.
TEST_F(FileCommandsTest, AModelIsReadBehindAProgressWhoseCancelAddsNoLayer)
{
    ZavoDoc* doc = NewDocument();
    const std::string triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    const int before = doc->Root()->CountLayers();
    PF_Message one(MainCommand::kImport3DModel);
    PathList(one, {WriteFile("a.obj", triangle)});
    const std::string profile = WriteFile("Night.zavoexport", "{}");
    std::string handedOver;
    QTimer handOver;  // gone with the test, so it never fires after it
    handOver.setSingleShot(true);
    QObject::connect(&handOver, &QTimer::timeout, [&] {
        fWindow->OnFileOpen(profile.c_str(), false);
        handedOver = Joined(gLog);
    });
    handOver.start(0);
    gLog.clear();
    EXPECT_EQ(ProgressMessageDuring([&] { fWindow->HandleMessage(&one); }), "Reading: a.obj");
    ASSERT_EQ(doc->Root()->CountLayers(), before + 1);
    EXPECT_EQ(handedOver.find("launch"), std::string::npos) << "opened while the model was read";
    ASSERT_FALSE(gLog.empty());
    EXPECT_EQ(gLog.back(), "launch -exporter Night.zavoexport");

    bool cancellable = false;
    QTimer cancelOnceShown;  // gone with the test, so it never fires after it
    cancelOnceShown.setSingleShot(true);
    QObject::connect(&cancelOnceShown, &QTimer::timeout, [&cancellable] {
        if (PF_ProgressDialog* progress = ShownProgressDialog()) {
            cancellable = progress->fCancellable;
            PF_Message cancel(PF_ProgressDialog::kCancelRequested);
            progress->HandleMessage(&cancel);
        }
    });
    cancelOnceShown.start(0);
    PF_Message two(MainCommand::kImport3DModel);
    PathList(two, {WriteFile("b.obj", triangle), WriteFile("c.obj", triangle)});
    fWindow->HandleMessage(&two);
    EXPECT_TRUE(cancellable);
    EXPECT_EQ(doc->Root()->CountLayers(), before + 1);
    EXPECT_EQ(doc->Root()->LayerByName("b.obj"), nullptr);
}

// A model that cannot be read (a folder of that name) is said as the other
// imports say it and adds no layer; the next file of the import still comes in.
TEST_F(FileCommandsTest, AModelThatCannotBeReadIsSaidAndTheNextComesIn)
{
    ZavoDoc* doc = NewDocument();
    fs::create_directories(At("folder.obj"));
    std::string shown;
    Answer(KeepAlertTexts(&shown));
    PF_Message import(MainCommand::kImport3DModel);
    PathList(import, {At("folder.obj"), WriteFile("model.off", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n")});
    fWindow->HandleMessage(&import);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u) << "no alert came up";
    EXPECT_NE(shown.find("Could not open file."), std::string::npos) << shown;
    EXPECT_EQ(doc->Root()->LayerByName("folder.obj"), nullptr);
    EXPECT_NE(doc->Root()->LayerByName("model.off"), nullptr);
}

// The import panel offers a model named in capitals, which no reader takes
// (the readers go by the extension as written): it is said, not passed over.
TEST_F(FileCommandsTest, AModelNamedInCapitalsIsSaidAsNotRead)
{
    ZavoDoc* doc = NewDocument();
    const std::string triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    std::string shown;
    Answer(KeepAlertTexts(&shown));
    PF_Message import(MainCommand::kImport3DModel);
    PathList(import, {WriteFile("CUBE.OBJ", triangle), WriteFile("cube.obj", triangle)});
    fWindow->HandleMessage(&import);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u) << "no alert came up";
    EXPECT_NE(shown.find("Could not open file."), std::string::npos) << shown;
    EXPECT_EQ(doc->Root()->LayerByName("CUBE.OBJ"), nullptr);
    EXPECT_NE(doc->Root()->LayerByName("cube.obj"), nullptr);
}

// A script that was once handed a face imports a model (its call holds the
// scripts' lock meanwhile): the worker reading the new layer's mesh, which no
// script has seen, does not wait for that lock, so the model comes in.
TEST_F(FileCommandsTest, AScriptImportsAModelAfterHoldingAFace)
{
    ZavoDoc* doc = NewDocument();
    ScriptManager scripts;
    ZavoScriptHost* previous = ZavoScriptHost::Installed();
    ZavoScriptHost::Install(&scripts);
    M_Mesh3D::sFaceMark.Set();  // as handing any face to scripts does
    WriteFile("model.mtl", "newmtl wood\nKd 1 0 0\nmap_Kd wood.png\n");
    {
        const ScriptLock call;
        SendWithPath(MainCommand::kImport3DModel,
                     WriteFile("model.obj", "mtllib model.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl wood\nf 1 2 3\n"));
    }
    ZavoScriptHost::Install(previous);
    auto* layer = dynamic_cast<Mesh3DLayer*>(doc->Root()->LayerByName("model.obj"));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->Mesh()->CountMaterials(), 2);
}

// The OBJ text may go out whole while its material library cannot be
// written (a folder stands in its place): the export says so.
TEST_F(FileCommandsTest, AnObjExportWhoseLibraryCannotBeWrittenAlerts)
{
    ZavoDoc* doc = NewDocument();
    PF_Message import(MainCommand::kImport3DModel);
    PathList(import, {WriteFile("model.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n")});
    fWindow->HandleMessage(&import);
    ASSERT_NE(dynamic_cast<Mesh3DLayer*>(doc->Root()->LayerByName("model.obj")), nullptr);
    fs::create_directories(At("scene.mtl"));
    std::string shown;
    Answer(KeepAlertTexts(&shown));
    SendWithPath(MainCommand::kFileExportOBJ, At("scene.obj"));
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u) << "no alert came up";
    EXPECT_NE(shown.find("Error exporting OBJ"), std::string::npos) << shown;
    EXPECT_NE(shown.find(At("scene.mtl")), std::string::npos) << shown;
    EXPECT_TRUE(fs::exists(At("scene.obj")));
}

// A model's texture map lies in a folder of its own: File > Export POV-Ray
// into another folder gives a scene that POV-Ray renders there.
TEST_F(FileCommandsTest, APovExportRendersWithATextureFromAnotherFolder)
{
    if (std::system("command -v povray >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "povray missing";
    ZavoDoc* doc = NewDocument();
    fs::create_directories(At("maps"));
    fs::create_directories(At("out"));
    PF_BaseImage map;
    ASSERT_EQ(map.Initialize(8, 8, 32), 0);
    std::fill(map.fPixels, map.fPixels + map.fRowBytes * 8, uint8_t{200});
    ASSERT_EQ(PF_ImageIo::SaveImage(At("maps/wood.png").c_str(), &map), 0);
    WriteFile("model.mtl", "newmtl wood\nKd 1 1 1\nmap_Kd maps/wood.png\n");
    PF_Message import(MainCommand::kImport3DModel);
    PathList(import, {WriteFile("model.obj", "mtllib model.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\n"
                                              "usemtl wood\nf 1/1 2/2 3/3\n")});
    fWindow->HandleMessage(&import);
    ASSERT_NE(dynamic_cast<Mesh3DLayer*>(doc->Root()->LayerByName("model.obj")), nullptr);
    SendWithPath(MainCommand::kFileExportPOV, At("out/scene.pov"));
    ASSERT_TRUE(fs::exists(At("out/scene.pov")));
    const std::string command = "cd '" + At("out") + "' && povray +Iscene.pov +Oout.png +W32 +H24 -D -V +FN >log.txt 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_TRUE(fs::exists(At("out/out.png")));
}

TEST_F(FileCommandsTest, APreviewWithAPathSavesThePictureThereAndCloses)
{
    ZavoDoc* doc = NewDocument();
    doc->fWidth = 64;
    doc->fHeight = 48;
    Answer(PF_ModalAnswer::Callback("dialog", [this](PF_ModalRun&) {
        ASSERT_EQ(fWindow->fPreviewWnds.size(), 1u);
        EXPECT_TRUE(fWindow->fPreviewRunning);
        auto* preview = dynamic_cast<RenderWnd*>(fWindow->fPreviewWnds.back());
        ASSERT_NE(preview, nullptr);
        for (int i = 0; i < 6000 && !preview->RenderDone(); ++i) {
            ProcessEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        Advance(0.5);
    }));
    PF_Message preview(MainCommand::kFilePreview);
    preview.Set("path", At("frame.png").c_str());
    fWindow->HandleMessage(&preview);
    ProcessEvents();
    EXPECT_FALSE(fWindow->fPreviewRunning);
    EXPECT_TRUE(fWindow->fPreviewWnds.empty());
    const QImage saved(QString::fromStdString(At("frame.png")));
    EXPECT_EQ(saved.width(), 64);
    EXPECT_EQ(saved.height(), 48);
    ASSERT_FALSE(gLog.empty());
    EXPECT_EQ(gLog.front(), "layer 1103");  // playback stops first
}

// A second preview opens a title bar's height right and below the first one,
// also where the first showing brings back a stored location.
TEST_F(FileCommandsTest, ASecondPreviewOpensCascadedFromTheFirst)
{
    ZavoDoc* doc = NewDocument();
    doc->fWidth = 64;
    doc->fHeight = 48;
    fApp->fPrefs.Set("RenderWnd_location", "100 100");
    std::vector<PF_Point> places;
    for (int run = 0; run < 2; ++run) {
        Answer(PF_ModalAnswer::Callback("dialog", [this, &places](PF_ModalRun&) {
            auto* preview = dynamic_cast<RenderWnd*>(fWindow->fPreviewWnds.back());
            ASSERT_NE(preview, nullptr);
            places.push_back(preview->GetLocation());
            for (int i = 0; i < 6000 && !preview->RenderDone(); ++i) {
                ProcessEvents();
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            Advance(0.5);
        }));
        PF_Message preview(MainCommand::kFilePreview);
        fWindow->HandleMessage(&preview);
        ProcessEvents();
    }
    ASSERT_EQ(fWindow->fPreviewWnds.size(), 2u);
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(std::pair(places[0].x, places[0].y), std::pair(100, 100));
    EXPECT_EQ(std::pair(places[1].x, places[1].y), std::pair(128, 128));
    while (!fWindow->fPreviewWnds.empty()) {  // they go before the window, as its closing has them
        ZavoPanel* open = fWindow->fPreviewWnds.back();
        fWindow->fPreviewWnds.pop_back();
        open->Close();
    }
}

// The preview's remembered shape, zoom and pan go with any document that
// closes, not only with the document they were stored for.
TEST_F(FileCommandsTest, ClosingAnyDocumentForgetsTheLastPreviewsShape)
{
    ZavoDoc* kept = NewDocument();
    NewDocument();
    fWindow->fRenderWndState.valid = true;
    fWindow->fRenderWndState.doc = kept;
    fWindow->fRenderWndState.docWidth = kept->Width();
    fWindow->fRenderWndState.docHeight = kept->Height();
    fWindow->fRenderWndState.zoom = 2.0f;
    Send(MainCommand::kFileClose);
    ASSERT_EQ(fWindow->CurrentDocument(), kept);
    EXPECT_FALSE(fWindow->fRenderWndState.valid);
}

// The animation's end stands in for an end frame of 0; each export of a saved
// document leaves one record for its file, the latest.
TEST_F(FileCommandsTest, ExportAnimationRemembersTheLastSettingsOncePerDocument)
{
    ZavoDoc* doc = NewDocument();
    doc->fWidth = 32;
    doc->fHeight = 24;
    doc->SetEndFrame(0);
    doc->SelLayer()->fTranslation.SetValue(12, PF_Vector3(0.1f, 0, 0));
    doc->SetPath(WriteFile("Walk.zavo", "saved").c_str());  // the database keeps files that exist
    fs::create_directories(PF_Path(fApp->ExporterSettingsPath()).Parent().Buffer());
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        doc->fExportSettings.fLoaded = false;
        Answer(PF_ModalAnswer::EndCode("dialog", PF_Dialog::kOK));
        // Confirmed as it stands, the dialog names no movie file: the export says so.
        Answer(PF_ModalAnswer::Button("alert", 0));
        AnimWnd* window = ExportAnimation::Run(fWindow, doc);
        ASSERT_NE(window, nullptr);
        for (int i = 0; i < 6000 && !window->RenderDone(); ++i) {
            ProcessEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        window->CloseWhenIdle();
        ProcessEvents();
    }
    EXPECT_TRUE(doc->fExportSettings.fLoaded);
    EXPECT_EQ(doc->fExportSettings.fRenderOptions.endFrame, 12);
    ZavoExportSettingsDatabase database(fApp->ExporterSettingsPath().Buffer());
    database.Load();
    int records = 0;
    for (const auto& [path, settings] : database.fExportSettings) {
        if (path == PF_String(At("Walk.zavo").c_str())) {
            ++records;
            EXPECT_EQ(settings->fRenderOptions.endFrame, 12);
        }
    }
    EXPECT_EQ(records, 1);
}

// The dialog offers the range the document was last exported with: its own
// from this session, else the database's record of its file, else the
// document's range (the animation's end standing in for an end frame of 0).
TEST_F(FileCommandsTest, ExportAnimationOffersTheLastRangeOfTheDocument)
{
    ZavoDoc* doc = NewDocument();
    doc->SetStartFrame(2);
    doc->SetEndFrame(30);
    doc->SetPath(WriteFile("Run.zavo", "saved").c_str());
    fs::create_directories(PF_Path(fApp->ExporterSettingsPath()).Parent().Buffer());
    {
        ZavoExportSettingsDatabase database(fApp->ExporterSettingsPath().Buffer());
        auto record = std::make_unique<ZavoExportSettings>();
        record->fRenderOptions.startFrame = 4;
        record->fRenderOptions.endFrame = 9;
        record->fLoaded = true;
        database.SetSettings(doc->Path().Buffer(), std::move(record));
        ASSERT_TRUE(database.Save());
    }
    enum Source { kOwn, kDatabase, kDocument };
    const struct {
        Source source;
        const char* start;
        const char* end;
    } kCases[] = {{kOwn, "7", "11"}, {kDatabase, "4", "9"}, {kDocument, "2", "30"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.start);
        doc->fExportSettings.fLoaded = c.source == kOwn;
        doc->fExportSettings.fRenderOptions.startFrame = 7;
        doc->fExportSettings.fRenderOptions.endFrame = 11;
        if (c.source == kDocument)
            doc->SetPath("");
        bool shown = false;
        Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
            PF_Wnd* dialogWindow = static_cast<PFi_ContentView*>(run.fPanel)->Window();
            auto* dialog = dynamic_cast<ExportSettingsDlog*>(dialogWindow->LayerAt(0));
            ASSERT_NE(dialog, nullptr);
            shown = true;
            EXPECT_STREQ(dialog->StartField()->Value(), c.start);
            EXPECT_STREQ(dialog->EndField()->Value(), c.end);
            run.fCancel();
        }));
        EXPECT_EQ(ExportAnimation::Run(fWindow, doc), nullptr);
        EXPECT_TRUE(shown);
    }
}

// Unless the preferences keep exports in this process, the confirmed export
// goes to the renderer process, beside an output that may not be replaced,
// while the document remembers the name chosen in the dialog.
TEST_F(FileCommandsTest, ExportAnimationRendersInASecondProcessBesideAnExistingOutput)
{
    ZavoGlobals::LaunchExporterInSameProcessAsApp = false;
    ZavoDoc* doc = NewDocument();
    doc->SetPath(WriteFile("Walk.zavo", "saved").c_str());
    doc->SetName("Walk.zavo");
    WriteFile("Walk.mp4", "earlier export");
    fs::create_directories(PF_Path(fApp->ExporterSettingsPath()).Parent().Buffer());
    // OK as the dialog stands: the movie beside the document, named after it.
    Answer(PF_ModalAnswer::Callback("dialog", [](PF_ModalRun& run) {
        PF_Wnd* dialogWindow = static_cast<PFi_ContentView*>(run.fPanel)->Window();
        PF_Message ok(PF_Dialog::kOK);
        dialogWindow->LayerAt(0)->HandleMessage(&ok);
    }));
    Send(MainCommand::kFileExportAnimation);
    ASSERT_TRUE(doc->fExportSettings.fLoaded);
    const ZavoRenderOptions& remembered = doc->fExportSettings.fRenderOptions;
    ASSERT_FALSE(remembered.overwriteExistingFiles);
    EXPECT_STREQ(remembered.savePath.Buffer(), At("Walk.mp4").c_str());
    const std::string renamed = ZavoExport::RenameExportPath(remembered).Buffer();
    EXPECT_NE(renamed, At("Walk.mp4"));
    EXPECT_EQ(gLog.back(), "render " + renamed);
    EXPECT_TRUE(fWindow->fPreviewWnds.empty());
}

// Kept in this process, the export's progress window stands on the document
// window's list, which asks it before the program quits, until it closes.
TEST_F(FileCommandsTest, AnExportInThisProcessIsListedUntilItsWindowCloses)
{
    ZavoGlobals::LaunchExporterInSameProcessAsApp = true;
    ZavoDoc* doc = NewDocument();
    doc->fWidth = 32;
    doc->fHeight = 24;
    doc->SetPath(WriteFile("Walk.zavo", "saved").c_str());
    fs::create_directories(PF_Path(fApp->ExporterSettingsPath()).Parent().Buffer());
    Answer(PF_ModalAnswer::EndCode("dialog", PF_Dialog::kOK));
    // Confirmed as it stands, the dialog names no movie file: the export says so.
    Answer(PF_ModalAnswer::Button("alert", 0));
    Send(MainCommand::kFileExportAnimation);
    ASSERT_EQ(fWindow->fExportWnds.size(), 1u);
    AnimWnd* window = static_cast<InProcessAnimation*>(fWindow->fExportWnds[0])->Window();
    for (int i = 0; i < 6000 && !window->RenderDone(); ++i) {
        ProcessEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    window->CloseWhenIdle();
    ProcessEvents();
    EXPECT_TRUE(fWindow->fExportWnds.empty());
    for (const std::string& line : gLog)
        EXPECT_NE(line.rfind("render ", 0), 0u) << line;
}

// The progress window leaves room round the frame, keeps inside the screen
// and stands in its middle.
TEST(ExportAnimationWindow, TheFrameFitsInsideTheScreen)
{
    const struct {
        int width, height;
        PF_Rect expected;
    } cases[] = {
        {1920, 1080, PF_Rect(48, 48, 1392, 852)},  // 1344 by 804, limited by the screen
        {320, 240, PF_Rect(544, 314, 896, 586)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        const PF_Rect rect = ExportAnimation::WindowRect(c.width, c.height, PF_Rect(0, 0, 1440, 900));
        EXPECT_EQ(rect.left, c.expected.left);
        EXPECT_EQ(rect.top, c.expected.top);
        EXPECT_EQ(rect.right, c.expected.right);
        EXPECT_EQ(rect.bottom, c.expected.bottom);
    }
}

// Inclusive corners: a usable area 1920 wide is 1920 pixels, so the window
// stands 960 - 200 from the left, whatever the area's own corner.
TEST(ExporterWindow, TheWindowStandsInTheMiddleOfTheUsableArea)
{
    const struct {
        PF_Rect area, expected;
    } cases[] = {
        {PF_Rect(0, 0, 1919, 1079), PF_Rect(760, 390, 1159, 689)},
        {PF_Rect(0, 25, 1439, 899), PF_Rect(520, 287, 919, 586)},
        {PF_Rect(1920, 0, 2719, 599), PF_Rect(200, 150, 599, 449)},
    };
    for (const auto& c : cases) {
        const PF_Rect frame = FileCommandServices::ExporterWindowFrame(c.area);
        EXPECT_EQ(frame.left, c.expected.left);
        EXPECT_EQ(frame.top, c.expected.top);
        EXPECT_EQ(frame.right, c.expected.right);
        EXPECT_EQ(frame.bottom, c.expected.bottom);
    }
}

TEST_F(FileCommandsTest, MediaImportsHandEachFileToTheLayersPanel)
{
    ZavoDoc* doc = NewDocument();
    // No canvas view: the undo step is taken and nothing else happens.
    ZavoView* view = fWindow->fMainLayer->fCurView;
    fWindow->fMainLayer->fCurView = nullptr;
    ASSERT_FALSE(doc->IsUndoable());
    SendWithPath(MainCommand::kImportTracingImage, At("trace.png"));
    EXPECT_TRUE(doc->IsUndoable());
    fWindow->fMainLayer->fCurView = view;
    gLog.clear();

    PF_Message audio(MainCommand::kImportAudioFile);
    PathList(audio, {At("a.wav"), At("b.mp3")});
    fWindow->HandleMessage(&audio);
    PF_Message movies(MainCommand::kImportMovie);
    // The movie panel offers animated GIFs too.
    PathList(movies, {At("clip.mp4"), At("notes.txt"), At("wave.gif")});
    fWindow->HandleMessage(&movies);
    Send(MainCommand::kImportImageSequence);
    EXPECT_EQ(Joined(gLog), "audio a.wav, audio b.mp3, image clip.mp4, image wave.gif, sequence");
}

TEST_F(FileCommandsTest, ActionDocumentsOpenBothPanelsFirst)
{
    fWindow->fLayerWnd = nullptr;
    fWindow->fParts.layers = [](ZavoWnd*, ZavoDoc*) -> ZavoLayersPanel* {
        gLog.push_back("layers panel");
        return nullptr;
    };
    fWindow->fParts.actions = [](ZavoWnd*, ZavoDoc*) -> ZavoPanel* {
        gLog.push_back("actions panel");
        return nullptr;
    };
    SendWithPath(MainCommand::kImportActions, At("walk.zavoaction"));
    EXPECT_EQ(Joined(gLog), "send 3160 walk.zavoaction, layers panel, actions panel, actions " + At("walk.zavoaction"));
}

TEST_F(FileCommandsTest, TheExporterOfThisProcessOpensOnceAndTakesTheSavedCurrentDocument)
{
    ZavoGlobals::LaunchExporterInSameProcessAsApp = true;
    fWindow->fFileServices = nullptr;  // the program's own exporter window
    ZavoDoc* doc = NewDocument();
    Send(MainCommand::kFileZavoExporter);  // never saved: the window opens empty
    ASSERT_NE(fWindow->fExporterWnd, nullptr);
    auto* exporter = static_cast<InProcessExporter*>(fWindow->fExporterWnd)->Window();
    EXPECT_EQ(exporter->Layer()->Table()->CountItems(), 0);

    ASSERT_EQ(doc->Save(At("Walk.zavo").c_str(), 1, "test", false, nullptr, 0, false, false), 0);
    doc->SetPath(At("Walk.zavo").c_str());
    doc->fDirty = false;
    Send(MainCommand::kFileZavoExporter);
    Send(MainCommand::kFileZavoExporter);
    EXPECT_EQ(static_cast<InProcessExporter*>(fWindow->fExporterWnd)->Window(), exporter);
    EXPECT_EQ(exporter->Layer()->Table()->CountItems(), 2);
    // The progress of the exporter's reading may hand the activation back to
    // the window, which refreshes its layers panel.
    std::erase(gLog, std::string("layers refresh 1014"));
    EXPECT_EQ(Joined(gLog), "layer 1103, layer 1103, layer 1103");

    ZavoPanel* panel = fWindow->fExporterWnd;
    ZavoWnd::ClosePanel(fWindow->fExporterWnd);
    ProcessEvents();
    EXPECT_EQ(fWindow->fExporterWnd, nullptr);
    (void)panel;
}

// The exporter open beside the document window keeps up with what Export
// Animation saves meanwhile: the new defaults reach it at once, and its own
// later change does not write them, or the document's record, away.
TEST_F(FileCommandsTest, TheOpenExporterKeepsWhatExportAnimationSavesMeanwhile)
{
    ZavoGlobals::LaunchExporterInSameProcessAsApp = true;
    fWindow->fFileServices = nullptr;  // the program's own exporter window
    fs::create_directories(PF_Path(fApp->ExporterSettingsPath()).Parent().Buffer());
    ZavoDoc* doc = NewDocument();
    Send(MainCommand::kFileZavoExporter);
    ASSERT_NE(fWindow->fExporterWnd, nullptr);
    ExporterWnd* exporter = static_cast<InProcessExporter*>(fWindow->fExporterWnd)->Window();
    ASSERT_FALSE(exporter->fRenderOptions.halfSize);

    doc->SetPath(WriteFile("Walk.zavo", "saved").c_str());
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
        PF_Wnd* dialogWindow = static_cast<PFi_ContentView*>(run.fPanel)->Window();
        auto* dialog = dynamic_cast<ExportSettingsDlog*>(dialogWindow->LayerAt(0));
        ASSERT_NE(dialog, nullptr);
        dialog->HalfSizeBox()->SetValue(true, false, true);
        PF_Message save(ExportSettingsDlog::kSaveAsDefaults);
        dialog->HandleMessage(&save);
        run.fCancel();
    }));
    EXPECT_EQ(ExportAnimation::Confirm(fWindow, doc), nullptr);
    EXPECT_TRUE(exporter->fRenderOptions.halfSize);
    Answer(PF_ModalAnswer::EndCode("dialog", PF_Dialog::kOK));
    ASSERT_NE(ExportAnimation::Confirm(fWindow, doc), nullptr);

    PF_Message clearRecent(ExporterWnd::kClearRecentProfiles);
    exporter->HandleMessage(&clearRecent);
    ZavoWnd::ClosePanel(fWindow->fExporterWnd);
    ProcessEvents();
    ASSERT_EQ(fWindow->fExporterWnd, nullptr);
    ZavoExportSettingsDatabase database(fApp->ExporterSettingsPath().Buffer());
    database.Load();
    EXPECT_TRUE(database.fDefaultOptions.halfSize);
    EXPECT_NE(database.SettingsFor(At("Walk.zavo").c_str()), nullptr);
}

TEST_F(FileCommandsTest, TheBatchExportWindowOfThisProcessOpensOnceAndTakesTheSavedCurrentDocument)
{
    ZavoGlobals::LaunchExporterInSameProcessAsApp = true;
    fWindow->fFileServices = nullptr;  // the program's own batch export window
    ZavoDoc* doc = NewDocument();
    Send(MainCommand::kFileBatchExport);  // never saved: the window opens empty
    ASSERT_NE(fWindow->fBatchExportWnd, nullptr);
    BatchExportWnd* batch = static_cast<InProcessBatchExport*>(fWindow->fBatchExportWnd)->Window();
    EXPECT_FALSE(batch->fStandalone);
    EXPECT_EQ(batch->ItemCount(), 0);

    ASSERT_EQ(doc->Save(At("Walk.zavo").c_str(), 1, "test", false, nullptr, 0, false, false), 0);
    doc->SetPath(At("Walk.zavo").c_str());
    doc->fDirty = false;
    Send(MainCommand::kFileBatchExport);
    Send(MainCommand::kFileBatchExport);
    EXPECT_EQ(static_cast<InProcessBatchExport*>(fWindow->fBatchExportWnd)->Window(), batch);
    EXPECT_EQ(batch->ItemCount(), 2);

    ZavoWnd::ClosePanel(fWindow->fBatchExportWnd);
    ProcessEvents();
    EXPECT_EQ(fWindow->fBatchExportWnd, nullptr);
}

TEST_F(FileCommandsTest, AnEpsChosenInItsPanelRunsTheIllustratorImport)
{
    ZavoDoc* doc = NewDocument();
    const std::string eps = At("drawing.eps");
    fs::copy_file(std::string(ZAVO_SOURCE_DIR) + "/tests/fixtures/import/drawing.ai", eps);
    Answer(PF_ModalAnswer::Path("open", eps.c_str()));
    Send(MainCommand::kImportEPSFile);
    ASSERT_NE(doc->SelLayer(), nullptr);
    EXPECT_STREQ(doc->SelLayer()->Name(), "drawing.eps");
    EXPECT_EQ(doc->SelLayer()->LayerType(), LT_VECTOR);
}

// An outline file past the point limit is said so over the part that was
// read: its layer is in the document and the import's progress has gone.
TEST_F(FileCommandsTest, AnOutlineFilePastItsLimitIsAlertedOverWhatWasRead)
{
    ZavoDoc* doc = NewDocument();
    std::string outlines = "0 0 m\n";
    for (int i = 1; i <= 10002; ++i)
        outlines += std::to_string(i) + " 0 l\n";
    outlines += "f\n0 0 m\n";
    const std::string path = WriteFile("large.ai", outlines);
    bool progressShown = true;
    std::string current;
    Answer(PF_ModalAnswer::Callback("alert", [&](PF_ModalRun& run) {
        progressShown = GenericProgress::Current() != nullptr;
        current = doc->SelLayer() ? doc->SelLayer()->Name() : "";
        if (run.fPressButton)
            run.fPressButton(0);
        else
            run.fEnd(0);
    }));
    SendWithPath(MainCommand::kImportIllustratorFile, path);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    EXPECT_FALSE(progressShown);
    EXPECT_EQ(current, "large.ai");
}

// An EPS file that gives its bounding box at its end ("(atend)") draws its
// lines as wide as a file without a box: the box is not read as 0 0 0 0.
TEST_F(FileCommandsTest, AnOutlineFileWithItsBoxAtTheEndKeepsItsLineWidths)
{
    ZavoDoc* doc = NewDocument();
    const std::string outlines = "4 w\n0 0 m\n200 0 l\n200 200 l\nS\n";
    float widths[2] = {0.0f, 0.0f};
    const char* const boxes[2] = {"", "%%BoundingBox: (atend)\n"};
    for (int i = 0; i < 2; ++i) {
        SendWithPath(MainCommand::kImportIllustratorFile,
                     WriteFile("box" + std::to_string(i) + ".eps", std::string("%!PS-Adobe-3.0 EPSF-3.0\n") +
                                                                       boxes[i] + outlines));
        ASSERT_NE(doc->SelLayer(), nullptr);
        ASSERT_EQ(doc->SelLayer()->LayerType(), LT_VECTOR);
        M_Mesh* mesh = static_cast<MeshLayer*>(doc->SelLayer())->Mesh();
        ASSERT_EQ(mesh->CountShapes(), 1);
        widths[i] = mesh->Shape(0)->fMyStyle.fLineWidth;
    }
    EXPECT_GT(widths[0], 0.0f);
    EXPECT_FLOAT_EQ(widths[1], widths[0]);
}

TEST_F(FileCommandsTest, AFigureSceneReportsThatNoFigureProgramIsThere)
{
    ZavoDoc* doc = NewDocument();
    const int before = doc->Root()->CountLayers();
    Answer(PF_ModalAnswer::Button("alert", 0));
    SendWithPath(MainCommand::kImportKarvexScene, WriteFile("figure.kxz", "scene"));
    EXPECT_EQ(doc->Root()->CountLayers(), before);
}

// With an end frame of 0 the soundtrack runs to the animation's end, its last
// key at frame 72: three seconds and a frame at 24 frames a second, as ffprobe
// measures the file.
TEST_F(FileCommandsTest, TheSoundtrackOfADocumentWithoutAnEndFrameRunsToTheAnimationsEnd)
{
    if (!media_test::HaveProgram("/usr/bin/ffprobe"))
        GTEST_SKIP() << "ffprobe is not installed";
    ZavoDoc* doc = NewDocument();
    doc->SetStartFrame(1);
    doc->SetEndFrame(0);
    doc->SelLayer()->fTranslation.SetValue(72, PF_Vector3(0.5f, 0, 0));
    soundtrack_test::AddSound(*doc, soundtrack_test::MakeSound(At("tone.wav"), 44100, 1, 5.0, {"sine", "440", "0.5"}));
    SendWithPath(MainCommand::kFileExportSoundtrack, At("mix.wav"));
    const double seconds = media_test::Number(soundtrack_test::Probe(At("mix.wav"), "duration"));
    EXPECT_NEAR(seconds, 73.0 / 24.0, 0.01);
}

// A soundtrack out to the last frame an int holds would take terabytes: it
// mixes on a worker behind the window's progress, whose Cancel ends it with
// nothing written and nothing said.
TEST_F(FileCommandsTest, ASoundtrackMixesBehindTheProgressAndItsCancelWritesNothing)
{
    ZavoDoc* doc = NewDocument();
    doc->SetStartFrame(1);
    doc->SetEndFrame(INT_MAX);
    soundtrack_test::AddSound(*doc, soundtrack_test::MakeSound(At("tone.wav"), 44100, 1, 1.0, {"sine", "440", "0.5"}));
    bool cancellable = false;
    std::function<void()> cancelOnceShown = [&] {
        PF_ProgressDialog* progress = ShownProgressDialog();
        if (!progress) {
            QTimer::singleShot(10, cancelOnceShown);
            return;
        }
        cancellable = progress->fCancellable;
        PF_Message cancel(PF_ProgressDialog::kCancelRequested);
        progress->HandleMessage(&cancel);
    };
    QTimer::singleShot(0, cancelOnceShown);
    SendWithPath(MainCommand::kFileExportSoundtrack, At("long.wav"));  // no answer queued: no alert may show
    EXPECT_TRUE(cancellable);
    EXPECT_FALSE(fs::exists(At("long.wav")));
    for (const auto& entry : fs::directory_iterator(At("")))
        EXPECT_EQ(entry.path().filename().string().find("long.wav"), std::string::npos) << entry.path();
}

// A soundtrack the disk cannot take is reported with the system's reason and
// leaves no file; a document without sound writes nothing and says nothing.
TEST_F(FileCommandsTest, ASoundtrackThatCannotBeWrittenIsReported)
{
    ZavoDoc* doc = NewDocument();
    SendWithPath(MainCommand::kFileExportSoundtrack, At("silent.wav"));  // no answer queued: no alert may show
    EXPECT_FALSE(fs::exists(At("silent.wav")));

    soundtrack_test::AddSound(*doc, soundtrack_test::MakeSound(At("tone.wav"), 44100, 1, 2.0, {"sine", "440", "0.5"}));
    std::string shown;
    Answer(KeepAlertTexts(&shown));
    {
        const FileSizeLimit limit(8192);
        SendWithPath(MainCommand::kFileExportSoundtrack, At("mix.wav"));
    }
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u) << "no alert came up";
    EXPECT_NE(shown.find("Error exporting soundtrack"), std::string::npos) << shown;
    EXPECT_NE(shown.find(std::strerror(EFBIG)), std::string::npos) << shown;
    EXPECT_FALSE(fs::exists(At("mix.wav")));
}

TEST_F(FileCommandsTest, UntilTheLayersPanelMakesThemSoundsAndPicturesBecomeLayersOfTheirOwn)
{
    fWindow->fFileServices = nullptr;  // the program's own
    ZavoDoc* doc = NewDocument();
    const std::string tone = soundtrack_test::MakeSound(At("tone.wav"), 44100, 1, 1.0, {"sine", "440", "0.5"});
    PF_Message audio(MainCommand::kImportAudioFile);
    PathList(audio, {tone, WriteFile("notes.wav", "not a sound")});
    fWindow->HandleMessage(&audio);
    ASSERT_NE(doc->Root()->LayerByName("tone.wav"), nullptr);
    EXPECT_EQ(doc->Root()->LayerByName("tone.wav")->LayerType(), LT_AUDIO);
    EXPECT_EQ(doc->Root()->LayerByName("notes.wav"), nullptr);

    const std::string picture = At("picture.png");
    PF_BaseImage image;
    ASSERT_EQ(image.Initialize(4, 4, 32), 0);
    ASSERT_EQ(PF_ImageIo::SaveImage(picture.c_str(), &image), 0);
    SendWithPath(MainCommand::kImportImage, picture);
    ASSERT_NE(doc->SelLayer(), nullptr);
    EXPECT_STREQ(doc->SelLayer()->Name(), "picture.png");
    EXPECT_EQ(doc->SelLayer()->LayerType(), LT_IMAGE);
}

TEST_F(FileCommandsTest, RepeatingAnExportStartsASecondProgramOnASavedCopy)
{
    fWindow->fFileServices = nullptr;  // the program's own launcher
    std::vector<std::string> launched;
    const auto previous = RendererLauncher::sLaunch;
    RendererLauncher::sLaunch = [&](const char*, PF_ArgumentList& arguments) {
        std::string line;
        for (int i = 0; i < arguments.Count(); ++i)
            line += std::string(arguments[i]) + " ";
        launched.push_back(line);
    };
    ZavoDoc* doc = NewDocument();
    ZavoRenderOptions& options = doc->fExportSettings.fRenderOptions;
    options.outputFormat = ZavoExportFormat::FromString("Image|PNG");
    options.savePath = PF_Path(At("out/frame.png").c_str());
    options.startFrame = 1;
    options.endFrame = 2;
    doc->fExportSettings.fLoaded = true;
    Send(MainCommand::kFileExportAnimationWithPreviousSettings);
    RendererLauncher::sLaunch = previous;
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_NE(launched[0].find(At("out/frame.png")), std::string::npos) << launched[0];
}

// An export writes files beside the document and leaves the document as saved:
// the animation in each kind, the settings dialog confirmed, the frame as SVG,
// the scene as OBJ and the repeat of the last export.
TEST_F(FileCommandsTest, ExportsOfEveryKindLeaveASavedDocumentUnchanged)
{
    ZavoDoc* doc = NewDocument();
    doc->fWidth = 32;
    doc->fHeight = 24;
    doc->SelLayer()->fTranslation.SetValue(3, PF_Vector3(0.1f, 0, 0));
    doc->SetPath(WriteFile("Walk.zavo", "saved").c_str());
    doc->fDirty = false;
    fs::create_directories(At("out"));
    // The notice of a finished export is counted instead of shown.
    int finished = 0;
    struct Announcer {
        ~Announcer() { AnimWnd::sAnnounceResult = saved; }
        std::function<void(const char*, bool)> saved;
    } kept{std::exchange(AnimWnd::sAnnounceResult, [&](const char*, bool) { ++finished; })};
    const struct {
        const char* format;
        const char* file;
    } kExports[] = {
        {"Preset|MP4 (MPEG4-AAC)", "walk.mp4"}, {"Image|PNG", "walk.png"}, {"Movie|Animated GIF", "walk.gif"},
        {"Movie|SVG", "walk.svg"},              {"Image|PSD", "walk.psd"},
    };
    for (const auto& e : kExports) {
        SCOPED_TRACE(e.format);
        auto options = std::make_unique<ZavoRenderOptions>();
        options->outputFormat = ZavoExportFormat::FromString(e.format);
        options->savePath = PF_Path(At(std::string("out/") + e.file).c_str());
        options->startFrame = 1;
        options->endFrame = 3;
        AnimWnd* window = new AnimWnd(PF_Rect(0, 0, 63, 63), doc, options.release(), fWindow, true, false);
        for (int i = 0; i < 6000 && (!window->RenderDone() || window->RenderRunning()); ++i) {
            ProcessEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        Advance(1.0);  // the finished window closes itself
        ProcessEvents();
        EXPECT_EQ(finished, &e - kExports + 1);
        bool written = false;
        for (const auto& entry : fs::directory_iterator(At("out")))
            written = written || entry.path().extension() == fs::path(e.file).extension();
        EXPECT_TRUE(written);
        EXPECT_FALSE(doc->fDirty);
    }
    // The dialog confirmed as it stands names no file: the export says so.
    fs::create_directories(PF_Path(fApp->ExporterSettingsPath()).Parent().Buffer());
    Answer(PF_ModalAnswer::EndCode("dialog", PF_Dialog::kOK));
    Answer(PF_ModalAnswer::Button("alert", 0));
    AnimWnd* confirmed = ExportAnimation::Run(fWindow, doc);
    ASSERT_NE(confirmed, nullptr);
    for (int i = 0; i < 6000 && !confirmed->RenderDone(); ++i) {
        ProcessEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    confirmed->CloseWhenIdle();
    ProcessEvents();
    EXPECT_FALSE(doc->fDirty);
    SendWithPath(MainCommand::kFileExportFrameToSVG, At("frame.svg"));
    SendWithPath(MainCommand::kFileExportOBJ, At("scene.obj"));
    EXPECT_TRUE(fs::exists(At("frame.svg")));
    EXPECT_FALSE(doc->fDirty);
    doc->fExportSettings.fRenderOptions.outputFormat = ZavoExportFormat::FromString("Image|PNG");
    doc->fExportSettings.fRenderOptions.savePath = PF_Path(At("again/walk.png").c_str());
    doc->fExportSettings.fLoaded = true;
    Send(MainCommand::kFileExportAnimationWithPreviousSettings);
    EXPECT_FALSE(doc->fDirty);
}
