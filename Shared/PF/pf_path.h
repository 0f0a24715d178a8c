#pragma once
#include "pf_string.h"

// A file-system path: a POSIX path in UTF-8 with "/" as the only separator. The
// text is kept exactly as given; nothing is normalised on assignment.
class PF_Path : public PF_String {
public:
    PF_Path();
    PF_Path(const char* text);  // null gives the empty path
    PF_Path(const PF_String& text);
    PF_Path(const PF_Path& other);
    ~PF_Path() override;

    PF_Path& operator=(const PF_Path& other);
    PF_Path& operator=(const PF_String& text);
    PF_Path& operator=(const char* text);  // null empties the path

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;

    // Path arithmetic on the text alone.

    // The text before the last "/"; empty when that "/" is the first character or missing.
    PF_Path Parent() const;
    // Joins one component with a single "/" unless one is already there; null does nothing.
    PF_Path& Append(const char* part);
    using PF_String::Append;
    // The text after the last "/" (empty without one or when the path ends with "/").
    PF_String Name() const;
    // The file name without its last extension.
    PF_String BaseName() const;
    // The lower-cased text after the last "." of the last component, or empty.
    PF_String Extension() const;
    void AddExtension(const char* extension);

    // Names for new files.

    // The path with separator and n added to the base name; the extension is lower-cased.
    PF_Path AddFileNameSuffix(int n, const char* separator) const;
    // The path itself when nothing exists there, else the first free numbered variant
    // (1 to 10000); empty when all of them are taken, so nothing is overwritten.
    PF_Path RenameOnConflict(const char* separator) const;
    // A new random UUID text: 36 upper-case hexadecimal digits and dashes; empty on failure.
    static PF_Path UniqueFileName();

    // Resolution against the file system.

    // Expands a leading "~" (then standardises) and makes a relative path absolute.
    void AbsolutePath();
    // The path with every symbolic link resolved; unchanged when that is impossible.
    PF_Path OriginalFile() const;
    // The name a file manager shows for the item.
    PF_String DisplayName() const;

    // The MIME type by extension ("application/octet-stream" when unknown), and the part before its "/".
    PF_String Type() const;
    PF_String Supertype() const;

private:
    bool ItemExists() const;      // anything at the path, symbolic links followed
    bool IsSymbolicLink() const;  // the last component itself is a symbolic link
};
