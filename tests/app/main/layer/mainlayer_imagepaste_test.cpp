// Pictures pasted or dropped on the main window become PNG files named after
// the day, and image layers.
#include "mainlayercommandstest.h"

#include "pf_app.h"
#include "pf_contentview_qt.h"
#include "pf_modalanswers.h"
#include "pf_smartalertlayer.h"
#include "pf_textcontrol.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavoglobals.h"

#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include <unistd.h>

namespace {

std::string Today()
{
    std::string date = PF_App::DateTimeString(1, 0).Buffer();
    std::replace(date.begin(), date.end(), '/', '-');
    return date;
}

}  // namespace

class ImagePasteTest : public MainLayerCommandsTest {
protected:
    void SetUp() override
    {
        MainLayerCommandsTest::SetUp();
        // The layers panel the pasted picture's layer opens shows the shipped pictures.
        std::filesystem::create_directories(At("resources"));
        std::filesystem::create_directory_symlink(std::string(ZAVO_SOURCE_DIR) + "/resources/Images",
                                                  At("resources/Images"));
        // Each test process its own folder: CTest runs these tests side by side.
        fFolder = std::filesystem::path(::testing::TempDir()) / ("pastes-" + std::to_string(getpid()));
        std::filesystem::remove_all(fFolder);
        std::filesystem::create_directories(fFolder);
        ZavoGlobals::EditableFilesDir = fFolder.c_str();
        fApp->fPrefs.Set("ImagePasteSaveLocation", "LibraryPastedImages");
        fApp->fPrefs.Set("PasteImageWithDefaultName", true);
        QImage picture(8, 6, QImage::Format_ARGB32);
        picture.fill(QColor(10, 200, 30));
        QGuiApplication::clipboard()->setImage(picture);
    }
    void TearDown() override
    {
        QGuiApplication::clipboard()->clear();
        ZavoGlobals::EditableFilesDir = "";
        std::filesystem::remove_all(fFolder);
        MainLayerCommandsTest::TearDown();
    }
    std::filesystem::path PastedFolder() const { return fFolder / "Library" / "Pasted Images"; }
    std::filesystem::path fFolder;
};

TEST_F(ImagePasteTest, PastedPicturesAreNamedAfterTheDayAndNumbered)
{
    OpenCommandWindow();
    NewDocument();
    for (int i = 0; i < 3; ++i)
        Command(MainCommand::kEditPaste);
    const std::string base = "Image_" + Today();
    for (const std::string& name : {base + ".png", base + "_2.png", base + "_3.png"})
        EXPECT_TRUE(std::filesystem::is_regular_file(PastedFolder() / name)) << name;
    QImage written((PastedFolder() / (base + ".png")).c_str());
    EXPECT_EQ(written.size(), QSize(8, 6));
    EXPECT_EQ(written.pixelColor(3, 3), QColor(10, 200, 30));
    // The folders the paste made are the user's alone.
    for (const auto& folder : {fFolder / "Library", PastedFolder()}) {
        struct stat info {};
        ASSERT_EQ(stat(folder.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
    }
}

TEST_F(ImagePasteTest, ATypedNameGetsOnePngExtension)
{
    const char* kNames[] = {"logo", "logo.png"};
    OpenCommandWindow();
    NewDocument();
    fApp->fPrefs.Set("PasteImageWithDefaultName", false);
    for (const char* name : kNames) {
        SCOPED_TRACE(name);
        std::filesystem::remove_all(PastedFolder());
        Answer(PF_ModalAnswer::Callback("alert", [name](PF_ModalRun& run) {
            PF_Wnd* window = static_cast<PFi_ContentView*>(run.fPanel)->Window();
            auto* alert = static_cast<SmartAlertLayer*>(window->LayerAt(0));
            alert->TextField()->SetValue(name, false, false);
            alert->OnKeyDown(-1, 0, 0);
        }));
        Command(MainCommand::kEditPaste);
        EXPECT_TRUE(std::filesystem::is_regular_file(PastedFolder() / "logo.png"));
        EXPECT_FALSE(std::filesystem::exists(PastedFolder() / "logo.png.png"));
    }
}

// The picture pasted is the one the clipboard held when Paste was chosen,
// whatever the clipboard holds by the time the name is given.
TEST_F(ImagePasteTest, ThePictureIsTakenBeforeItsNameIsAsked)
{
    const struct {
        const char* name;
        std::function<void(QClipboard*)> change;
    } kCases[] = {
        {"another picture", [](QClipboard* clipboard) { clipboard->setImage(QImage(2, 2, QImage::Format_ARGB32)); }},
        {"a text", [](QClipboard* clipboard) { clipboard->setText("no picture"); }},
    };
    OpenCommandWindow();
    NewDocument();
    fApp->fPrefs.Set("PasteImageWithDefaultName", false);
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.name);
        std::filesystem::remove_all(PastedFolder());
        QImage picture(8, 6, QImage::Format_ARGB32);
        picture.fill(QColor(10, 200, 30));
        QGuiApplication::clipboard()->setImage(picture);
        Answer(PF_ModalAnswer::Callback("alert", [&entry](PF_ModalRun& run) {
            entry.change(QGuiApplication::clipboard());
            PF_Wnd* window = static_cast<PFi_ContentView*>(run.fPanel)->Window();
            auto* alert = static_cast<SmartAlertLayer*>(window->LayerAt(0));
            alert->TextField()->SetValue("logo", false, false);
            alert->OnKeyDown(-1, 0, 0);
        }));
        Command(MainCommand::kEditPaste);
        QImage written((PastedFolder() / "logo.png").c_str());
        EXPECT_EQ(written.size(), QSize(8, 6));
    }
}

TEST_F(ImagePasteTest, AClipboardWithoutAPictureIsReported)
{
    OpenCommandWindow();
    NewDocument();
    QGuiApplication::clipboard()->clear();
    Answer(PF_ModalAnswer::Button("alert", 0));
    PF_Message paste(MainCommand::kPasteImage);
    paste.Set("clipboard", 0);
    Layer()->HandleMessage(&paste);
    EXPECT_EQ(PF_ModalAnswers::Pending(), 0u) << "the failure is told";
    // Nothing is written, nor is a folder made for it.
    EXPECT_FALSE(std::filesystem::exists(PastedFolder()));
}

// The save panel's answer carries only a path: the dropped picture, not
// whatever the general clipboard holds then, is written.
TEST_F(ImagePasteTest, ThePromptedPathReceivesThePictureTakenBeforeThePanel)
{
    OpenCommandWindow();
    NewDocument();
    fApp->fPrefs.Set("ImagePasteSaveLocation", "Prompt");
    const std::filesystem::path chosen = fFolder / "chosen.png";
    Answer(PF_ModalAnswer::Callback("save", [chosen](PF_ModalRun& run) {
        QImage other(2, 2, QImage::Format_ARGB32);
        other.fill(Qt::blue);
        QGuiApplication::clipboard()->setImage(other);  // the clipboard changes meanwhile
        run.fChoosePath(chosen.c_str());
    }));
    PF_Message paste(MainCommand::kPasteImage);
    paste.Set("clipboard", 0);
    Layer()->HandleMessage(&paste);
    QImage written(chosen.c_str());
    EXPECT_EQ(written.size(), QSize(8, 6));
}

// Without a folder of its own the picture goes where the save panel says; the
// panel proposes the name with one PNG extension.
TEST_F(ImagePasteTest, TheSavePanelProposesTheNameWithOnePngExtension)
{
    const struct {
        const char* location;
        const char* typed;  // null: no name is asked for
        std::string proposed;
    } kCases[] = {
        {"Prompt", nullptr, "Image_" + Today() + ".png"},
        {"", "logo", "logo.png"},
        {"", "logo.png", "logo.png"},
        {"", "logo.png.png", "logo.png"},
    };
    OpenCommandWindow();
    NewDocument();
    fApp->fPrefs.Set("PasteImageWithDefaultName", false);
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.typed ? entry.typed : entry.location);
        fApp->fPrefs.Set("ImagePasteSaveLocation", entry.location);
        if (const char* typed = entry.typed) {
            Answer(PF_ModalAnswer::Callback("alert", [typed](PF_ModalRun& run) {
                PF_Wnd* window = static_cast<PFi_ContentView*>(run.fPanel)->Window();
                auto* alert = static_cast<SmartAlertLayer*>(window->LayerAt(0));
                alert->TextField()->SetValue(typed, false, false);
                alert->OnKeyDown(-1, 0, 0);
            }));
        }
        std::string proposed;
        Answer(PF_ModalAnswer::Callback("save", [&proposed](PF_ModalRun& run) {
            auto* panel = static_cast<QFileDialog*>(run.fPanel);
            proposed = std::filesystem::path(panel->selectedFiles().value(0).toStdString()).filename();
            run.fCancel();
        }));
        PF_Message paste(MainCommand::kPasteImage);
        paste.Set("clipboard", 0);
        Layer()->HandleMessage(&paste);
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
        EXPECT_EQ(proposed, entry.proposed);
    }
}
