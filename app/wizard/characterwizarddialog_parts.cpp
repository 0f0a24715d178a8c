// The content part documents behind the wizard's part and action menus:
// listed from the factory and user content folders, loaded when first used.
#include "characterwizarddialog.h"

#include "apptext.h"
#include "pf_app.h"
#include "pf_dirlister.h"
#include "pf_documentformat.h"
#include "pf_menu.h"
#include "pf_pathlist.h"
#include "pf_popupmenu.h"
#include "zavodoc.h"
#include "zavodoccontroller.h"

#include <cstring>

#include <sys/stat.h>

namespace {

constexpr int kFirstEntry = CharacterWizardDialog::kFirstEntry;
constexpr int kFirstDocument = CharacterWizardDialog::kFirstDocument;
// An entry past the last one would send the command of a user preset.
constexpr size_t kMostDocuments = CharacterWizardDialog::kLastPartEntry - kFirstDocument + 1;

const char* FileName(const ZavoDoc& doc)
{
    const char* path = doc.Path().Buffer();
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

}  // namespace

std::vector<PF_Path> CharacterWizardDialog::CategoryFolders(const char* category)
{
    std::vector<PF_Path> folders;
    if (!PF_App::gApp)
        return folders;
    std::unique_ptr<PF_PathList> factory(PF_App::gApp->FactorySupportDirs("Character Wizard", nullptr));
    for (int i = 0; factory && i < factory->Count(); ++i) {
        PF_Path folder((*factory)[i]);
        folder.Append(category);
        folders.push_back(folder);
    }
    PF_Path user = PF_App::gApp->UserSupportFilesFolder("Character Wizard");
    if (!user.IsEmpty()) {
        user.Append(category);
        folders.push_back(user);
    }
    return folders;
}

PF_PopupMenu* CharacterWizardDialog::NewDocMenu(const char* category, DocumentList& list, const char* firstEntry)
{
    auto* popup = new PF_PopupMenu(128, true, FOLLOW_LEFT | FOLLOW_TOP, nullptr);
    auto* menu = new PF_Menu(category);
    menu->AddItem(firstEntry ? firstEntry : AppText("/Dialogs/CharacterWizardDialog/Generic=<Generic>"), 0,
                  kFirstEntry, 0, nullptr);
    PF_DirLister lister;
    for (const PF_Path& folder : CategoryFolders(category))
        lister.Add(folder.Buffer());
    while (const char* path = list.size() < kMostDocuments ? lister.GetNextFilePath() : nullptr) {
        const PF_DocumentFormatType type = PF_DocumentFormat::TypeForPath(path);
        const char* name = std::strrchr(path, '/');
        if (name && name[1] == '.')
            continue;  // hidden
        if (!PF_DocumentFormat::IsJSONBasedFormat(type) && !PF_DocumentFormat::IsLegacyFormat(type))
            continue;
        struct stat item {};
        if (stat(path, &item) != 0 || !S_ISREG(item.st_mode))
            continue;  // a folder or a FIFO named like a document
        auto doc = std::make_unique<ZavoDoc>();
        if (ZavoDocController* controller = ZavoDocController::sharedController())
            doc->fPathSources = controller->fPathResolver;
        doc->SetPath(path);
        menu->AddItem(doc->Path().BaseName().Buffer(), 0, kFirstDocument + static_cast<int>(list.size()), 0, nullptr);
        list.push_back({std::move(doc)});
    }
    popup->SetMenu(menu);
    return popup;
}

void CharacterWizardDialog::DocToMenu(ZavoDoc* doc, PF_PopupMenu* popup, const DocumentList& list)
{
    int id = kFirstEntry;
    if (doc) {
        size_t i = 0;
        while (i < list.size() && list[i].doc.get() != doc)
            ++i;
        if (i == list.size())
            return;
        id = kFirstDocument + static_cast<int>(i);
    }
    popup->Menu()->UncheckAll();
    popup->Menu()->SetChecked(id, true);
    popup->RedrawWidget();
}

ZavoDoc* CharacterWizardDialog::MenuToDoc(PF_PopupMenu* popup, DocumentList& list)
{
    const int id = popup->Menu()->FirstCheckedMsg();
    const int i = id - kFirstDocument;
    if (id <= kFirstEntry || i < 0 || i >= static_cast<int>(list.size()))
        return nullptr;
    return LoadedDocument(list[static_cast<size_t>(i)]);
}

// One that cannot be read counts as none, also when the failed read left some
// layers. None is read again, since every choice asks for it: a read of a
// document without layers would add its styles once more, and a file changed
// meanwhile would give another document.
ZavoDoc* CharacterWizardDialog::LoadedDocument(ListedDocument& entry)
{
    ZavoDoc* doc = entry.doc.get();
    if (!entry.read) {
        entry.read = true;
        (void)doc->Load(doc->Path().Buffer(), true, false, nullptr);
    }
    return doc->fLoadError ? nullptr : doc;
}

ZavoDoc* CharacterWizardDialog::DocByName(const char* name, DocumentList& list)
{
    if (list.empty())
        return nullptr;
    for (size_t i = list.size(); i-- > 0;)
        if (std::strcmp(FileName(*list[i].doc), name ? name : "") == 0)
            return LoadedDocument(list[i]);
    return LoadedDocument(list.front());
}
