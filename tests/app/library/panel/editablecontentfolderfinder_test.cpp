// The content folder finder: folders of the proposed name beside it, the
// write test, and the question with its chooser.
#include "editablecontentfolderfinder.h"

#include "pf_modalanswers.h"
#include "pf_qtapplication_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

using FinderTest = PF_QtApplicationTest;

TEST_F(FinderTest, FoldersOfTheProposedNameAreFoundThreeLevelsDeepAndFilesAreNot)
{
    for (const char* folder : {"Shared/Zavo", "Shared/a/Zavo", "Shared/a/b/Zavo", "Shared/a/b/c/Zavo", "Shared/x"})
        fs::create_directories(At(folder));
    std::ofstream(At("Shared/x/Zavo")) << "a file";
    fs::create_directory_symlink(At("Shared"), At("Shared/a/loop"));
    const auto found = EditableContentFolderFinder::FindNamedFolders(At("Shared/Zavo"));
    const std::vector<std::string> expected {fs::canonical(At("Shared/Zavo")).string(),
                                             fs::canonical(At("Shared/a/Zavo")).string(),
                                             fs::canonical(At("Shared/a/b/Zavo")).string()};
    EXPECT_EQ(found, expected) << "the fourth level is not walked and links are not followed";
    EXPECT_EQ(EditableContentFolderFinder::FindNamedFolders(At("Shared/Zavo//")), expected)
        << "a folder given with a slash after it";
    EXPECT_TRUE(EditableContentFolderFinder::FindNamedFolders("Zavo").empty());
}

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

TEST_F(FinderTest, AnUnwritableChoiceIsRefusedAndTheNextOneTaken)
{
    fs::create_directories(At("content"));
    EditableContentFolderFinder finder;
    Answer(PF_ModalAnswer::Button("alert", 0));
    Answer(PF_ModalAnswer::Path("folder", "/proc"));
    Answer(PF_ModalAnswer::Button("alert", 0));
    Answer(PF_ModalAnswer::Path("folder", At("content").c_str()));
    EXPECT_EQ(finder.FindEditableContentFolder(At("Zavo"), nullptr), fs::canonical(At("content")).string());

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
        shownFolder.clear();
        selected.clear();
        Answer(PF_ModalAnswer::Button("alert", 0));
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
