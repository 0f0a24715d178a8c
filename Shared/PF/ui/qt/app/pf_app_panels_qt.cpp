// PF_App: the open, save and choose-folder panels through the toolkit's file
// dialog. Each runs application-modal and reports the choice to its handler
// before it returns.
#include "pf_app.h"

#include "pf_completionclicks_qt.h"
#include "pf_deletionwatch.h"
#include "pf_handler.h"
#include "pf_layer.h"
#include "pf_message.h"
#include "pf_modalrun_qt.h"
#include "pf_savedialog.h"
#include "pf_view.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>

#include <cstring>
#include <memory>

namespace {

// The cast gives null both when no application object exists and when the one that does is not a
// QApplication, so the callers decline before they build a widget.
bool HasWidgets()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

// The request carries its own fallback after the first equals sign: without an application,
// "/Strings/Choose=Choose" yields "Choose", and a request without the sign yields an empty string.
// The fallback points into `request`, so it lives only as long as that text does.
const char* Localised(const char* request)
{
    if (PF_App::gApp)
        return PF_App::gApp->AppString(request);
    const char* equals = strchr(request, '=');
    return equals ? equals + 1 : "";
}

// Extensions come without their dot: "txt" and "csv" become "*.txt *.csv", one filter that shows
// both kinds together.
QString NameFilter(const PF_StringList& extensions)
{
    QStringList patterns;
    for (int i = 0; i < extensions.Count(); ++i)
        patterns << QStringLiteral("*.") + QString::fromUtf8(extensions[i]);
    return patterns.join(QLatin1Char(' '));
}

// A typed name can get past the panel's filter; only the allowed kinds count.
QStringList AllowedFiles(const QStringList& files, const PF_StringList& extensions)
{
    // An empty list means that every kind is allowed, not that none is.
    if (extensions.Count() == 0)
        return files;
    QStringList allowed;
    for (const QString& file : files) {
        if (extensions.Contains(PF_Path(file.toUtf8().constData()).Extension()))
            allowed << file;
    }
    return allowed;
}

// A chosen link stands for the file or folder it leads to.
QStringList ResolvedLinks(const QStringList& paths)
{
    QStringList resolved;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        // The canonical path is empty when the link leads nowhere; the link's own path is then
        // kept, so the result has as many entries as the input, in the same order.
        const QString original = info.isSymLink() ? info.canonicalFilePath() : QString();
        resolved << (original.isEmpty() ? path : original);
    }
    return resolved;
}

// The caller's folders first, then the panel's own places, each once.
QList<QUrl> WithPlaces(const std::vector<std::string>& places, const QList<QUrl>& own)
{
    QList<QUrl> urls;
    for (const std::string& place : places)
        urls << QUrl::fromLocalFile(QString::fromStdString(place));
    for (const QUrl& url : own)
        if (!urls.contains(url))
            urls << url;
    return urls;
}

// A panel's run serves events: the view or layer that asked may be deleted
// meanwhile, and then nothing is sent to it.
class HandlerWatch {
public:
    explicit HandlerWatch(PF_Handler* handler) : fWatch(Watched(handler)) {}
    bool Gone() const { return fWatch.Gone(); }

private:
    // The casts read the live object, so the watch has to be made before the panel runs. A null
    // handler, or one that is neither a view nor a layer, leaves a null pointer to watch.
    static const void* Watched(PF_Handler* handler)
    {
        if (auto* view = dynamic_cast<PF_View*>(handler))
            return view;
        return dynamic_cast<PF_Layer*>(handler);
    }
    PF_DeletionWatch fWatch;
};

void SendPath(PF_Handler* handler, int what, PF_Message* path)
{
    PF_Message message(what);
    message.Set("path", path);
    handler->SendMessage(&message);
}

void SendPath(PF_Handler* handler, int what, const QString& path)
{
    PF_Message message(what);
    message.Set("path", path.toUtf8().constData());
    handler->SendMessage(&message);
}

}  // namespace

// True means that a permitted file was chosen, even if there was no handler to tell or it went
// meanwhile. Cancelling, a missing widget application and a choice with no permitted file all give
// false.
bool PF_App::OpenFileDialog(PF_Wnd*, const char* message, PF_Handler* handler, int what, const char* fileTypes,
                            const char*, const char*, bool multiple)
{
    if (!HasWidgets())
        return false;
    const PF_StringList extensions = AllowedExtensions(fileTypes);
    QFileDialog panel;
    panel.setAttribute(Qt::WA_QuitOnClose, false);  // a panel that closes never ends the program
    panel.setAcceptMode(QFileDialog::AcceptOpen);
    panel.setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    panel.setWindowModality(Qt::ApplicationModal);
    panel.setWindowTitle(QString::fromUtf8(message ? message : ""));
    if (extensions.Count() > 0)
        panel.setNameFilter(NameFilter(extensions));
    panel.setDirectory(QString::fromUtf8(PanelStartFolder(nullptr).Buffer()));
    PFi_CompletionClicks::PassThrough(panel);
    const HandlerWatch asker(handler);
    if (PFi_ExecModal(panel, PFi_FilePanelRun("open", panel)) != QDialog::Accepted)
        return false;
    // Links are resolved before the kinds are checked, so the target's extension decides: with
    // only "txt" allowed, a link notes.txt that leads to notes.pdf is dropped.
    const QStringList files = AllowedFiles(ResolvedLinks(panel.selectedFiles()), extensions);
    if (files.isEmpty())
        return false;
    // Remembered before the handler is looked at, so the choice counts even if the asker has gone.
    // Of several files only the first is remembered.
    RememberPanelChoice(files.constFirst().toUtf8().constData());
    if (!handler || asker.Gone())
        return true;
    // The shape of "path" follows `multiple`, not the number of files: a string here, but below a
    // message even when just one file was picked.
    if (!multiple) {
        SendPath(handler, what, files.constFirst());
        return true;
    }
    auto chosen = std::make_unique<PF_Message>();
    // Each path is stored as a field name with an empty value, so the receiver reads the names.
    for (const QString& file : files)
        chosen->Set(file.toUtf8().constData(), "");
    SendPath(handler, what, chosen.release());
    return true;
}

// Nothing is returned, and a cancelled panel sends nothing, so the handler hears only of an
// accepted path.
void PF_App::SaveFileDialog(PF_Wnd*, const char* message, PF_Handler* handler, int what, const char* defaultName,
                            const char* startFolder)
{
    std::unique_ptr<PF_SaveDialog> panel(PF_SaveDialog::saveDialog());
    panel->addAcceptedType("", PF_Path(defaultName).Extension(), 0);
    panel->fMessage = message;
    panel->fFileName = defaultName;
    panel->fStartFolder = startFolder;
    const HandlerWatch asker(handler);
    if (panel->runModal() && handler && !asker.Gone())
        SendPath(handler, what, QString::fromUtf8(panel->fChosenPath.Buffer()));
}

bool PF_App::ChooseFolderDialog(PF_Wnd* parent, const char* message, PF_Handler* handler, int what)
{
    return ChooseFolderDialog(parent, message, handler, what, nullptr, nullptr);
}

bool PF_App::ChooseFolderDialog(PF_Wnd*, const char* message, PF_Handler* handler, int what, const char* startFolder,
                                const char* selectedName, const std::vector<std::string>& places)
{
    if (!HasWidgets())
        return false;
    QFileDialog panel;
    panel.setAttribute(Qt::WA_QuitOnClose, false);  // a panel that closes never ends the program
    panel.setAcceptMode(QFileDialog::AcceptOpen);
    panel.setFileMode(QFileDialog::Directory);
    panel.setOption(QFileDialog::ShowDirsOnly);
    panel.setWindowModality(Qt::ApplicationModal);
    panel.setWindowTitle(QString::fromUtf8(message ? message : ""));
    panel.setLabelText(QFileDialog::Accept, QString::fromUtf8(Localised("/Strings/Choose=Choose")));
    // The folder is set before the name is selected, since a relative name is looked up in the
    // panel's current folder.
    panel.setDirectory(QString::fromUtf8(PanelStartFolder(startFolder).Buffer()));
    if (selectedName && *selectedName)
        panel.selectFile(QString::fromUtf8(selectedName));
    if (!places.empty())
        panel.setSidebarUrls(WithPlaces(places, panel.sidebarUrls()));
    PFi_CompletionClicks::PassThrough(panel);
    const HandlerWatch asker(handler);
    // The check for an empty selection also guards the constFirst calls below, which need at least
    // one entry.
    if (PFi_ExecModal(panel, PFi_FilePanelRun("folder", panel)) != QDialog::Accepted || panel.selectedFiles().isEmpty())
        return false;
    // The folder is remembered as picked, while the handler gets the place a link leads to: for a
    // link /a/L to /b/D, /a/L is remembered and /b/D is sent.
    RememberPanelChoice(panel.selectedFiles().constFirst().toUtf8().constData());
    if (handler && !asker.Gone())
        SendPath(handler, what, ResolvedLinks(panel.selectedFiles()).constFirst());
    return true;
}
