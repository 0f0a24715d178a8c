// ZavoWnd: the autosave path of the current document, the watching of its
// media files, and the window and document titles.
#include "zavownd.h"

#include "pf_app.h"
#include "pf_documentformat.h"
#include "pf_message.h"
#include "pf_notificationcenter.h"
#include "pf_pathmodifiednotifier.h"
#include "zavo.h"
#include "grouplayer.h"
#include "pf_stringlist.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavopanel.h"

#include <cctype>
#include <climits>
#include <memory>
#include <string>

namespace {

constexpr int kCompressedType = 1;
constexpr int kProjectType = 3;
constexpr size_t kMaxIdentifierLength = 64;
// An autosave name fits the system's limit with room for the backups' numbers ("_12").
constexpr size_t kMaxAutosaveName = NAME_MAX - 8;

// A document's identifier comes from its file: only hexadecimal digits and
// hyphens may become part of a file name.
bool IsSafeIdentifier(const PF_String& text)
{
    if (text.IsEmpty() || static_cast<size_t>(text.Length()) > kMaxIdentifierLength)
        return false;
    for (const char* c = text.Buffer(); *c; ++c) {
        if (!std::isxdigit(static_cast<unsigned char>(*c)) && *c != '-')
            return false;
    }
    return true;
}

// The first bytes of a name, at most `room` of them, never half a UTF-8 character.
std::string Shortened(std::string name, size_t room)
{
    if (name.size() <= room)
        return name;
    while (room > 0 && (static_cast<unsigned char>(name[room]) & 0xC0) == 0x80)
        --room;
    name.resize(room);
    return name;
}

// The identifier to name the autosave file by; a document whose own is unsafe
// gets a fresh one.
PF_String AutosaveIdentifier(ZavoDoc* doc)
{
    if (!IsSafeIdentifier(doc->fDocUUID)) {
        std::unique_ptr<PF_String> fresh(PF_App::UUID_String());
        doc->fDocUUID = fresh ? *fresh : PF_String("0");
    }
    return doc->fDocUUID;
}

}  // namespace

// Start-up offers only compressed and project documents for recovery, and
// clears away what else an ended editor left: an autosave under any other
// extension would be lost with it. The legacy text form also holds less.
PF_String ZavoWnd::AutosaveExtension()
{
    const int format = ZavoGlobals::ZavoDocumentFileFormat;
    return PF_DocumentFormat::FileExtensionForType(format == kProjectType ? kProjectType : kCompressedType, true);
}

// "Autosave_<name before its last dot>_<identifier><extension>" in the
// window's own autosave folder. Neither part may leave that folder: slashes
// leave the name, and an identifier that is not plain hexadecimal is replaced.
// A long name is shortened so that the file name stays within the system's limit.
void ZavoWnd::UpdateAutosavePath()
{
    const std::string extension = AutosaveExtension().Buffer();
    std::string name = "Autosave";
    if (fDoc) {
        PF_String base = fDoc->Name().LeftToLast('.');
        base.ReplaceString("/", "");
        const std::string identifier = AutosaveIdentifier(fDoc).Buffer();
        const size_t fixed = name.size() + 2 + identifier.size() + extension.size();
        const size_t room = kMaxAutosaveName > fixed ? kMaxAutosaveName - fixed : 0;
        name += "_" + Shortened(base.Buffer(), room) + "_" + identifier;
    } else {
        name += std::to_string(fCurDocIndex + 1);
    }
    name += extension;
    const PF_Path folder = OwnAutosaveFolder();
    fAutosavePath = folder;
    fAutosavePath.Append(name.c_str());
    if (folder.IsEmpty() || fAutosavePath.Parent() != folder)
        fAutosavePath = PF_Path();
}

void ZavoWnd::BeginWatchingDocumentPaths(ZavoDoc* doc)
{
    if (!doc)
        return;
    PF_StringList media;
    doc->GetAllMediaUsed(&media);
    for (int i = 0; i < media.Count(); ++i)
        PF_PathModifiedNotifier::sharedNotifier()->AddWatcher(this, 1504, doc, media[i]);
}

void ZavoWnd::SetApplicationTitle(const char* title)
{
    PF_String text;
    if (title && *title) {
        text = title;
        text += " - ";
    }
    text += gZavoAppName.IsEmpty() ? PF_String("Zavo") : gZavoAppName;
    SetTitle(text.Buffer());
}

void ZavoWnd::UpdateDocumentTitle(ZavoDoc* doc)
{
    PF_Message notice(AppNotice::kTitleChanged);
    notice.SetPtr("ZavoDoc", doc);
    PF_NotificationCenter::DefaultCenter()->PostNotification(notice);
    if (!fDocumentTabWnd || !doc)
        return;
    const int position = fDocumentTabWnd->DocumentPosition(doc);
    if (position < 0)
        return;
    fDocumentTabWnd->SetTabLabel(fDocumentTabWnd->TabShowing(position), doc->Name().Buffer());
}
