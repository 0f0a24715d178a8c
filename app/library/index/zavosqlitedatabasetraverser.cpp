#include "zavosqlitedatabasetraverser.h"

#include "bpath.h"
#include "kqsqlitedatabase.h"
#include "pf_documentformat.h"
#include "pf_path.h"
#include "zavolibrary.h"
#include "zavosqlitedatabaseagent.h"

#include <sys/stat.h>

#include <cstring>
#include <string>

namespace {

// Without the dot; empty when the name has no "." after its first character, the
// rule by which the label lost its extension.
std::string ExtensionOf(const char* path)
{
    const char* dot = std::strrchr(path, '.');
    const char* slash = std::strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    if (!dot || dot <= name)
        return {};
    return dot + 1;
}

}  // namespace

namespace {

// The pairs of a row with empty label and address. Kept per thread: copies of
// its strings then share their buffers instead of allocating.
const KQSQLiteDatabaseAgent::FieldValuePairs& RowTemplate(bool isDir)
{
    thread_local const KQSQLiteDatabaseAgent::FieldValuePairs templates[2] = {
        ZavoSQLiteDatabaseTraverser::BuildEmptyRow(false), ZavoSQLiteDatabaseTraverser::BuildEmptyRow(true)};
    return templates[isDir ? 1 : 0];
}

}  // namespace

void ZavoSQLiteDatabaseTraverser::BuildPhase1FieldsAndValues(const char* uri, const char* label, bool isDir,
                                                             KQSQLiteDatabaseAgent::FieldValuePairs& pairs)
{
    const KQSQLiteDatabaseAgent::FieldValuePairs& row = RowTemplate(isDir);
    for (size_t i = 0; i < row.Count(); ++i)
        pairs.Append(row[i]);
    const size_t first = pairs.Count() - row.Count();
    pairs[first].fValue.fText = label;
    pairs[first + 1].fValue.fText = uri;
}

KQSQLiteDatabaseAgent::FieldValuePairs ZavoSQLiteDatabaseTraverser::BuildEmptyRow(bool isDir)
{
    using Agent = ZavoSQLiteDatabaseAgent;
    using Value = KQSQLiteDatabaseAgent::Value;
    KQSQLiteDatabaseAgent::FieldValuePairs pairs(4, 20);
    auto add = [&pairs](const char* field, const Value& value) { pairs.Append({BString(field), value}); };
    add(Agent::DBDEF_resource_label, Value::Text(""));
    add(Agent::DBDEF_resource_uri, Value::Text(""));
    add(Agent::DBDEF_resource_thumbnail, Value::Text(""));
    add(Agent::DBDEF_resource_description, Value::Text(""));
    if (isDir) {
        add(Agent::DBDEF_resource_isDir, Value::Integer(1));
    } else {
        add(Agent::DBDEF_resource_user_comments, Value::Text(""));
        add(Agent::DBDEF_resource_framerate, Value::Text(""));
    }
    for (const char* field : {Agent::DBDEF_resource_creator, Agent::DBDEF_resource_dc_type,
                              Agent::DBDEF_resource_dc_title, Agent::DBDEF_resource_dc_contributor,
                              Agent::DBDEF_resource_dc_rights, Agent::DBDEF_resource_dc_rightsholder,
                              Agent::DBDEF_resource_dc_created, Agent::DBDEF_resource_dc_hasVersion,
                              Agent::DBDEF_resource_dc_audience, Agent::DBDEF_resource_dc_instructionalMethod,
                              Agent::DBDEF_resource_dc_subject, Agent::DBDEF_resource_dc_requires})
        add(field, Value::Text(""));
    return pairs;
}

int64_t ZavoSQLiteDatabaseTraverser::GetPathSystemModTime(const BPath& path)
{
    struct stat status;
    if (lstat(path.GivenPath().String(), &status) != 0)
        return 0;
    return static_cast<int64_t>(status.st_mtim.tv_sec);
}

namespace {

// Whether the name and place of a file make it content, by extension or media type.
bool IsContentName(const PF_Path& file)
{
    if (file.Parent().Name() == PF_String(ZavoLibrary::kLibraryDataFolderName))
        return false;
    const PF_String extension = file.Extension();
    static constexpr const char* kContentExtensions[] = {
        "zavo",          "brellart",   "brellartx",  "brellartproj", "dorv", "glintreel", "glintreelx",
        "glintreelproj", "zavostyle", "orviastyle", "zavoaction"};
    for (const char* known : kContentExtensions) {
        if (extension == PF_String(known))
            return true;
    }
    if (PF_DocumentFormat::IsOrviaStudioExtension(extension))
        return true;
    const PF_String supertype = file.Supertype();
    if (supertype == PF_String("image"))
        return !(extension == PF_String("png") && ZavoLibrary::IsLibraryThumbnailImage(file));
    return supertype == PF_String("video") || supertype == PF_String("audio");
}

// A link is content only through what it leads to: one leading nowhere, to a
// folder, a pipe or a device would be a search result that can never open.
bool LeadsToARegularFile(const char* path)
{
    struct stat status;
    return stat(path, &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

bool ZavoSQLiteDatabaseTraverser::IsIndexedFile(const BPath& path)
{
    const PF_Path file(path.GivenPath().String());
    return IsContentName(file) && LeadsToARegularFile(path.GivenPath().String());
}

bool ZavoSQLiteDatabaseTraverser::FileTypeOk(const BPath& path, int flags)
{
    return (flags & kFile) && IsIndexedFile(path);
}

bool ZavoSQLiteDatabaseTraverser::DirOk(const BString& name, int flags)
{
    return (flags & kFolder) && DirWalked(name);
}

// The data folder holds generated and custom thumbnails, never content.
bool ZavoSQLiteDatabaseTraverser::DirWalked(const BString& name)
{
    return !(name == ZavoLibrary::kLibraryDataFolderName);
}

void ZavoSQLiteDatabaseTraverser::UpdatePhase(const BPath& path, const BString& label, bool isDir)
{
    KQSQLiteDatabaseAgent* agent = Agent();
    if (!agent || (Phase() != ePhase1 && Phase() != ePhase2) || (Phase() == ePhase2 && isDir))
        return;
    const std::string address = ZavoSQLiteDatabaseAgent::AddressOfPath(path.FullPath().String());
    std::string fullLabel = label.String();
    if (!isDir) {
        if (const std::string extension = ExtensionOf(path.GivenPath().String()); !extension.empty())
            fullLabel += "." + extension;
    }
    // One queued statement per entry: an existing row is kept in the second phase
    // and rewritten in the first, without a query of its own.
    KQSQLiteDatabaseAgent::FieldValuePairs pairs(4, 20);
    BuildPhase1FieldsAndValues(address.c_str(), fullLabel.c_str(), isDir, pairs);
    agent->InsertResource(pairs, Phase() == ePhase1 ? KQSQLiteDatabaseAgent::OnExisting::kRewrite
                                                    : KQSQLiteDatabaseAgent::OnExisting::kKeep);
}
