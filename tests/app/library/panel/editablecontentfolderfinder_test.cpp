// The content folder finder: folders of the proposed name beside it, the
// write test, and the question with its chooser.
#include "editablecontentfolderfinder.h"

#include "pf_checkbox.h"
#include "pf_contentview_qt.h"
#include "pf_message.h"
#include "pf_modalanswers.h"
#include "pf_qtapplication_fixture.h"
#include "pf_smartalertlayer.h"
#include "pf_wnd.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>
#include <QListView>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

using FinderTest = PF_QtApplicationTest;

// The search starts in the folder that holds the proposed one. Shared/Zavo lies on the first
// level, Shared/a/b/Zavo on the third, and Shared/a/b/c/Zavo is one too deep.
TEST_F(FinderTest, FoldersOfTheProposedNameAreFoundThreeLevelsDeepAndFilesAreNot)
{
    for (const char* folder : {"Shared/Zavo", "Shared/a/Zavo", "Shared/a/b/Zavo", "Shared/a/b/c/Zavo", "Shared/x"})
        fs::create_directories(At(folder));
    std::ofstream(At("Shared/x/Zavo")) << "a file";
    // The link leads back to Shared. If it were followed, Shared/a/loop/Zavo would turn up on the
    // third level as a second way to Shared/Zavo.
    fs::create_directory_symlink(At("Shared"), At("Shared/a/loop"));
    const auto found = EditableContentFolderFinder::FindNamedFolders(At("Shared/Zavo"));
    // The comparison covers the order too: the nearest folder comes first. The paths are canonical
    // because the scratch folder may itself be reached through a link.
    const std::vector<std::string> expected {fs::canonical(At("Shared/Zavo")).string(),
                                             fs::canonical(At("Shared/a/Zavo")).string(),
                                             fs::canonical(At("Shared/a/b/Zavo")).string()};
    EXPECT_EQ(found, expected) << "the fourth level is not walked and links are not followed";
    EXPECT_EQ(EditableContentFolderFinder::FindNamedFolders(At("Shared/Zavo//")), expected)
        << "a folder given with a slash after it";
    // A bare name has no folder part, so there is nowhere to search.
    EXPECT_TRUE(EditableContentFolderFinder::FindNamedFolders("Zavo").empty());
}

// Two of the names the write test would use are already taken by files that must survive, so it
// has to move on to .writetest2 and remove only that one.
TEST_F(FinderTest, TheWriteTestTakesAFreeNameAndLeavesNothingBehind)
{
    fs::create_directories(At("content"));
    std::ofstream(At("content/.writetest")) << "mine";
    std::ofstream(At("content/.writetest1")) << "mine";
    EXPECT_EQ(EditableContentFolderFinder::WriteTestPath(At("content")), At("content/.writetest2"));
    EXPECT_TRUE(EditableContentFolderFinder::CanWriteInFolder(At("content")));
    EXPECT_FALSE(fs::exists(At("content/.writetest2")));
    EXPECT_TRUE(fs::exists(At("content/.writetest1")));
    EXPECT_FALSE(EditableContentFolderFinder::CanWriteInFolder(At("missing")));
    EXPECT_FALSE(EditableContentFolderFinder::CanWriteInFolder("/proc")) << "refused even for root";
}

// Answers are queued and used up in order. Button 0 of the question opens the chooser. After /proc
// is refused the question comes again, so the accepted folder needs a second pair of answers.
TEST_F(FinderTest, AnUnwritableChoiceIsRefusedAndTheNextOneTaken)
{
    fs::create_directories(At("content"));
    EditableContentFolderFinder finder;
    Answer(PF_ModalAnswer::Button("alert", 0));
    Answer(PF_ModalAnswer::Path("folder", "/proc"));
    Answer(PF_ModalAnswer::Button("alert", 0));
    Answer(PF_ModalAnswer::Path("folder", At("content").c_str()));
    EXPECT_EQ(finder.FindEditableContentFolder(At("Zavo"), nullptr), fs::canonical(At("content")).string());

    // Button 1 ends the search at the question, so no chooser answer is queued.
    Answer(PF_ModalAnswer::Button("alert", 1));
    EXPECT_EQ(finder.FindEditableContentFolder(At("Zavo"), nullptr), "") << "cancelled";
}

TEST_F(FinderTest, TheChooserOpensBesideTheProposedFolderWithItSelected)
{
    fs::create_directories(At("Shared/Zavo"));
    EditableContentFolderFinder finder;
    std::string shownFolder;
    std::string selected;
    for (const std::string& proposed : {At("Shared/Zavo"), At("Shared/Zavo/")}) {
        SCOPED_TRACE(proposed);
        // Emptied for each round, so that the second one cannot pass on values left by the first.
        shownFolder.clear();
        selected.clear();
        Answer(PF_ModalAnswer::Button("alert", 0));
        // The callback runs while the chooser is open, the only time its folder and selection can
        // be read. It then has to choose a path itself to end the chooser.
        Answer(PF_ModalAnswer::Callback("folder", [&](PF_ModalRun& run) {
            auto* panel = static_cast<QFileDialog*>(run.fPanel);
            shownFolder = panel->directory().absolutePath().toStdString();
            selected = panel->selectedFiles().value(0).toStdString();
            run.fChoosePath(At("Shared/Zavo").c_str());
        }));
        EXPECT_EQ(finder.FindEditableContentFolder(proposed, nullptr), fs::canonical(At("Shared/Zavo")).string());
        EXPECT_EQ(shownFolder, At("Shared"));
        EXPECT_EQ(fs::path(selected).filename(), "Zavo");
    }
}

TEST_F(FinderTest, PickingAFoundFolderInTheChooserGoesThere)
{
    for (const char* folder : {"Shared/Zavo", "Shared/a/Zavo"})
        fs::create_directories(At(folder));
    const std::string second = fs::canonical(At("Shared/a/Zavo")).string();
    EditableContentFolderFinder finder;
    std::string shownFolder;
    Answer(PF_ModalAnswer::Button("alert", 0));
    Answer(PF_ModalAnswer::Callback("folder", [&](PF_ModalRun& run) {
        auto* panel = static_cast<QFileDialog*>(run.fPanel);
        auto* places = panel->findChild<QListView*>("sidebar");
        // The chooser is cancelled before leaving, because the callback is what ends it.
        if (!places) {
            ADD_FAILURE() << "the chooser shows no places";
            run.fCancel();
            return;
        }
        // Row 0 is the first found folder and row 1 the second.
        places->setCurrentIndex(places->model()->index(1, 0));
        shownFolder = panel->directory().absolutePath().toStdString();
        // Chooses the folder the panel moved to instead of a fixed path, so the result depends on
        // the place that was picked.
        run.fChoosePath(shownFolder.c_str());
    }));
    EXPECT_EQ(finder.FindEditableContentFolder(At("Shared/Zavo"), nullptr), second);
    EXPECT_EQ(shownFolder, second) << "the second found folder";
}

// The box under the question decides DoNotAskAgain, whatever the chooser's answer.
TEST_F(FinderTest, TheBoxTellsWhetherToAskAgainEvenAfterACancel)
{
    fs::create_directories(At("content"));
    const std::string content = fs::canonical(At("content")).string();
    const struct {
        const char* name;
        bool tick;
        int button;          // of the question
        const char* chosen;  // in the chooser; none: cancelled
        std::string result;
    } kCases[] = {
        {"ticked, chooser cancelled", true, 0, nullptr, ""},
        {"not ticked, a folder chosen", false, 0, content.c_str(), content},
        {"ticked, question cancelled", true, 1, nullptr, ""},
    };
    // One finder serves all cases. The unticked second case therefore also shows that the tick of
    // the first is not kept.
    EditableContentFolderFinder finder;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Answer(PF_ModalAnswer::Callback("alert", [&c](PF_ModalRun& run) {
            PF_Wnd* alert = static_cast<PFi_ContentView*>(run.fPanel)->Window();
            auto* layer = static_cast<SmartAlertLayer*>(alert->LayerAt(0));
            if (layer->CheckBox()) {
                layer->CheckBox()->SetValue(c.tick, true, false);
                // The test delivers the box's message to the window itself after setting the
                // value, so the alert hears of the tick before the button is pressed.
                PF_Message ticked(SmartAlertLayer::kCheckBoxMessage);
                alert->HandleMessage(&ticked);
            } else {
                ADD_FAILURE() << "the question has no box";
            }
            run.fPressButton(c.button);
        }));
        // A chooser answer is queued only when the question leads to the chooser. Left over in the
        // third case, it would still be pending at the check below.
        if (c.button == 0)
            Answer(c.chosen ? PF_ModalAnswer::Path("folder", c.chosen) : PF_ModalAnswer::Cancel("folder"));
        EXPECT_EQ(finder.FindEditableContentFolder(At("Zavo"), nullptr), c.result);
        EXPECT_EQ(finder.DoNotAskAgain(), c.tick);
        EXPECT_EQ(PF_ModalAnswers::Pending(), 0u);
    }
}
