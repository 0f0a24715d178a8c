/*
 * Keeps a sorted set of named folders and turns a stored path plus a folder name into a full path.
 * The order of the set decides between candidates: lookups take the first match, so a lower kind
 * wins over a higher one. Custom folders go to and from a JSON settings file through save() and
 * load(), which loadSourceRoots() and saveSourceRoots() wrap with the file handling.
 * PathResolverInserter adds a document's folder for the length of a scope.
 */
#include "zavodocpathresolver.h"

#include "zavodocreader.h"
#include "zavodocwriter.h"

#include "pf_error.h"
#include "pf_filestream.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

bool ZavoDocPathResolver::PathComparator::operator()(const Source& a, const Source& b) const
{
    if (a.fKind != b.fKind)
        return a.fKind < b.fKind;
    return std::strcmp(a.fFolder.Buffer(), b.fFolder.Buffer()) > 0;
}

const char* ZavoDocPathResolver::DefaultName(int kind)
{
    static const char* const kNames[] = {"Absolute", "Custom", "Project", "Library", "Content", "Application"};
    return kind >= 0 && kind <= 5 ? kNames[kind] : "";
}

void ZavoDocPathResolver::addSource(const char* folder, int kind, const char* name)
{
    if (!folder || !*folder)
        return;
    fSources.insert(Source {kind, PF_Path(folder), PF_String(name ? name : DefaultName(kind))});
}

void ZavoDocPathResolver::removeSource(const char* folder, int kind, const char*)
{
    // The comparator ignores names, so an empty name finds the entry whatever name it was added
    // under.
    fSources.erase(Source {kind, PF_Path(folder), PF_String()});
}

bool ZavoDocPathResolver::sourceExists(const char* folder, int kind, const char*) const
{
    return fSources.count(Source {kind, PF_Path(folder), PF_String()}) > 0;
}

PF_Path ZavoDocPathResolver::projectPath() const
{
    // With "/a" and "/a/b" both present as Project folders, "/a/b" sorts first and is the one
    // returned.
    for (const Source& source : fSources) {
        if (source.fKind == kProject)
            return source.fFolder;
    }
    return PF_Path();
}

PF_Path ZavoDocPathResolver::resolvePath(const char* path, const char* relativeTo) const
{
    // If a Custom and a Library source share a name, the Custom one is taken, as kind 1 sorts
    // before 3.
    const Source* named = nullptr;
    for (const Source& source : fSources) {
        if (std::strcmp(source.fName.Buffer(), relativeTo ? relativeTo : "") == 0) {
            named = &source;
            break;
        }
    }
    // "/x/a.png" and "C:/a.png" are returned as they are, even when `relativeTo` names a source.
    // path[0] is tested before path[1], so an empty path is not read past its end.
    const bool absolute = path[0] == '/' || (path[0] && path[1] == ':');
    if (absolute || (named && named->fKind == kAbsolute))
        return PF_Path(path);
    PF_Path folder = named ? named->fFolder : projectPath();
    folder.Append(path);
    return folder;
}

void ZavoDocPathResolver::save(ZavoDocWriter& writer) const
{
    writeSources(writer, "custom_roots", kCustom);
}

void ZavoDocPathResolver::writeSources(ZavoDocWriter& writer, const char* key, int kind) const
{
    writer.writeKey(key);
    writer.startArray();
    for (const Source& source : fSources) {
        if (source.fKind != kind || source.fName.IsEmpty())
            continue;
        writer.startObject();
        writer.writeValue("path", PF_Path(source.fFolder));
        writer.writeValue("relativeTo", DefaultName(kind));
        writer.writeValue("name", source.fName.Buffer());
        writer.endObject();
    }
    writer.endArray();
}

void ZavoDocPathResolver::load(const ZavoDocReader& reader)
{
    readSources(reader, "custom_roots", kCustom);
}

void ZavoDocPathResolver::readSources(const ZavoDocReader& reader, const char* key, int kind)
{
    // The kind comes from the caller; the stored "relativeTo" is not read back. An element without
    // "path" throws and ends the loop.
    reader.readArray(key, false, [&](unsigned int) {
        reader.readObject(true, [&] {
            PF_Path folder;
            PF_String name;
            reader.readValue("path", folder, true, false);
            reader.readValue("name", name, false);
            addSource(folder.Buffer(), kind, name.Buffer());
        });
    });
}

// Gives false so that callers can return it directly; the status from Open() becomes the code of
// the error.
static bool OpenFailed(int status, const char* file, PF_Error** error)
{
    if (error) {
        const std::string reason = std::string("Cannot open ") + (file ? file : "");
        *error = PF_Error::errorWithCodeAndReason(status, reason.c_str(), PF_FileStream::kErrorDomain);
    }
    return false;
}

bool ZavoDocPathResolver::loadSourceRoots(const char* file, PF_Error** error)
{
    PF_FileStream stream;
    if (const int status = stream.Open(file, "rb"); status != 0)
        return OpenFailed(status, file, error);
    // Negative results of FileSize() and ReadBytes() count as 0, since -1 cast to size_t would
    // become a huge size.
    std::vector<char> text(static_cast<size_t>(std::max(0, stream.FileSize())));
    const int length = text.empty() ? 0 : stream.ReadBytes(text.data(), static_cast<int>(text.size()));
    stream.Close();
    ZavoDocReader reader;
    if (!reader.load(text.data(), static_cast<size_t>(std::max(0, length)), error))
        return false;
    // Both the "source_roots" object and the array in it are optional: a file without them loads
    // successfully and adds nothing.
    return ZavoDocReader::catchReadFailures([&] { reader.readObject("source_roots", false, [&] { load(reader); }); },
                                            error);
}

bool ZavoDocPathResolver::saveSourceRoots(const char* file, PF_Error** error) const
{
    // The whole text is built in memory before the file is opened.
    ZavoDocWriter writer(false);
    writer.startObject();
    writer.writeKey("source_roots");
    writer.startObject();
    save(writer);
    writer.endObject();
    writer.endObject();
    PF_FileStream stream;
    if (const int status = stream.Open(file, "wb"); status != 0)
        return OpenFailed(status, file, error);
    stream.WriteBytes(writer.text(), static_cast<int>(writer.length()));
    return stream.Close(error);
}

PathResolverInserter::PathResolverInserter(ZavoDocPathResolver& resolver, const char* path, int)
    : fResolver(resolver), fFolder(PF_Path(path).Parent())
{
    // For "/work/a.json" the folder added is "/work". The resolver is held by reference and must
    // outlive this object.
    fResolver.addSource(fFolder.Buffer(), ZavoDocPathResolver::kProject, nullptr);
}

PathResolverInserter::~PathResolverInserter()
{
    fResolver.removeSource(fFolder.Buffer(), ZavoDocPathResolver::kProject, nullptr);
}
