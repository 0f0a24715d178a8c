// Real input under a window manager: with the name field's completion list
// open, one click on the panel's accept button takes the choice, for every
// kind of file panel.
#include "pf_app.h"
#include "pf_handler.h"
#include "pf_message.h"
#include "pf_qtapplication_fixture.h"
#include "pf_realinput.h"
#include "pf_savedialog.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include <functional>
#include <memory>
#include <string>

namespace {

// Puts three file dialogs through the same mouse and keyboard steps. For each case a callback is
// registered with AnswerNextPanel, then the PF_App call that opens the dialog runs. The callback
// drives the QFileDialog through TypeThenClickAccept, which reports through two flags, while a
// PathCatcher receives the chosen path. The flags and the path are compared only after the PF_App
// call returns.
class PF_FilePanelXvfbTest : public PF_QtApplicationTest {};

// Types `typed` into the panel's name field until its completion list shows,
// then clicks the accept button once; rejects the panel when that click did
// not end it, so that the run always returns.
void TypeThenClickAccept(QFileDialog* panel, const QString& folder, const QString& typed, bool* listShown,
                         bool* endedByOneClick)
{
    ASSERT_TRUE(WaitFor([&] { return Exposed(panel); }));
    panel->setDirectory(folder);
    auto* field = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* buttons = panel->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    ASSERT_NE(field, nullptr);
    ASSERT_NE(buttons, nullptr);
    // A choice of file or folder both fall to the Open button; only a panel in AcceptSave mode has
    // its Save button looked up.
    QPushButton* accept = buttons->button(panel->acceptMode() == QFileDialog::AcceptSave ? QDialogButtonBox::Save
                                                                                         : QDialogButtonBox::Open);
    ASSERT_NE(accept, nullptr);
    ASSERT_TRUE(ClickAt(field->mapToGlobal(field->rect().center())));
    ASSERT_TRUE(WaitFor([&] { return field->hasFocus(); }));
    // A save panel opens with a suggested name, alpha.txt here, and the typed keys would otherwise
    // be mixed into it.
    field->clear();
    // Real key events are needed: a QLineEdit completes on edits by the user, not on setText.
    ASSERT_TRUE(Xdotool({"type", "--delay", "40", typed}));
    QAbstractItemView* list = field->completer() ? field->completer()->popup() : nullptr;
    *listShown = WaitFor([&] { return list && list->isVisible() && Exposed(list); });
    ASSERT_TRUE(*listShown);
    // The list is a popup still open at this moment, so this press lands outside it, which is the
    // situation under test.
    ASSERT_TRUE(ClickAt(accept->mapToGlobal(accept->rect().center())));
    *endedByOneClick = WaitFor([&] { return !panel->isVisible(); });
    if (!*endedByOneClick)
        panel->reject();
}

class PathCatcher : public PF_Handler {
public:
    // Copies the text into a string of its own, so the path can be compared after the message has
    // been handled.
    void HandleMessage(PF_Message* message) override { fPath = message->GetString("path").Buffer(); }
    std::string fPath;
};

}  // namespace

TEST_F(PF_FilePanelXvfbTest, OneClickOnAcceptEndsThePanelWhileTheCompletionListShows)
{
    const QString folder = QString::fromStdString(fFolder);
    QDir(folder).mkpath(QStringLiteral("alpha"));
    QDir(folder).mkpath(QStringLiteral("alphabet"));
    for (const char* name : {"alpha.txt", "alphabet.txt"}) {
        QFile file(folder + QLatin1Char('/') + QString::fromUtf8(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    struct Case {
        const char* kind;
        QString typed;
        QString chosen;
        std::function<void(PF_Handler*)> run;
    };
    // Each typed text begins at least one name in the folder, so a list has something to offer. In
    // the save case "alphab" matches alphabet and alphabet.txt, yet the result must be alphab.txt:
    // the typed name plus the extension, not a completion.
    const Case cases[] = {
        {"open", QStringLiteral("alpha.txt"), folder + QStringLiteral("/alpha.txt"),
         [](PF_Handler* handler) { PF_App::OpenFileDialog(nullptr, "Open", handler, 1, "txt", nullptr, nullptr, false); }},
        {"folder", QStringLiteral("alpha"), folder + QStringLiteral("/alpha"),
         [](PF_Handler* handler) { PF_App::ChooseFolderDialog(nullptr, "Choose", handler, 1); }},
        {"save", QStringLiteral("alphab"), folder + QStringLiteral("/alphab.txt"),
         [folder](PF_Handler* handler) { PF_App::SaveFileDialog(nullptr, "Save", handler, 1, "alpha.txt",
                                                                folder.toUtf8().constData()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Fresh for each case, so a success in one cannot hide a failure in the next.
        bool listShown = false, endedByOneClick = false;
        AnswerNextPanel(c.kind, [&](QFileDialog* panel) {
            TypeThenClickAccept(panel, folder, c.typed, &listShown, &endedByOneClick);
        });
        PathCatcher catcher;
        c.run(&catcher);
        EXPECT_TRUE(listShown);
        EXPECT_TRUE(endedByOneClick) << "the click only closed the completion list";
        EXPECT_EQ(catcher.fPath, c.chosen.toStdString());
    }
}
