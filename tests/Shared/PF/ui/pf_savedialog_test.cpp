// The save panel: offered formats, the chosen format, and names that follow
// the chosen format's extension.
#include "pf_savedialog.h"

#include "pf_alert.h"
#include "pf_qtapplication_fixture.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include <sys/stat.h>

namespace {

// Each test builds a panel with Dialog, queues a callback with AnswerNextPanel that acts as the
// user, and calls runModal, which runs the callback inside the panel's loop. The callback only
// notes what the panel shows; the checks follow once the run is over, on those notes and on the
// path and format left in the dialog.
class PF_SaveDialogTest : public PF_QtApplicationTest {
protected:
    struct Offered {
        const char* description;
        const char* extension;
        int type;
    };

    // The caller owns the dialog. Types are added in the order given, and that order is the index
    // PickFormat takes.
    std::unique_ptr<PF_SaveDialog> Dialog(std::initializer_list<Offered> types, int formatType, const char* name)
    {
        std::unique_ptr<PF_SaveDialog> dialog(PF_SaveDialog::saveDialog());
        for (const Offered& type : types)
            dialog->addAcceptedType(type.description, type.extension, type.type);
        dialog->fFormatType = formatType;
        dialog->fFileName = name;
        // The panel starts in the scratch folder, which is why a chosen name is later expected as
        // At(name).
        dialog->fStartFolder = fFolder.c_str();
        dialog->fChosenFormat = -99;  // shows whether a run reported a format
        return dialog;
    }

    // Picks the format at `index` as the user does, through the panel's list of types.
    static void PickFormat(QFileDialog* panel, int index)
    {
        // The list and the name field are found by the object names the toolkit gives them in its
        // own file dialog, so these helpers do not work on a desktop's panel.
        auto* combo = panel->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(combo, nullptr);
        // Setting the index from code does not send the two signals of a user's choice, so they
        // are sent by hand. The index comes first, so that whoever listens finds the new format
        // already current.
        combo->setCurrentIndex(index);
        emit combo->activated(index);
        emit combo->textActivated(combo->itemText(index));  // a click sends both
    }

    static QString NameField(QFileDialog* panel)
    {
        return panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
    }
};

TEST_F(PF_SaveDialogTest, FiltersAndTheReportedFormat)
{
    const Offered scene {"Scene", "zavo", 1};
    const Offered project {"Project", "zavoproj", 3};
    const Offered legacy {"Legacy", "orva", 20};
    // Type 0 stands for no type of its own: when this entry is the chosen one, the run is expected
    // to report the dialog's format type instead.
    const Offered untagged {"Other", "orvia", 0};
    const struct {
        const char* name;
        std::initializer_list<Offered> types;
        // Preselects the entry with this type: 3 picks Project, the second of two. With 1 against
        // the types 0 and 20 nothing matches, so the first entry is selected and 1 itself is
        // reported.
        int formatType;
        const char* fileName;
        // The project entry also lists *.json, although the test offers only zavoproj for it. With
        // a single pattern the filter is the bare pattern, without a description.
        QStringList filters;
        QString selectedFilter;
        // No case offers a type -99, so finding it after the run proves that the format was left
        // untouched.
        int chosenFormat;
    } cases[] = {
        {"one type offers no choice and reports no format", {scene}, 0, "Walk.zavo", {"*.zavo"}, "*.zavo", -99},
        {"two types preselect the format type", {scene, project}, 3, "Walk", {"Scene (*.zavo)", "Project (*.zavoproj *.json)"},
         "Project (*.zavoproj *.json)", 3},
        {"an untagged type reports the format type", {untagged, legacy}, 1, "Walk", {"Other (*.orvia)", "Legacy (*.orva)"},
         "Other (*.orvia)", 1},
        {"no type: the name's extension is the only one", {}, 0, "scene.png", {"*.png"}, "*.png", -99},
        {"no type, no extension: anything goes", {}, 0, "scene", {"All Files (*)"}, "All Files (*)", -99},
        {"a format type alone allows its extension", {}, 12, "scene", {"*.orviaproj"}, "*.orviaproj", -99},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto dialog = Dialog(c.types, c.formatType, c.fileName);
        QStringList filters;
        QString selected;
        AnswerNextPanel("save", [&](QFileDialog* panel) {
            filters = panel->nameFilters();
            selected = panel->selectedNameFilter();
            // accept is protected in QFileDialog but public in QDialog. The call is virtual, so
            // the file dialog's own checks of the name still run.
            static_cast<QDialog*>(panel)->accept();
        });
        ASSERT_TRUE(dialog->runModal());
        EXPECT_EQ(filters, c.filters);
        EXPECT_EQ(selected, c.selectedFilter);
        EXPECT_EQ(dialog->fChosenFormat, c.chosenFormat);
    }
}

TEST_F(PF_SaveDialogTest, ThePathTakesTheChosenFormatsExtension)
{
    const Offered scene {"Scene", "zavo", 1};
    const Offered project {"Project", "zavoproj", 3};
    const Offered legacy {"Legacy", "orva", 20};
    // The pick is an index into scene, project, legacy. With pick 2 the shown Untitled.zavo turns
    // into Untitled.orva; then X.zavo is typed, and its known extension wins, so the path is
    // X.zavo and the format 1 rather than 20.
    const struct {
        const char* name;
        const char* fileName;
        int pick;  // -1: keep the preselected format
        const char* typed;  // null: keep the name the panel shows
        // Compared only when a format was picked; the cases with pick -1 leave it empty.
        QString shownAfterPick;
        std::string chosen;
        int chosenFormat;
    } cases[] = {
        {"a typed name without extension", "Untitled.zavo", -1, "X", "", "X.zavo", 1},
        {"a picked format renames the shown name", "Walk.orva", 1, nullptr, "Walk.zavoproj", "Walk.zavoproj", 3},
        {"a typed extension decides over the picked format", "Untitled.zavo", 2, "X.zavo", "Untitled.orva", "X.zavo",
         1},
        {"in any case", "Untitled.zavo", -1, "X.ZAVOPROJ", "", "X.ZAVOPROJ", 3},
        {"a document extension that is not offered gives way", "Untitled.zavo", 1, "X.orvia", "Untitled.zavoproj",
         "X.zavoproj", 3},
        {"an extension that is no document's stays", "Untitled.zavo", 0, "notes.txt", "Untitled.zavo", "notes.txt.zavo",
         1},
        {"a project keeps a json name", "Walk.orva", 1, "Walk.json", "Walk.zavoproj", "Walk.json", 3},
        {"a json name picks the project", "Untitled.zavo", -1, "X.json", "", "X.json", 3},
        {"a picked format strips json", "Walk.json", 0, nullptr, "Walk.zavo", "Walk.zavo", 1},
        {"a name ending in a dot", "Untitled.zavo", -1, "Walk.", "", "Walk.zavo", 1},
        {"a shown name ending in a dot", "Walk.", 1, nullptr, "Walk.zavoproj", "Walk.zavoproj", 3},
        {"a name that is only an extension", ".orva", 1, nullptr, "Untitled.zavoproj", "Untitled.zavoproj", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Format type 1 preselects Scene, so a case without a pick starts from zavo: a typed X
        // becomes X.zavo.
        auto dialog = Dialog({scene, project, legacy}, 1, c.fileName);
        QString shown;
        AnswerNextPanel("save", [&](QFileDialog* panel) {
            // The order matters: a pick rewrites the name in the field, so the shown name is read
            // after it and the typed name is set last. Typing first would let the pick change the
            // typed name too.
            if (c.pick >= 0)
                PickFormat(panel, c.pick);
            shown = NameField(panel);
            if (c.typed)
                panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QString::fromUtf8(c.typed));
            static_cast<QDialog*>(panel)->accept();
        });
        ASSERT_TRUE(dialog->runModal());
        if (c.pick >= 0) {
            EXPECT_EQ(shown, c.shownAfterPick);
        }
        // The path keeps the case as typed: X.ZAVOPROJ is recognised as a project but not
        // rewritten.
        EXPECT_EQ(std::string(dialog->fChosenPath.Buffer()), At(c.chosen));
        EXPECT_EQ(dialog->fChosenFormat, c.chosenFormat);
    }
}

// Answers the question with the button the test sets and keeps its message.
int sButton = 1;
// Cleared before each run, so that an empty text afterwards means no question was asked.
std::string sAsked;
int AnswerAlert(PF_AlertInfo& info)
{
    sAsked = info.fMessage.Buffer();
    return sButton;
}

// The typed notes.txt is free, but txt is no document's extension, so the save would write
// notes.txt.zavo, which exists. The question has to name that final file, not the typed one.
TEST_F(PF_SaveDialogTest, ANameThatTakesTheFormatsExtensionAsksBeforeReplacingThatFile)
{
    const std::string existing = At("notes.txt.zavo");
    // The temporary stream is closed at the end of the statement, so the file is complete on disk
    // before the panel opens.
    std::ofstream(existing) << "kept";
    const PF_AlertHook previous = PF_SetAlertHook(AnswerAlert);
    for (const int button : {1, 0}) {  // Cancel, then Replace
        SCOPED_TRACE(button);
        sButton = button;
        sAsked.clear();
        auto dialog = Dialog({{"Scene", "zavo", 1}, {"Project", "zavoproj", 3}}, 1, "Untitled.zavo");
        bool stays = false;
        AnswerNextPanel("save", [&](QFileDialog* panel) {
            panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("notes.txt"));
            static_cast<QDialog*>(panel)->accept();
            // A refused replacement leaves the panel open after accept. It then has to be rejected
            // here, or its loop would go on and runModal would not return.
            stays = panel->isVisible();
            if (stays)
                panel->reject();
        });
        // Button 0 replaces, so the run succeeds with the existing path. Button 1 refuses, and the
        // reject that follows makes the run fail with an empty path.
        EXPECT_EQ(dialog->runModal(), button == 0);
        EXPECT_EQ(sAsked, "notes.txt.zavo already exists.");
        EXPECT_EQ(stays, button == 1);  // a refusal goes back to the panel
        EXPECT_EQ(std::string(dialog->fChosenPath.Buffer()), button == 0 ? existing : "");
    }
    // The checks in the loop do not end the test when they fail, so the earlier hook is put back
    // in that case too.
    PF_SetAlertHook(previous);
    std::remove(existing.c_str());
}

// A folder under the name the save would write ("notes.txt" saved as a scene
// writes "notes.txt.zavo") is opened, as a folder typed is, rather than
// offered for replacing and handed back as the file to write.
TEST_F(PF_SaveDialogTest, ANameThatTakesTheFormatsExtensionOfAFolderOpensThatFolder)
{
    const std::string folder = At("notes.txt.zavo");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const PF_AlertHook previous = PF_SetAlertHook(AnswerAlert);
    // The alert would be answered with Replace, so a question asked by mistake would be recorded
    // in sAsked and agreed to, not hidden by a refusal.
    sButton = 0;
    sAsked.clear();
    auto dialog = Dialog({{"Scene", "zavo", 1}, {"Project", "zavoproj", 3}}, 1, "Untitled.zavo");
    QString opened;
    bool stays = false;
    AnswerNextPanel("save", [&](QFileDialog* panel) {
        panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("notes.txt"));
        static_cast<QDialog*>(panel)->accept();
        stays = panel->isVisible();
        // Read after accept and before the reject: by now the panel should have moved from the
        // scratch folder into the folder of that name.
        opened = panel->directory().absolutePath();
        if (stays)
            panel->reject();
    });
    EXPECT_FALSE(dialog->runModal());
    PF_SetAlertHook(previous);
    EXPECT_TRUE(stays);
    EXPECT_EQ(sAsked, "");
    EXPECT_EQ(opened.toStdString(), folder);
    EXPECT_STREQ(dialog->fChosenPath, "");
    rmdir(folder.c_str());
}

// Three start paths are tried: one that does not exist, a plain file and a named pipe. Each must
// leave the panel in some real folder other than the path given.
TEST_F(PF_SaveDialogTest, CancelLeavesNoPathAndStartFoldersThatAreNoFolderAreIgnored)
{
    const std::string file = fFolder + "/plain.zavo", pipe = fFolder + "/pipe";
    std::ofstream(file) << "x";
    // mkfifo fails when the name is taken, so a leftover is removed first.
    std::remove(pipe.c_str());
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    for (const std::string& start : {fFolder + "/missing", file, pipe}) {
        SCOPED_TRACE(start);
        auto dialog = Dialog({{"Scene", "zavo", 1}}, 0, "Walk.zavo");
        // An earlier choice is put in, so that the empty path after the cancel shows that the run
        // cleared it.
        dialog->fChosenPath = "/old/choice.zavo";
        dialog->fStartFolder = start.c_str();
        QString folder;
        AnswerNextPanel("save", [&](QFileDialog* panel) {
            folder = panel->directory().absolutePath();
            panel->reject();
        });
        EXPECT_FALSE(dialog->runModal());
        EXPECT_STREQ(dialog->fChosenPath, "");
        EXPECT_NE(folder.toStdString(), start);
        EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
    }
    std::remove(pipe.c_str());
    std::remove(file.c_str());
}

}  // namespace
