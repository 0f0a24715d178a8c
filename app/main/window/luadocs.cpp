#include "luadocs.h"

#include "pf_filestream.h"
#include "pf_regularfile.h"
#include "pf_path.h"

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr size_t kMaxLineLength = 1022;

enum class Record { kNone, kClass, kFunction, kVariable, kArgument, kConstant };

bool IsAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string Trimmed(const std::string& line)
{
    size_t first = 0, last = line.size();
    while (first < last && IsAsciiSpace(line[first]))
        ++first;
    while (last > first && IsAsciiSpace(line[last - 1]))
        --last;
    return line.substr(first, last - first);
}

std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Names and types from the file go into the page as text: "<", "&" and
// quotes in them (templates, references) must not become markup.
std::string Escaped(const std::string& text)
{
    std::string escaped;
    for (char c : text) {
        switch (c) {
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '&': escaped += "&amp;"; break;
        case '"': escaped += "&quot;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

// A page name as a link: any byte but the unreserved ones is percent-encoded,
// so that the link finds the file of that name.
std::string LinkTo(const std::string& pageName)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string link;
    for (unsigned char c : pageName) {
        const bool unreserved = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            link += static_cast<char>(c);
        } else {
            link += '%';
            link += kHex[c >> 4];
            link += kHex[c & 15];
        }
    }
    return link;
}

// The name of a class page: only a plain file name may come from the file.
bool IsSafePageName(const std::string& name)
{
    return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name.find("..") == std::string::npos && name[0] != '.';
}

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

// Reads lines ending at a line feed or a carriage return, so a CR LF pair
// gives an empty line between them; the last line needs no end.
class LineReader {
public:
    explicit LineReader(FILE* file) : fFile(file) {}
    // False at the end. A line longer than the limit is an error.
    bool Next(std::string& line)
    {
        line.clear();
        int c;
        while ((c = std::fgetc(fFile)) != EOF && c != '\n' && c != '\r') {
            if (line.size() == kMaxLineLength) {
                fTooLong = true;
                return false;
            }
            line.push_back(static_cast<char>(c));
        }
        return c != EOF || !line.empty();
    }
    bool fTooLong = false;

private:
    FILE* fFile;
};

// A class page, written while the file is read. Writes stop at the first
// failure, which is remembered.
class Page {
public:
    bool IsOpen() const { return fStream != nullptr; }
    bool Open(const PF_Path& path)
    {
        fStream = std::make_unique<PF_FileStream>();
        fPath = path;
        if (fStream->Open(path.Buffer(), "w+") != 0)
            fFailed = true;
        return !fFailed;
    }
    PF_IoStream& Stream() { return *fStream; }
    void Write(const std::string& text)
    {
        if (fStream && !fFailed &&
            fStream->WriteBytes(text.data(), static_cast<int>(text.size())) != static_cast<int>(text.size()))
            fFailed = true;
    }
    void MarkFailed() { fFailed = true; }
    // Writes the footer and closes; false when anything of the page failed.
    bool Finish()
    {
        if (!fStream)
            return true;
        Write("\n</body>\n\n</html>\n");
        const bool closed = fStream->Close(nullptr);
        fStream.reset();
        const bool ok = closed && !fFailed;
        fFailed = false;
        return ok;
    }
    const PF_Path& Path() const { return fPath; }

private:
    std::unique_ptr<PF_FileStream> fStream;
    PF_Path fPath;
    bool fFailed = false;
};

// Which file a path names, so that a page never takes the place of the
// structure file it is made from (under its name, a link or a hard link).
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool known = false;
    static FileIdentity Of(FILE* file)
    {
        struct stat status {};
        FileIdentity identity;
        if (fstat(fileno(file), &status) == 0)
            identity = {status.st_dev, status.st_ino, true};
        return identity;
    }
    bool Names(const PF_Path& path) const
    {
        struct stat status {};
        return known && stat(path.Buffer(), &status) == 0 && status.st_dev == device && status.st_ino == inode;
    }
};

class DocsBuilder {
public:
    DocsBuilder(const PF_Path& folder, FileIdentity structure) : fFolder(folder), fStructure(structure) {}

    void Handle(const std::string& line)
    {
        if (line == "Class{")
            BeginClass();
        else if (line == "Function{")
            BeginMember(fShownFunctions, "Member Functions", Record::kFunction);
        else if (line == "Variable{")
            BeginMember(fShownVariables, "Member Variables", Record::kVariable);
        else if (line == "Declaration{")
            BeginArgument();
        else if (line == "Define{")
            fRecord = Record::kConstant;
        else
            Field(line);
    }
    void Finish() { FinishPage(); }

    std::string fError;

private:
    void Fail(const std::string& reason)
    {
        if (fError.empty())
            fError = reason;
    }
    void FinishPage()
    {
        if (fPage.IsOpen() && !fPage.Finish())
            Fail(std::string("Could not write ") + fPage.Path().Buffer());
    }
    void BeginClass()
    {
        FinishPage();
        fClass.clear();
        fRecord = Record::kClass;
        fShownFunctions = fShownVariables = false;
    }
    void BeginMember(bool& shown, const char* heading, Record record)
    {
        if (!shown) {
            fPage.Write(std::string("\n<h2>") + heading + "</h2>\n");
            shown = true;
        }
        fName.clear();
        fType = "void";
        fRecord = record;
    }
    void BeginArgument()
    {
        fArgumentName.clear();
        fArgumentType = "void";
        fRecord = Record::kArgument;
    }
    void Field(const std::string& line)
    {
        const std::string key = line.substr(0, line.find(' '));
        const std::string value = ExtractValue(PF_String(line.c_str())).Buffer();
        if (key == "type")
            TypeField(value);
        else if (key == "name")
            NameField(value);
        else if (key == "lname")
            ScriptNameField(value);
        else if (key == "btype" && fRecord == Record::kClass)
            BaseField(value);
    }
    void TypeField(const std::string& value)
    {
        if (value.empty())
            return;
        const std::string shown = value == "const char*" ? "string" : value;
        if (fRecord == Record::kArgument)
            fArgumentType = shown;
        else if (fRecord == Record::kVariable || fRecord == Record::kFunction)
            fType = shown;
    }
    void NameField(const std::string& value)
    {
        if (value.empty())
            return;
        if (fRecord == Record::kVariable) {
            fName = value;
            fPage.Write("\n\n\n\n\n<hr>\n<span class=variable>" + Escaped(fName) + " (" + Escaped(fType) +
                        ")</span>\n\n"
                        "<p class=indented>\n***variable description\n</p>\n");
        } else if (fRecord == Record::kArgument) {
            fArgumentName = value;
            fPage.Write("<span class=argument>" + Escaped(fArgumentName) + " (" + Escaped(fArgumentType) +
                        "): ***argument description</span>\n");
        }
    }
    void ScriptNameField(const std::string& value)
    {
        if (value.empty())
            return;
        if (fRecord == Record::kClass) {
            fClass = value;
        } else if (fRecord == Record::kFunction && fName.empty()) {
            fName = value;
            if (fName == "new" || fName == "delete")
                return;
            fPage.Write("\n\n\n\n\n<hr>\n<span class=function>" + Escaped(fType) + " " + Escaped(fName) +
                        "()</span>\n\n"
                        "<p class=indented>\n***function description\n</p>\n\n");
            fPage.Write(fType == "void" ? std::string("<span class=argument>Return value: none</span>")
                                        : "<span class=argument>Return value (" + Escaped(fType) +
                                                  "): ***description</span>");
            fPage.Write("\n");
        }
    }
    void BaseField(const std::string& value)
    {
        fBase = value;
        if (fPage.IsOpen() || fClass.empty())
            return;
        if (!IsSafePageName(fClass)) {
            Fail("The class name \"" + fClass + "\" cannot name a page");
            return;
        }
        PF_Path path(fFolder);
        path.Append((Lower(fClass) + ".html").c_str());
        if (fStructure.Names(path)) {
            Fail("The page of the class \"" + fClass + "\" would replace the structure file");
            return;
        }
        if (!fPage.Open(path) || !ExportHeader(fPage.Stream(), fClass.c_str(), fBase.empty() ? nullptr : fBase.c_str()))
            fPage.MarkFailed();
    }

    PF_Path fFolder;
    FileIdentity fStructure;
    Page fPage;
    Record fRecord = Record::kNone;
    std::string fClass, fBase;
    bool fShownFunctions = false, fShownVariables = false;
    std::string fName, fType;  // of the current function or variable
    std::string fArgumentName, fArgumentType;
};

}  // namespace

PF_String ExtractValue(const PF_String& line)
{
    const std::string text = line.Buffer();
    const size_t first = text.find('\'');
    const size_t last = text.rfind('\'');
    if (first == std::string::npos || last <= first + 1)
        return PF_String();
    return PF_String(text.substr(first + 1, last - first - 1).c_str());
}

bool ExportHeader(PF_IoStream& page, const char* className, const char* parentClassName)
{
    const std::string name = Escaped(className ? className : "");
    std::string items[] = {
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n",
        "<html>\n\n",
        "<head>\n",
        "\t<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n",
        "\t<title>Zavo Scripting</title>\n",
        "\t<link rel=stylesheet type=\"text/css\" href=\"../scripting.css\">\n",
        "</head>\n\n",
        "<body>\n\n",
        "<div id=masthead>\n",
        "<h1>Class: " + name + "</h1>\n",
        parentClassName ? "<span class=subtitle>Parent class: <a href=\"" + LinkTo(Lower(parentClassName) + ".html") +
                              "\">" + Escaped(parentClassName) + "</a></span>\n"
                        : std::string(),
        "</div>\n\n",
        "<p class=indented>\n",
        "The " + name + " class...***\n",
        "</p>\n\n",
    };
    for (const std::string& item : items)
        if (page.WriteBytes(item.data(), static_cast<int>(item.size())) != static_cast<int>(item.size()))
            return false;
    return true;
}

bool BuildLuaDocs(const char* path, PF_String* error, const std::atomic<bool>* cancel)
{
    const std::unique_ptr<FILE, FileCloser> file(path ? PF_RegularFile::OpenForReading(path) : nullptr);
    if (!file) {
        if (error)
            *error = PF_String::StringWithFormat("Could not open %s", path ? path : "");
        return false;
    }
    DocsBuilder builder(PF_Path(path).Parent(), FileIdentity::Of(file.get()));
    LineReader reader(file.get());
    std::string line;
    int number = 0;
    while (!(cancel && cancel->load()) && reader.Next(line)) {
        ++number;
        builder.Handle(Trimmed(line));
    }
    builder.Finish();
    if (reader.fTooLong)
        builder.fError = "Line " + std::to_string(number + 1) + " is longer than " + std::to_string(kMaxLineLength) +
                         " characters; the rest of the file was not read";
    else if (std::ferror(file.get()))
        builder.fError = "The structure file could not be read";
    if (error && !builder.fError.empty())
        *error = builder.fError.c_str();
    return builder.fError.empty();
}
