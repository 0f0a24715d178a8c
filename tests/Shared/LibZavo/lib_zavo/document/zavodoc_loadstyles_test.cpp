// Reading only the styles of a document file: what a style list needs, with
// no layer built and so no layer script run.
#include "zavodoc.h"

#include "m_style.h"
#include "pf_error.h"
#include "zavolayer.h"
#include "zavolayerfactory.h"
#include "zavoscripthost.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <stdlib.h>

namespace fs = std::filesystem;

namespace {

// Counts the script files the layers ask to run.
class CountingScriptHost : public ZavoScriptHost {
public:
    int DoFile(const char*) override
    {
        ++fFilesRun;
        return 1;
    }
    // The remaining overrides do nothing and report failure where they return a result, so
    // fFilesRun is the only thing a test can observe through this host.
    bool AliasGlobalFunction(const char*, const char*) override { return false; }
    void ForgetGlobal(const char*) override {}
    bool CallLayerFunction(const char*, ZavoDoc*, ZavoLayer*) override { return false; }
    void ReleaseObject(const void*, std::size_t) override {}
    int fFilesRun = 0;
};

// Gives each test a temporary folder and puts the counting host in place of the installed one. The
// host is process-wide state, so SetUp and TearDown have to stay paired or later tests would run
// against this fixture's host.
class ZavoDocLoadStyles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X characters in place, so this has to be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/zavo-loadstyles-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fFolder = pattern;
        fPrevious = ZavoScriptHost::Installed();
        ZavoScriptHost::Install(&fHost);
    }
    void TearDown() override
    {
        // fHost is a member and outlives TearDown, so putting the previous host back here means
        // the installed pointer never refers to a destroyed object.
        ZavoScriptHost::Install(fPrevious);
        fs::remove_all(fFolder);
    }
    std::string File(const std::string& name) const { return fFolder + "/" + name; }
    // The stream is a temporary that closes at the end of the statement, so the bytes are written
    // out before a caller opens the file.
    static void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

    // A style document whose one layer runs a script whenever it is set to a frame.
    std::string StyleDocument(const std::vector<const char*>& names)
    {
        const std::string script = File("wave.lua");
        Write(script, "function LayerScript(si) end\n");
        ZavoDoc doc;
        for (const char* name : names) {
            auto* style = new M_Style(0);
            style->fName = name;
            doc.AddStyle(style);
        }
        ZavoLayer* layer = ZavoLayerFactory::createObject("MeshLayer");
        layer->SetLayerScript(script.c_str());
        doc.AddLayer(layer);
        const std::string path = File("Styles.zavostyle");
        EXPECT_EQ(doc.Save(path.c_str(), kStyleDocument, nullptr, false, nullptr, 0, false, false), 0);
        fHost.fFilesRun = 0;  // saving may have set the layer to a frame
        return path;
    }

    static constexpr int kStyleDocument = 4;
    std::string fFolder;
    CountingScriptHost fHost;
    ZavoScriptHost* fPrevious = nullptr;
};

}  // namespace

TEST_F(ZavoDocLoadStyles, ReadsTheNamesInOrderWithoutBuildingLayersOrRunningTheirScripts)
{
    // The second and third names hold percent signs, which would come back altered if a name were
    // ever used as a format string.
    const std::string path = StyleDocument({"Red", "50% Grey", "Style %d: %s"});
    {
        // This document lives in its own scope, so its destruction is also over before the counter
        // is reset below.
        ZavoDoc whole;
        ASSERT_TRUE(whole.Load(path.c_str(), false, false, nullptr));
        // Guards the zero expected at the end: if the saved layer never asked for its script, that
        // zero would prove nothing.
        ASSERT_GT(fHost.fFilesRun, 0) << "the full load runs the layer's script, which the styles reading must not";
    }
    fHost.fFilesRun = 0;
    ZavoDoc styles;
    PF_Error* raw = nullptr;
    ASSERT_TRUE(styles.LoadStyles(path.c_str(), false, &raw));
    EXPECT_EQ(raw, nullptr) << "no error record on success";
    ASSERT_EQ(styles.CountStyles(), 3);
    EXPECT_EQ(styles.Style(0)->fName, "Red");
    EXPECT_EQ(styles.Style(1)->fName, "50% Grey");
    EXPECT_EQ(styles.Style(2)->fName, "Style %d: %s");
    EXPECT_EQ(styles.CountLayers(), 0);
    EXPECT_EQ(fHost.fFilesRun, 0);
}

TEST_F(ZavoDocLoadStyles, AFileThatIsNoReadableDocumentGivesAnErrorAndNoStyles)
{
    const std::string good = StyleDocument({"Red"});
    // Filled before the table below is built, because the truncated case takes the first half of
    // these bytes at that moment.
    std::string bytes;
    {
        std::ifstream in(good, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The two JSON cases each name a style, so a reader that collected styles before checking the
    // type or the version would show a count of 1 instead of 0.
    const struct {
        const char* name;
        std::string bytes;
        bool exists;
    } kCases[] = {
        {"missing.zavostyle", "", false},
        {"empty.zavostyle", "", true},
        {"garbage.zavostyle", "not a document at all", true},
        {"truncated.zavostyle", bytes.substr(0, bytes.size() / 2), true},
        {"wrongtype.zavoproj", R"({"mime_type":"text/plain","version":1040,"styles":[{"name":"Red"}]})", true},
        {"noversion.zavoproj", R"({"mime_type":"application/x-vnd.pf_zavodoc","styles":[{"name":"Red"}]})", true},
        {"legacy.orva", "Zavo version 56\nstyles 1\n", true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string path = File(c.name);
        if (c.exists)
            Write(path, c.bytes);
        // A new document for each case, so that no styles can be left over from the one before.
        ZavoDoc doc;
        PF_Error* raw = nullptr;
        EXPECT_FALSE(doc.LoadStyles(path.c_str(), false, &raw));
        // Takes ownership of the record before the checks, so it is deleted at the end of each
        // pass.
        const std::unique_ptr<PF_Error> error(raw);
        EXPECT_NE(error, nullptr) << "the failure is recorded";
        EXPECT_EQ(doc.CountStyles(), 0);
        // Callers may pass null for the record; the failure must then still come back as false,
        // with nothing written through the pointer.
        EXPECT_FALSE(doc.LoadStyles(path.c_str(), false, nullptr)) << "without an error record asked for";
    }
    EXPECT_EQ(fHost.fFilesRun, 0);
}
