// The scripting reference pages made from a structure file: the pages'
// text, checked by tidy as HTML, and the files whose names or lines the
// generator refuses.
#include "luadocs.h"

#include "filesizelimit.h"
#include "pf_iostream.h"
#include "pf_ui_fixture.h"
#include "runprogram.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// The head of a page for Widget without a parent, as the pages begin.
const std::string kHead = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n"
                          "<html>\n\n<head>\n"
                          "\t<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n"
                          "\t<title>Zavo Scripting</title>\n"
                          "\t<link rel=stylesheet type=\"text/css\" href=\"../scripting.css\">\n"
                          "</head>\n\n<body>\n\n<div id=masthead>\n<h1>Class: Widget</h1>\n</div>\n\n"
                          "<p class=indented>\nThe Widget class...***\n</p>\n\n";
const std::string kFooter = "\n</body>\n\n</html>\n";

class LuaDocsTest : public PF_UiFolderTest {
protected:
    // Writes the structure file in `folder` (made first) and builds the pages.
    bool Build(const std::string& text, const std::string& folder = "Docs", PF_String* error = nullptr)
    {
        fs::create_directories(At(folder));
        fStructure = At(folder + "/structure.txt");
        std::ofstream(fStructure, std::ios::binary) << text;
        return BuildLuaDocs(fStructure.c_str(), error);
    }
    std::string Page(const std::string& name, const std::string& folder = "Docs") const
    {
        return ReadFile(At(folder + "/" + name));
    }
    std::string fStructure;
};

}  // namespace

TEST_F(LuaDocsTest, AClassWithNothingHasTheHeadAndTheFooterOnly)
{
    ASSERT_TRUE(Build("Class{\n  lname = 'Widget',\n  btype = '',\n}\n"));
    EXPECT_EQ(Page("widget.html"), kHead + kFooter);
}

TEST_F(LuaDocsTest, MembersArgumentsAndTypesAsScriptsSeeThem)
{
    const std::string structure = "Class{\n"
                                  "\tlname = 'Widget',\n"
                                  "\tbtype = 'View',\n"
                                  "\tbtype = 'Other',\n"  // a second base opens no second page
                                  "\tFunction{\n"
                                  "\t\tlname = 'new',\n"
                                  "\t\tDeclaration{\n\t\t\ttype = 'int',\n\t\t\tname = 'size',\n\t\t}\n"
                                  "\t}\n"
                                  "\tFunction{\n"
                                  "\t\ttype = 'const char*',\n"
                                  "\t\tlname = 'Label',\n"
                                  "\t\tlname = 'label',\n"  // later names of one function are ignored
                                  "\t\tDeclaration{\n\t\t\ttype = 'const char*',\n\t\t\tname = 'text',\n\t\t}\n"
                                  "\t}\n"
                                  "\tFunction{\n\t\tlname = 'Redraw',\n\t}\n"
                                  "\tVariable{\n\t\ttype = 'const char*',\n\t\tname = 'fTitle',\n\t}\n"
                                  "\tDefine{\n\t\tname = 'kMax',\n\t}\n"
                                  "}\n";
    ASSERT_TRUE(Build(structure));
    const std::string page = Page("widget.html");
    EXPECT_NE(page.find("<h1>Class: Widget</h1>\n<span class=subtitle>Parent class: <a href=\"view.html\">View</a>"
                        "</span>\n</div>"),
              std::string::npos)
        << page;
    EXPECT_EQ(page.find("other.html"), std::string::npos);
    EXPECT_EQ(page.find("new()"), std::string::npos);
    const std::string members =
        "\n<h2>Member Functions</h2>\n"
        "<span class=argument>size (int): ***argument description</span>\n"
        "\n\n\n\n\n<hr>\n<span class=function>string Label()</span>\n\n<p class=indented>\n"
        "***function description\n</p>\n\n<span class=argument>Return value (string): ***description</span>\n"
        "<span class=argument>text (string): ***argument description</span>\n"
        "\n\n\n\n\n<hr>\n<span class=function>void Redraw()</span>\n\n<p class=indented>\n"
        "***function description\n</p>\n\n<span class=argument>Return value: none</span>\n"
        "\n<h2>Member Variables</h2>\n"
        "\n\n\n\n\n<hr>\n<span class=variable>fTitle (string)</span>\n\n<p class=indented>\n"
        "***variable description\n</p>\n";
    EXPECT_NE(page.find(members + kFooter), std::string::npos) << page;
    // One page: the second base class made none.
    EXPECT_EQ(std::distance(fs::directory_iterator(At("Docs")), fs::directory_iterator()), 2);

    if (access("/usr/bin/tidy", X_OK) != 0)
        GTEST_SKIP() << "tidy is not installed";
    bool ok = false;
    const std::string report = RunProgram({"/usr/bin/tidy", "-q", "-e", At("Docs/widget.html")}, &ok);
    EXPECT_TRUE(ok) << report;  // neither errors nor warnings
}

// Types such as templates and references, and names with quotes, are text on
// the page, not markup.
TEST_F(LuaDocsTest, MarkupCharactersInNamesAndTypesAreShownAsText)
{
    ASSERT_TRUE(Build("Class{\n"
                      "lname = 'Widget',\n"
                      "btype = 'View\"<b>',\n"
                      "Function{\ntype = 'PF_Array<int>&',\nlname = 'Items',\n"
                      "Declaration{\ntype = 'std::map<int, R&D>',\nname = 'a<b',\n}\n}\n"
                      "Variable{\ntype = 'Pair<int,int>',\nname = 'fPair',\n}\n"
                      "}\n"));
    const std::string page = Page("widget.html");
    EXPECT_NE(page.find("<a href=\"view%22%3Cb%3E.html\">View&quot;&lt;b&gt;</a>"), std::string::npos) << page;
    EXPECT_NE(page.find("<span class=function>PF_Array&lt;int&gt;&amp; Items()</span>"), std::string::npos) << page;
    EXPECT_NE(page.find("Return value (PF_Array&lt;int&gt;&amp;): ***description"), std::string::npos) << page;
    EXPECT_NE(page.find("<span class=argument>a&lt;b (std::map&lt;int, R&amp;D&gt;): "), std::string::npos) << page;
    EXPECT_NE(page.find("<span class=variable>fPair (Pair&lt;int,int&gt;)</span>"), std::string::npos) << page;
    EXPECT_EQ(page.find("<b>"), std::string::npos) << page;

    if (access("/usr/bin/tidy", X_OK) != 0)
        GTEST_SKIP() << "tidy is not installed";
    bool ok = false;
    const std::string report = RunProgram({"/usr/bin/tidy", "-q", "-e", At("Docs/widget.html")}, &ok);
    EXPECT_TRUE(ok) << report;
}

TEST_F(LuaDocsTest, LineEndsAndTheLastLine)
{
    const struct {
        const char* what;
        std::string text;
    } kFiles[] = {
        {"carriage returns", "Class{\r\nlname = 'Widget',\r\nbtype = '',\r\n}\r\n"},
        {"no final line feed", "Class{\nlname = 'Widget',\nbtype = ''"},
        {"spaces around", "   Class{   \n\t lname = 'Widget',\t\n  btype = ''  \n"},
    };
    for (const auto& file : kFiles) {
        SCOPED_TRACE(file.what);
        fs::remove_all(At("Docs"));
        ASSERT_TRUE(Build(file.text));
        EXPECT_EQ(Page("widget.html"), kHead + kFooter);
    }
}

// The page goes beside the structure file whatever the folder's name; only the
// file name takes the class name, in lower case.
TEST_F(LuaDocsTest, PagesGoBesideTheStructureFileUnderTheClassName)
{
    ASSERT_TRUE(Build("Class{\nlname = 'Widget',\nbtype = 'View',\n}\n", "My Scripts/API"));
    EXPECT_TRUE(fs::exists(At("My Scripts/API/widget.html")));
}

// A class page named as the structure file itself, or as a link to it, would
// replace the file the pages are made from.
TEST_F(LuaDocsTest, APageInTheStructureFilesPlaceIsReportedAndTheFileKept)
{
    const std::string text = "Class{\nlname = 'Widget',\nbtype = '',\n}\n";
    for (const char* folder : {"Named", "HardLinked", "Linked"}) {
        fs::create_directories(At(folder));
        std::ofstream(At(std::string(folder) + "/structure.txt"), std::ios::binary) << text;
    }
    fs::rename(At("Named/structure.txt"), At("Named/widget.html"));
    fs::create_hard_link(At("HardLinked/structure.txt"), At("HardLinked/widget.html"));
    fs::create_symlink("structure.txt", At("Linked/widget.html"));
    for (const char* structure : {"Named/widget.html", "HardLinked/structure.txt", "Linked/structure.txt"}) {
        SCOPED_TRACE(structure);
        PF_String error;
        EXPECT_FALSE(BuildLuaDocs(At(structure).c_str(), &error));
        EXPECT_NE(std::string(error.Buffer()).find("structure file"), std::string::npos) << error.Buffer();
        EXPECT_EQ(ReadFile(At(structure)), text);
    }
}

TEST_F(LuaDocsTest, NamesThatLeaveTheFolderAndOverlongLinesAreReported)
{
    const struct {
        const char* what;
        std::string text;
        const char* reason;
    } kFiles[] = {
        {"a separator", "Class{\nlname = '../evil',\nbtype = '',\n}\n", "cannot name a page"},
        {"a parent folder", "Class{\nlname = '..',\nbtype = '',\n}\n", "cannot name a page"},
        {"an overlong line", "Class{\nlname = 'Widget',\nbtype = '',\n# " + std::string(1100, 'x') + "\n}\n",
         "Line 4 is longer than 1022 characters"},
    };
    for (const auto& file : kFiles) {
        SCOPED_TRACE(file.what);
        fs::remove_all(At("Docs"));
        PF_String error;
        EXPECT_FALSE(Build(file.text, "Docs", &error));
        EXPECT_NE(std::string(error.Buffer()).find(file.reason), std::string::npos) << error.Buffer();
        EXPECT_FALSE(fs::exists(At("evil.html")));
    }
    // The page before the long line is whole.
    EXPECT_EQ(Page("widget.html"), kHead + kFooter);

    PF_String error;
    EXPECT_FALSE(BuildLuaDocs(At("nowhere/structure.txt").c_str(), &error));
    EXPECT_FALSE(error.IsEmpty());
}

TEST(LuaDocsValue, TextBetweenTheFirstAndLastQuote)
{
    const struct {
        const char* line;
        const char* value;
    } kLines[] = {
        {"lname = 'Widget',", "Widget"}, {"type = 'const char*',", "const char*"}, {"name = '',", ""},
        {"name = 'it's',", "it's"},      {"no quotes", ""},                        {"one ' quote", ""},
    };
    for (const auto& entry : kLines)
        EXPECT_EQ(ExtractValue(PF_String(entry.line)), entry.value) << entry.line;
}

TEST_F(LuaDocsTest, APageThatCannotBeWrittenIsReported)
{
    PF_String error;
    bool built = true;
    {
        const FileSizeLimit limit(100);
        built = Build("Class{\nlname = 'Widget',\nbtype = '',\n}\n", "Docs", &error);
    }
    EXPECT_FALSE(built);
    EXPECT_NE(std::string(error.Buffer()).find("widget.html"), std::string::npos) << error.Buffer();
}

// A stream that takes `fLimit` bytes and refuses every write past them.
class RefusingStream : public PF_IoStream {
public:
    explicit RefusingStream(size_t limit) : fLimit(limit) {}
    int WriteBytes(const void* bytes, int count) override
    {
        if (fText.size() + static_cast<size_t>(count) > fLimit)
            return 0;
        fText.append(static_cast<const char*>(bytes), static_cast<size_t>(count));
        return count;
    }
    size_t fLimit;
    std::string fText;
};

TEST(LuaDocsHeader, StopsAtTheFirstRefusedWrite)
{
    const std::string doctype = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n";
    RefusingStream stream(doctype.size() + 4);
    EXPECT_FALSE(ExportHeader(stream, "Widget", "View"));
    EXPECT_EQ(stream.fText, doctype);
    RefusingStream roomy(4096);
    EXPECT_TRUE(ExportHeader(roomy, "Widget", nullptr));
    EXPECT_EQ(roomy.fText, kHead);
}

// A structure file that is no regular file is refused at once; a page whose
// name a folder holds is reported, and one a FIFO holds replaces it unread.
TEST_F(LuaDocsTest, SpecialFilesAreRefusedWithoutWaiting)
{
    fs::create_directories(At("Docs/folder"));
    ASSERT_EQ(mkfifo(At("Docs/fifo").c_str(), 0600), 0);
    for (const char* structure : {"Docs/folder", "Docs/fifo"}) {
        SCOPED_TRACE(structure);
        PF_String error;
        EXPECT_FALSE(BuildLuaDocs(At(structure).c_str(), &error));
        EXPECT_FALSE(error.IsEmpty());
    }
    const std::string text = "Class{\nlname = 'Widget',\nbtype = '',\n}\nFunction{\nlname = 'Draw',\n}\n";
    // A folder or a pipe where a page goes is reported and stays as it was.
    fs::create_directories(At("Taken/widget.html"));
    fs::create_directories(At("Piped"));
    ASSERT_EQ(mkfifo(At("Piped/widget.html").c_str(), 0600), 0);
    for (const char* folder : {"Taken", "Piped"}) {
        SCOPED_TRACE(folder);
        PF_String error;
        EXPECT_FALSE(Build(text, folder, &error));
        EXPECT_NE(std::string(error.Buffer()).find("widget.html"), std::string::npos) << error.Buffer();
    }
    EXPECT_TRUE(fs::is_directory(At("Taken/widget.html")));
    EXPECT_TRUE(fs::is_fifo(At("Piped/widget.html")));
}
