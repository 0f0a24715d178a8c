/*
 * Checks the static lookups that tie document type numbers, file extensions and paths together,
 * with no state shared between the tests. One table lists the known types with their extension and
 * flags, and the other tests probe matching rules around it. Type 200 is the answer when an
 * extension or path matches nothing, and it has no extension of its own. Since several types share
 * an extension, going from a type to its extension and back need not return the same type.
 */
#include "pf_documentformat.h"

#include <gtest/gtest.h>

#include <string>

// The second argument asks for a leading dot: type 1 gives ".zavo" with true, type 22 gives "orva"
// with false. A type without an extension gives "" even when the dot is asked for, never a lone
// ".".
TEST(PF_DocumentFormat, ExtensionsByTypeNumber)
{
    EXPECT_EQ(PF_DocumentFormat::FileExtensionForType(5, false), "zavoexport");
    EXPECT_EQ(PF_DocumentFormat::FileExtensionForType(14, false), "orviaexport");
    EXPECT_EQ(PF_DocumentFormat::FileExtensionForType(1, true), ".zavo");
    EXPECT_EQ(PF_DocumentFormat::FileExtensionForType(22, false), "orva");
    EXPECT_EQ(PF_DocumentFormat::FileExtensionForType(1002, true), ".json");
    EXPECT_EQ(PF_DocumentFormat::FileExtensionForType(200, true), "");
    EXPECT_EQ(PF_DocumentFormat::FileExtensionForType(0, false), "");
}

// Case and a leading dot both matter here, unlike in TypeForExtension, which takes "JSON" and
// ".ZavoProj". "zavostyle" is in the table of types yet is refused, so being listed there is not
// enough.
TEST(PF_DocumentFormat, MainDocumentExtensionsAreExact)
{
    for (const char* extension : {"zavo", "zavox", "zavoproj", "orvia", "orviax", "orviaproj", "orva"}) {
        SCOPED_TRACE(extension);
        EXPECT_TRUE(PF_DocumentFormat::IsOrviaStudioExtension(extension));
    }
    for (const char* extension : {"ZAVO", ".zavo", "zavostyle", "dorv", "json", ""}) {
        SCOPED_TRACE(extension);
        EXPECT_FALSE(PF_DocumentFormat::IsOrviaStudioExtension(extension));
    }
}

TEST(PF_DocumentFormat, EveryRowOfTheTable)
{
    struct Row {
        PF_DocumentFormatType type;
        const char* extension;
        bool compressed, json, legacy;
    };
    const Row rows[] = {
        {1, "zavo", true, true, false},          {2, "zavox", true, true, false},
        {3, "zavoproj", false, true, false},     {4, "zavostyle", true, true, false},
        {5, "zavoexport", false, true, false},   {6, "zavoaction", false, true, false},
        {7, "zavobrush", true, true, false},     {10, "orvia", true, true, false},
        {11, "orviax", true, true, false},       {12, "orviaproj", false, true, false},
        {20, "orva", false, false, true},        {21, "orva", false, false, true},
        {22, "orva", false, false, true},        {23, "orva", false, false, true},
        {13, "orviastyle", true, true, false},   {14, "orviaexport", false, true, false},
        {30, "brellart", true, true, false},     {31, "brellartx", true, true, false},
        {32, "brellartproj", false, true, false}, {33, "dorv", false, false, true},
        {40, "glintreel", true, true, false},    {41, "glintreelx", true, true, false},
        {42, "glintreelproj", false, true, false}, {43, "glintreel", false, false, true},
        {1000, "json", false, true, false},      {1001, "json", false, true, false},
        {1002, "json", false, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        EXPECT_EQ(PF_DocumentFormat::FileExtensionForType(row.type, false), row.extension);
        EXPECT_EQ(PF_DocumentFormat::IsCompressedFormat(row.type), row.compressed);
        EXPECT_EQ(PF_DocumentFormat::IsJSONBasedFormat(row.type), row.json);
        EXPECT_EQ(PF_DocumentFormat::IsLegacyFormat(row.type), row.legacy);
        // The path form knows only the extension, so it cannot tell types 40 and 43 apart:
        // "/a/b.glintreel" counts as JSON although the row for 43 does not. That is why the
        // expectation is built from the extension and not from row.json.
        EXPECT_EQ(PF_DocumentFormat::IsJSONBased((std::string("/a/b.") + row.extension).c_str()),
                  std::string(row.extension) != "orva" && std::string(row.extension) != "dorv");
    }
    // These numbers lie in gaps of the table; all three flags must be false for them.
    for (PF_DocumentFormatType unlisted : {0, 8, 200, 999}) {
        SCOPED_TRACE(unlisted);
        EXPECT_FALSE(PF_DocumentFormat::IsCompressedFormat(unlisted));
        EXPECT_FALSE(PF_DocumentFormat::IsJSONBasedFormat(unlisted));
        EXPECT_FALSE(PF_DocumentFormat::IsLegacyFormat(unlisted));
    }
}

TEST(PF_DocumentFormat, LookupsByExtensionAndPath)
{
    struct Case {
        const char* extension;
        PF_DocumentFormatType type;
    };
    // Case is ignored and one leading dot is dropped, so "..zavo" is looked up as ".zavo" and
    // finds nothing. Where types share an extension the lowest number wins: "orva" gives 20 out of
    // 20 to 23, and "glintreel" gives 40, not 43.
    const Case cases[] = {{"JSON", 1000}, {".ZavoProj", 3}, {"", 200},       {nullptr, 200}, {"mov", 200},
                          {"orva", 20},   {"glintreel", 40}, {"a.zavo", 200}, {"..zavo", 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension ? c.extension : "null");
        EXPECT_EQ(PF_DocumentFormat::TypeForExtension(c.extension), c.type);
    }
    EXPECT_EQ(PF_DocumentFormat::TypeForPath("/work/Scene.ZAVO"), 1);
    // The dot belongs to the folder name, so the file counts as having no extension.
    EXPECT_EQ(PF_DocumentFormat::TypeForPath("/work/my.folder/Scene"), 200);
    // The legacy check is case-sensitive, while IsJSONBased below accepts an upper-case extension.
    EXPECT_FALSE(PF_DocumentFormat::IsLegacyExtension("ORVA"));
    EXPECT_TRUE(PF_DocumentFormat::IsLegacyExtension("dorv"));
    EXPECT_FALSE(PF_DocumentFormat::IsLegacyExtension("glintreel"));
    EXPECT_TRUE(PF_DocumentFormat::IsJSONBased("/x/Export.ORVIAEXPORT"));
}

TEST(PF_DocumentFormat, CorrectPathForType)
{
    struct Case {
        const char* path;
        PF_DocumentFormatType type;
        const char* corrected;
    };
    // Only an extension of another type is replaced: ".ZAVO" already means type 1 and keeps its
    // case. A name without an extension gains none, and type 200 has none to give. A leading dot
    // in the name counts as an extension after a folder, but not at the very start of the path.
    const Case cases[] = {
        {"/work/Scene.txt", 12, "/work/Scene.orviaproj"},
        {"/work/Scene.ZAVO", 1, "/work/Scene.ZAVO"},
        {"/work/my.folder/Scene", 1, "/work/my.folder/Scene"},
        {"/work/Scene.txt", 200, "/work/Scene.txt"},
        {"/work/.cfg", 1, "/work/.zavo"},
        {".cfg", 1, ".cfg"},
        {"Scene.zavo", 3, "Scene.zavoproj"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_STREQ(PF_DocumentFormat::CorrectPathForType(c.path, c.type).Buffer(), c.corrected);
    }
}
