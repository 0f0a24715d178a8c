#pragma once
#include "pf_path.h"
#include "pf_string.h"

#include <set>

class PF_Error;
class ZavoDocReader;
class ZavoDocWriter;

// The named folders file references are stored relative to, so a project still
// opens after a move or on another machine. Kinds: 0 Absolute, 1 Custom (a
// user's content root), 2 Project (the document's folder), 3 Library, 4 Content,
// 5 Application.
class ZavoDocPathResolver {
public:
    enum Kind { kAbsolute = 0, kCustom = 1, kProject = 2, kLibrary = 3, kContent = 4, kApplication = 5 };

    struct Source {
        int fKind;
        PF_Path fFolder;  // never empty
        PF_String fName;
    };
    // By kind, then by folder in descending byte order, so a deeper folder comes
    // before one containing it; names take no part.
    struct PathComparator {
        bool operator()(const Source& a, const Source& b) const;
    };

    static const char* DefaultName(int kind);  // empty outside 0..5

    // A null name gives the kind's default name; an existing kind and folder stays as it is.
    void addSource(const char* folder, int kind, const char* name);
    void removeSource(const char* folder, int kind, const char* name);
    bool sourceExists(const char* folder, int kind, const char* name) const;
    PF_Path projectPath() const;  // the first Project folder, or empty
    // A stored relative path made absolute against the source named `relativeTo`
    // (the project folder when no source bears the name).
    PF_Path resolvePath(const char* path, const char* relativeTo) const;

    // The user's Custom sources, as kept in "SourceRoots.json" under "source_roots".
    void save(ZavoDocWriter& writer) const;
    void writeSources(ZavoDocWriter& writer, const char* key, int kind) const;
    void load(const ZavoDocReader& reader);
    void readSources(const ZavoDocReader& reader, const char* key, int kind);

    // The settings file of the user's Custom sources, "SourceRoots.json" in the
    // preferences folder: {"source_roots": {"custom_roots": [...]}}. Loading
    // adds the sources to the set; on a damaged file it gives false with the
    // reason in `error`, and the sources read before the fault stay. Saving
    // replaces the file only when the whole text was written.
    static constexpr const char* kSourceRootsFileName = "SourceRoots.json";
    [[nodiscard]] bool loadSourceRoots(const char* file, PF_Error** error);
    [[nodiscard]] bool saveSourceRoots(const char* file, PF_Error** error) const;

    std::set<Source, PathComparator> fSources;
};

// Adds the folder of the document at `path` as the Project source for as long as it lives.
class PathResolverInserter {
public:
    PathResolverInserter(ZavoDocPathResolver& resolver, const char* path, int kind);
    ~PathResolverInserter();
    PathResolverInserter(const PathResolverInserter&) = delete;
    PathResolverInserter& operator=(const PathResolverInserter&) = delete;

private:
    ZavoDocPathResolver& fResolver;
    PF_Path fFolder;
};
