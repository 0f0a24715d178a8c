/*
 * Loads documents in the legacy text format from strings in memory and checks either the layers
 * that result or the error left on the stream. Constructing the document does the whole parse, and
 * failure shows in its load flag and the stream's error text, so each test builds one loader
 * object and then only reads fields.
 */
#include "zavodoc.h"

#include "meshlayer.h"
#include "meshtestsupport.h"
#include "pf_memstream.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The text is needed only while the constructor runs. It is often a temporary string that is gone
// right after, so nothing may be read from the stream later except its fields. The stream is
// declared first and so outlives the document.
struct Loaded {
    PF_MemStream stream;
    std::unique_ptr<ZavoDoc> doc;
    explicit Loaded(const std::string& text)
    {
        stream.OpenRead(text.data(), static_cast<int>(text.size()));
        doc = std::make_unique<ZavoDoc>(&stream, true);
    }
    std::string Error() const { return stream.fError.Buffer(); }
};

// Covers lines starting with ### both outside and inside a layer, and escaped quotes in a name.
// The second layer has neither UUID nor mesh and must still load, with an empty mesh.
const char* const kTwoLayers =
    "application/x-vnd.pf_zavodoc\n"
    "version 56\n"
    "### two vector layers\n"
    "#escaped_quotes\n"
    "layer_type 1\n"
    "{\n"
    "\t### generic layer values\n"
    "\tname \"Back \\\"quoted\\\"\"\n"
    "\tuuid \"A-1\"\n"
    "\tmesh\n"
    "\t[\n"
    "\t\tpoints 0\n"
    "\t\tcurves 0\n"
    "\t]\n"
    "}\n"
    "layer_type 0\n"
    "{\n"
    "\tname \"Front\"\n"
    "}\n"
    "selected_layer 1\n";

TEST(ZavoDocLegacyText, ReadsTopLevelVectorLayersInOrder)
{
    Loaded loaded(kTwoLayers);
    ASSERT_FALSE(loaded.doc->fLoadError) << loaded.Error();
    EXPECT_EQ(loaded.doc->fLegacyVersion, 56);
    EXPECT_EQ(loaded.stream.fVersion, 56);
    ASSERT_EQ(loaded.doc->CountLayers(), 2);
    EXPECT_EQ(loaded.doc->Layer(0)->LayerType(), 1);
    EXPECT_STREQ(loaded.doc->Layer(0)->Name(), "Back \"quoted\"");
    EXPECT_STREQ(loaded.doc->Layer(0)->UUID(), "A-1");
    EXPECT_STREQ(loaded.doc->Layer(1)->Name(), "Front");
    EXPECT_EQ(static_cast<MeshLayer*>(loaded.doc->Layer(1))->fMesh.CountPoints(), 0);

    // Started after loading, so that it holds only what the next call prints. With two layers,
    // index 2 is the first one out of range.
    ConsoleCapture console;
    EXPECT_EQ(loaded.doc->Layer(2), nullptr);
    ASSERT_EQ(console.Lines().size(), 1u);
    EXPECT_EQ(console.Lines()[0], "ZavoDoc:Layer - out of range");
}

TEST(ZavoDocLegacyText, DamagedDocumentsReportTheirFault)
{
    const std::string head = "application/x-vnd.pf_zavodoc\nversion 56\n";
    struct Case {
        const char* name;
        std::string text;
        std::string error;  // the start of the stream's error text
    };
    const Case cases[] = {
        {"empty", "", "Bad file header: "},
        {"another header", "application/zip\nversion 56\n", "Bad file header: application/zip"},
        {"newer version", "application/x-vnd.pf_zavodoc\nversion 57\n",
         "This file is from a newer version of Zavo, and cannot be opened by this version."},
        {"version without number", "application/x-vnd.pf_zavodoc\nversion x\n", "Read error at line 2."},
        {"second version line", head + "version 56\n", "Unknown keyword: version at line 3"},
        {"unknown document keyword", head + "frobnicate 3\n", "Unknown keyword: frobnicate at line 3"},
        {"unknown layer keyword", head + "layer_type 1\n{\n\tfrobnicate 3\n}\n", "Unknown keyword: frobnicate at line 5"},
        {"damaged mesh", head + "layer_type 1\n{\n\tmesh\n\t[\n\t\tpoints 5\n", "Read error at line"},
        {"unquoted name", head + "layer_type 1\n{\n\tname Front\n}\n", "Read error at line 5."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded loaded(c.text);
        EXPECT_TRUE(loaded.doc->fLoadError);
        // Only the start is compared. An error shorter than expected gives a shorter string and
        // fails the check without throwing.
        EXPECT_EQ(loaded.Error().substr(0, c.error.size()), c.error);
        // Holds even when the fault lies inside a layer already begun: no partly read layer is
        // left in the document.
        EXPECT_EQ(loaded.doc->CountLayers(), 0);
    }
}

TEST(ZavoDocLegacyText, OldVersionsInMemoryLoad)
{
    // Copies in memory of any version load; only files older than version 11 are refused.
    Loaded loaded("application/x-vnd.pf_zavodoc\nversion 10\nlayer_type 1\n{\n}\n");
    EXPECT_FALSE(loaded.doc->fLoadError) << loaded.Error();
    EXPECT_EQ(loaded.stream.fVersion, 10);
    // This text has no #escaped_quotes line, unlike the two-layer sample.
    EXPECT_FALSE(loaded.stream.fEscapes);
    EXPECT_EQ(loaded.doc->CountLayers(), 1);
}

}  // namespace
