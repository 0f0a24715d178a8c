// The search for missing media files, and the list of the user's shared
// resource folders that it searches.
#include "zavoglobals.h"

#include "missingmedialog.h"
#include "pf_handler.h"
#include "pf_regularfile.h"
#include "pf_mainthreadhandoff.h"
#include "pf_message.h"
#include "pf_psdlayeridentifier.h"
#include "zavodoc.h"
#include "zavomessageids.h"

#include <algorithm>
#include <cstring>
#include <atomic>
#include <memory>
#include <string>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

PF_Path ZavoGlobals::DocumentSearchPath;
int ZavoGlobals::AdditionalSearchPaths = 0;
PF_Path ZavoGlobals::SearchPaths[ZavoGlobals::kMaxSearchPaths];
std::vector<PF_Path> ZavoGlobals::SharedUserResourceDirs;
PF_StringList ZavoGlobals::GatheredMediaSubfolderNames;

namespace {

std::atomic<PF_Handler*> gMissingMediaHandler{nullptr};
std::once_flag gSubfolderNamesFilled;

// The model has no string tables: the English text after "=" serves.
const char* DefaultText(const char* keyPath)
{
    const char* text = std::strchr(keyPath, '=');
    return text ? text + 1 : keyPath;
}

// The media path without its "*name*" tag, and the tag.
std::pair<PF_Path, PF_String> SplitTag(const PF_Path& path)
{
    const std::string text = path.Buffer();
    const size_t star = PF_PsdLayerIdentifier::OpeningStar(text);
    if (star == std::string::npos)
        return {path, PF_String()};
    return {PF_Path(text.substr(0, star).c_str()), PF_String(text.substr(star).c_str())};
}

// The folder part between the component named like the document and the file
// name, or empty; see LocateMissingMedia.
PF_String SubfolderBelowDocumentName(const PF_Path& base, const char* documentPath)
{
    const std::unique_ptr<PF_StringList> parts = static_cast<const PF_String&>(base).ComponentsSeparatedByString("/");
    const int n = parts->Count() - 1;
    if (parts->Count() < 3)
        return PF_String();
    const PF_String documentName = PF_Path(documentPath).BaseName();
    for (int j = n - 1; j >= 1; --j) {
        if (std::strcmp((*parts)[j], documentName.Buffer()) != 0)
            continue;
        PF_String sub;
        for (int k = j + 1; k <= n - 1; ++k) {
            if (k > j + 1)
                sub += "/";
            sub += (*parts)[k];
        }
        return sub;
    }
    return PF_String();
}

PF_Path Joined(const PF_Path& folder, const char* part, const char* name)
{
    PF_Path path(folder);
    if (part)
        path.Append(part);
    path.Append(name);
    return path;
}

// The candidates of the search, in the order they are tried.
std::vector<PF_Path> Candidates(const PF_Path& base, const char* documentPath)
{
    const PF_String name = base.Name();
    std::vector<PF_Path> candidates;
    // Without a document folder these would be names relative to the working
    // folder of the process, which has nothing to do with the document.
    if (!ZavoGlobals::DocumentSearchPath.IsEmpty()) {
        candidates.push_back(Joined(ZavoGlobals::DocumentSearchPath, nullptr, name.Buffer()));
        const PF_StringList& subfolders = ZavoGlobals::MediaSubfolderNames();
        for (int i = 0; i < subfolders.Count(); ++i)
            candidates.push_back(Joined(ZavoGlobals::DocumentSearchPath, subfolders[i], name.Buffer()));
    }
    if (ZavoGlobals::AdditionalSearchPaths >= 1) {
        for (const PF_Path& folder : ZavoGlobals::SearchPaths) {
            if (folder.IsEmpty())
                break;
            candidates.push_back(Joined(folder, nullptr, name.Buffer()));
        }
    }
    if (ZavoGlobals::SharedUserResourceDirs.empty())
        return candidates;
    const bool withDocument = documentPath && *documentPath;
    const PF_String sub = withDocument ? SubfolderBelowDocumentName(base, documentPath) : PF_String();
    const PF_String holder = base.Parent().Name();
    for (const PF_Path& shared : ZavoGlobals::SharedUserResourceDirs) {
        if (withDocument) {
            candidates.push_back(Joined(shared, sub.Buffer(), name.Buffer()));
            candidates.push_back(Joined(shared, holder.Buffer(), name.Buffer()));
        }
        candidates.push_back(Joined(shared, nullptr, name.Buffer()));
    }
    return candidates;
}

void MarkModified(ZavoDoc* doc)
{
    if (doc)
        doc->SetDirty();
}

// Hands the request to the registered handler on the main thread and waits
// until it has been handled; nobody is asked without a handler or main loop.
// The handler is looked up when the main thread gets to the request: the
// window that was registered when a worker asked may have gone meanwhile.
class MissingMediaRequest : public PF_MainThreadTask {
public:
    explicit MissingMediaRequest(PF_Message& request) : fRequest(request) {}
    void Run() override
    {
        if (PF_Handler* handler = gMissingMediaHandler.load())
            handler->HandleMessage(&fRequest);
    }

private:
    PF_Message& fRequest;
};

void AskTheUser(PF_Path& base, PF_Path& path, const PF_String& tag)
{
    if (!gMissingMediaHandler.load())
        return;
    PF_Message request(ZavoMessageId::kLocateMissingMediaRequest);
    request.Set("suffix", tag.Buffer());
    request.SetPtr("path", &base);
    request.SetPtr("locatePath", &path);
    MissingMediaRequest task(request);
    if (PF_MainThreadHandoff::IsMainThread()) {
        task.Run();
        return;
    }
    if (PF_MainThreadHandoff* handoff = PF_MainThreadHandoff::Installed())
        (void)handoff->RunAndWait(task);  // no main loop: nobody is asked
}

// A folder's identity on disk.
struct FolderId {
    dev_t device;
    ino_t inode;
    bool operator<(const FolderId& other) const
    {
        return device != other.device ? device < other.device : inode < other.inode;
    }
};

// The visible entries of a folder that are folders themselves (not links to
// folders), in name order.
std::vector<std::pair<PF_String, FolderId>> Subfolders(const PF_Path& folder)
{
    std::vector<std::pair<PF_String, FolderId>> found;
    DIR* listing = opendir(folder.Buffer());
    if (!listing)
        return found;
    while (const dirent* entry = readdir(listing)) {
        if (entry->d_name[0] == '.')
            continue;
        struct stat status;
        if (fstatat(dirfd(listing), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(status.st_mode))
            continue;
        found.emplace_back(PF_String(entry->d_name), FolderId{status.st_dev, status.st_ino});
    }
    closedir(listing);
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return std::strcmp(a.first.Buffer(), b.first.Buffer()) < 0; });
    return found;
}

}  // namespace

void ZavoGlobals::SetMissingMediaHandler(PF_Handler* handler)
{
    gMissingMediaHandler.store(handler);
}

const PF_StringList& ZavoGlobals::MediaSubfolderNames()
{
    std::call_once(gSubfolderNamesFilled, [] {
        if (GatheredMediaSubfolderNames.Count() > 0)
            return;
        for (const char* key : {"/Layers/ImageLayer/Images=Images", "/Layers/AudioLayer/Audio=Audio",
                                "/Layers/ImageLayer/Movies=Movies", "/Layers/ZavoLayer/Scripts=Scripts"})
            GatheredMediaSubfolderNames.Add(DefaultText(key));
    });
    return GatheredMediaSubfolderNames;
}

void ZavoGlobals::ForgetSearchPaths()
{
    AdditionalSearchPaths = 0;
    for (PF_Path& folder : SearchPaths)
        folder = PF_Path();
}

void ZavoGlobals::LocateMissingMedia(PF_Path& path, const char* documentPath, ZavoDoc* doc)
{
    auto [base, tag] = SplitTag(path);
    if (base.IsEmpty())
        return;
    // Only plain files are media: a FIFO or a device in their place would block
    // the reading for ever, so they count as missing.
    if (PF_RegularFile::Exists(base.Buffer()))
        return;
    if (AdditionalSearchPaths <= 0 && !AllowMissingMediaAlerts && SharedUserResourceDirs.empty()) {
        MissingMediaLog::Record(base.Buffer());
        return;
    }
    const PF_Path before(path);
    for (const PF_Path& candidate : Candidates(base, documentPath)) {
        if (PF_RegularFile::Exists(candidate.Buffer())) {
            path = candidate;
            static_cast<PF_String&>(path) += tag;
            MarkModified(doc);
            return;
        }
    }
    if (AllowMissingMediaAlerts)
        AskTheUser(base, path, tag);
    if (!(static_cast<const PF_String&>(path) == before.Buffer()))
        MarkModified(doc);
    else
        MissingMediaLog::Record(base.Buffer());
}

void ZavoGlobals::UpdateUserSharedResourceFoldersList(PF_Path* folder)
{
    PF_Path top;
    if (!folder) {
        SharedUserResourceDirs.clear();
        if (EditableFilesDir.IsEmpty())
            return;
        top = EditableFilesDir;
        top.Append("Shared Resources");
        struct stat status;
        if (stat(top.Buffer(), &status) != 0 || !S_ISDIR(status.st_mode))
            return;
        SharedUserResourceDirs.push_back(top);
        folder = &top;
    }
    // Depth first, each folder followed by its subfolders before its next
    // sibling. Links to folders are not followed and every folder is listed
    // once, so loops in the tree end.
    std::set<FolderId> visited;
    struct stat status;
    if (stat(folder->Buffer(), &status) == 0)
        visited.insert(FolderId{status.st_dev, status.st_ino});
    std::vector<PF_Path> pending;
    auto pushSubfolders = [&](const PF_Path& parent) {
        const auto subfolders = Subfolders(parent);
        for (auto it = subfolders.rbegin(); it != subfolders.rend(); ++it)
            if (visited.insert(it->second).second)
                pending.push_back(Joined(parent, nullptr, it->first.Buffer()));
    };
    pushSubfolders(*folder);
    while (!pending.empty()) {
        const PF_Path current = pending.back();
        pending.pop_back();
        SharedUserResourceDirs.push_back(current);
        pushSubfolders(current);
    }
}
