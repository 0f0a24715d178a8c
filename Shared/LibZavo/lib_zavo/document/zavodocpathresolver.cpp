#include "zavodocpathresolver.h"

#include "zavodocreader.h"
#include "zavodocwriter.h"

#include <cstring>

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
    fSources.erase(Source {kind, PF_Path(folder), PF_String()});
}

bool ZavoDocPathResolver::sourceExists(const char* folder, int kind, const char*) const
{
    return fSources.count(Source {kind, PF_Path(folder), PF_String()}) > 0;
}

PF_Path ZavoDocPathResolver::projectPath() const
{
    for (const Source& source : fSources) {
        if (source.fKind == kProject)
            return source.fFolder;
    }
    return PF_Path();
}

PF_Path ZavoDocPathResolver::resolvePath(const char* path, const char* relativeTo) const
{
    const Source* named = nullptr;
    for (const Source& source : fSources) {
        if (std::strcmp(source.fName.Buffer(), relativeTo ? relativeTo : "") == 0) {
            named = &source;
            break;
        }
    }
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

PathResolverInserter::PathResolverInserter(ZavoDocPathResolver& resolver, const char* path, int)
    : fResolver(resolver), fFolder(PF_Path(path).Parent())
{
    fResolver.addSource(fFolder.Buffer(), ZavoDocPathResolver::kProject, nullptr);
}

PathResolverInserter::~PathResolverInserter()
{
    fResolver.removeSource(fFolder.Buffer(), ZavoDocPathResolver::kProject, nullptr);
}
