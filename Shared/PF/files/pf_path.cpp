/*
 * Splits and joins paths as plain text and maps extensions to MIME types. The text methods build
 * on each other: AddFileNameSuffix reassembles Parent, BaseName and Extension, and
 * RenameOnConflict tries its results until one does not exist. Type passes a lower-cased extension
 * through several groups, where the first match wins, and Supertype cuts that result at its "/".
 * RenameOnConflict and Type also look at the file system, through ItemExists, IsSymbolicLink and
 * OriginalFile.
 */
#include "pf_path.h"

#include "pf_documentformat.h"

#include <cstring>

namespace {

constexpr int kMaxConflictSuffix = 10000;
constexpr const char* kUnknownType = "application/octet-stream";

struct ExtensionType {
    const char* fExtension;
    const char* fType;
};

// The other document families, matched after the main document extensions.
constexpr ExtensionType kDocumentTypes[] = {
    {"zavostyle", "application/x-vnd.pf_zavostyledoc"},
    {"orviastyle", "application/x-vnd.pf_zavostyledoc"},
    {"brellart", "application/x-vnd.pf_dorvdoc"},
    {"brellartx", "application/x-vnd.pf_dorvdoc"},
    {"brellartproj", "application/x-vnd.pf_dorvdoc"},
    {"dorv", "application/x-vnd.pf_dorvdoc"},
    {"glintreel", "application/x-vnd.pf_dorvdoc"},
    {"glintreelx", "application/x-vnd.pf_dorvdoc"},
    {"glintreelproj", "application/x-vnd.pf_dorvdoc"},
};

constexpr ExtensionType kMediaTypes[] = {
    {"json", "application/json"},
    {"gif", "image/gif"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"png", "image/png"},
    {"tga", "image/x-targa"},
    {"bmp", "image/x-bmp"},
    {"tif", "image/tiff"},
    {"tiff", "image/tiff"},
    {"psd", "image/x-photoshop"},
    {"webp", "image/webp"},
    {"exr", "image/x-exr"},
    {"svg", "image/svg+xml"},
    {"mov", "video/quicktime"},
    {"qt", "video/quicktime"},
    {"mpg", "video/mpeg"},
    {"mpeg", "video/mpeg"},
    {"mp4", "video/mpeg"},
    {"m4v", "video/mpeg"},
    {"avi", "video/x-msvideo"},
    {"wmv", "video/x-msvideo"},
    {"asf", "video/x-msvideo"},
    {"wm", "video/x-msvideo"},
    {"wav", "audio/x-wav"},
    {"au", "audio/basic"},
    {"snd", "audio/basic"},
    {"aif", "audio/x-aiff"},
    {"aiff", "audio/x-aiff"},
    {"aifc", "audio/x-aiff"},
    {"mp3", "audio/mpeg"},
    {"mp2", "audio/mpeg"},
    {"m4a", "audio/mpeg"},
    {"m4p", "audio/mpeg"},
    {"m4b", "audio/mpeg"},
    {"aac", "audio/mpeg"},
    {"mid", "audio/mid"},
    {"midi", "audio/mid"},
    {"ogg", "audio/ogg"},
    {"flac", "audio/flac"},
    {"ape", "audio/ape"},
    {"wma", "audio/x-ms-wma"},
};

// Compares exactly, case included, so the extension must arrive lower-cased and without its dot.
// Null means that no row matched and lets TypeForExtension go on to the next group.
template <size_t N>
const char* Lookup(const ExtensionType (&table)[N], const PF_String& extension)
{
    for (const ExtensionType& row : table) {
        if (std::strcmp(row.fExtension, extension.Buffer()) == 0)
            return row.fType;
    }
    return nullptr;
}

bool IsExportExtension(const PF_String& extension)
{
    constexpr PF_DocumentFormatType kExportTypes[] = {5, 14};
    for (PF_DocumentFormatType type : kExportTypes) {
        if (extension == PF_DocumentFormat::FileExtensionForType(type, false))
            return true;
    }
    return false;
}

const char* TypeForExtension(const PF_String& extension)
{
    if (extension == "txt")
        return "text/plain";
    if (PF_DocumentFormat::IsOrviaStudioExtension(extension))
        return "application/x-vnd.pf_zavodoc";
    if (const char* type = Lookup(kDocumentTypes, extension))
        return type;
    if (IsExportExtension(extension))
        return "application/x-vnd.pf_zavoexportdoc";
    if (const char* type = Lookup(kMediaTypes, extension))
        return type;
    return kUnknownType;
}

} // namespace

PF_Path::PF_Path() = default;

PF_Path::PF_Path(const char* text) : PF_String(text) {}

PF_Path::PF_Path(const PF_String& text) : PF_String(text) {}

PF_Path::PF_Path(const PF_Path& other) = default;

PF_Path::~PF_Path() = default;

PF_Path& PF_Path::operator=(const PF_Path& other)
{
    PF_String::operator=(other);
    return *this;
}

PF_Path& PF_Path::operator=(const PF_String& text)
{
    PF_String::operator=(text);
    return *this;
}

PF_Path& PF_Path::operator=(const char* text)
{
    PF_String::operator=(text);
    return *this;
}

const char* PF_Path::ClassName() const
{
    return "PF_Path";
}

bool PF_Path::IsSubClassOf(const char* name) const
{
    return name && (std::strcmp(name, "PF_Path") == 0 || PF_String::IsSubClassOf(name));
}

PF_Path PF_Path::Parent() const
{
    const int slash = ReverseFind('/');
    // Index 0 ("/a") and a missing slash ("a") both give the empty path, so a caller that must
    // keep the root folder has to test for it, as AddFileNameSuffix does.
    return slash > 0 ? PF_Path(Left(slash)) : PF_Path();
}

PF_Path& PF_Path::Append(const char* part)
{
    if (!part)
        return *this;
    const PF_String joined(part);  // `part` may point into this path's own buffer
    // An empty path gets no separator, which would turn a relative part into an absolute one: ""
    // and "b" give "b", "a" and "b" give "a/b".
    if (!IsEmpty() && !EndsWith("/") && !joined.BeginsWith("/"))
        *this += '/';
    *this += joined;
    return *this;
}

PF_String PF_Path::Name() const
{
    return RightAfter('/');
}

PF_String PF_Path::BaseName() const
{
    PF_String name = Name();
    if (name.IsEmpty())
        name = *this;
    if (name.Find('/') >= 0)
        name = name.RightAfter('/');
    const int dot = name.ReverseFind('.');
    return dot >= 0 ? name.Left(dot) : name;
}

PF_String PF_Path::Extension() const
{
    const int dot = ReverseFind('.');
    // A dot before the last slash belongs to a folder: in "/a.b/c" the dot is at 2 and the slash
    // at 4, so there is no extension.
    if (dot < 0 || dot < ReverseFind('/'))
        return PF_String();
    PF_String extension = Slice(dot + 1, -1);
    extension.ToLower();
    return extension;
}

void PF_Path::AddExtension(const char* extension)
{
    const PF_String added(extension);
    // Without this, "/a/b/" with "txt" would become "/a/b/.txt" instead of "/a/b.txt".
    if (EndsWith("/"))
        TruncateFromEnd(1);
    if (!EndsWith(".") && !added.BeginsWith("."))
        *this += '.';
    *this += added;
}

// With n 2 and separator "-", "/tmp/Photo.JPG" becomes "/tmp/Photo-2.jpg". A null separator puts
// the number straight after the base name.
PF_Path PF_Path::AddFileNameSuffix(int n, const char* separator) const
{
    PF_Path result = Parent();
    const PF_String baseName = BaseName();
    // A file directly in the root folder has an empty parent but must stay there.
    if (result.IsEmpty() && BeginsWith("/") && Find('/') == ReverseFind('/'))
        result = "/";
    else if (!result.IsEmpty() && !result.EndsWith("/") && !baseName.BeginsWith("/"))
        result += '/';
    result += baseName;
    if (separator)
        result += separator;
    result += n;
    const PF_String extension = Extension();
    if (!extension.IsEmpty())
        result += "." + extension;
    return result;
}

PF_Path PF_Path::RenameOnConflict(const char* separator) const
{
    if (!ItemExists())
        return *this;
    // Each candidate starts from this path, not from the previous candidate, so numbers do not
    // pile up: "a-1.txt", then "a-2.txt". The result reserves nothing; the name was free when
    // looked at.
    for (int i = 1; i <= kMaxConflictSuffix; ++i) {
        PF_Path candidate = AddFileNameSuffix(i, separator);
        if (!candidate.ItemExists())
            return candidate;
    }
    return PF_Path();
}

PF_String PF_Path::Type() const
{
    PF_String extension = RightAfter('.');
    extension.ToLower();
    // A link is typed by its target, whatever the link itself is called. When the target cannot be
    // resolved, OriginalFile returns this path unchanged and its own extension counts.
    if (IsSymbolicLink())
        extension = OriginalFile().Extension();
    return PF_String(TypeForExtension(extension));
}

PF_String PF_Path::Supertype() const
{
    const PF_String type = Type();
    const int slash = type.Find('/');
    return slash >= 0 ? type.Left(slash) : type;
}
