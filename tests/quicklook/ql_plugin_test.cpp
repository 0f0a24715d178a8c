// The plug-in as a host sees it: loaded with dlopen, reached only through its
// factory and the generator interface table.
#include "ql_fixtures.h"
#include "ql_plugin.h"
#include "ql_shim.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <thread>

namespace {

// Text that does not parse is recorded as a failure, but the test goes on with whatever bytes are
// there.
QLS_UUIDBytes ID(const char* text)
{
    QLS_UUIDBytes bytes {};
    EXPECT_TRUE(QLS_UUIDBytesFromString(text, &bytes)) << text;
    return bytes;
}

// What the plug-in handed to the callbacks. The call count tells a document without an image, 0,
// from one answered twice.
struct Answer {
    Bytes bytes;
    std::string contentType;
    std::string typeHint;
    int calls = 0;
};

// The host pointer is the Answer that the request was filled with. The bytes are copied, so the
// answer does not depend on the plug-in's buffer after the call.
void TakeThumbnail(void* host, const void* bytes, size_t length, const char* typeHint)
{
    auto* answer = static_cast<Answer*>(host);
    const auto* begin = static_cast<const unsigned char*>(bytes);
    answer->bytes.assign(begin, begin + length);
    answer->typeHint = typeHint ? typeHint : "";
    ++answer->calls;
}

// Goes through TakeThumbnail, so a preview also counts as one call.
void TakePreview(void* host, const void* bytes, size_t length, const char* contentType, const char* typeHint)
{
    TakeThumbnail(host, bytes, length, typeHint);
    static_cast<Answer*>(host)->contentType = contentType ? contentType : "";
}

// Loads the plug-in anew for each test and leaves it with one generator instance holding one
// reference, owned by fGenerator. Code and function tables live in the library, so each call into
// them must come before dlclose().
class QuickLookPlugin : public ::testing::Test {
protected:
    void SetUp() override
    {
        fLibrary = dlopen(ZAVO_QUICKLOOK_PLUGIN, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(fLibrary, nullptr) << dlerror();
        fFactory = reinterpret_cast<QLS_FactoryFunction>(dlsym(fLibrary, "QuickLookGeneratorPluginFactory"));
        fInstanceCount = reinterpret_cast<int (*)(const QLS_UUIDBytes*)>(dlsym(fLibrary, "QLS_PlugInInstanceCountForFactory"));
        ASSERT_NE(fFactory, nullptr);
        ASSERT_NE(fInstanceCount, nullptr);
        const QLS_UUIDBytes type = ID(QLS_GENERATOR_TYPE_ID);
        void* unknown = fFactory(nullptr, &type);
        ASSERT_NE(unknown, nullptr);
        // The factory's reference is the first and the query adds a second. Releasing the first
        // through the old pointer leaves 1, the one that fGenerator stands for.
        ASSERT_EQ(Table(unknown)->QueryInterface(unknown, ID(QLS_GENERATOR_CALLBACKS_INTERFACE_ID), &fGenerator), QLS_NoError);
        EXPECT_EQ(Table(unknown)->Release(unknown), 1u);
    }

    void TearDown() override
    {
        // The release runs plug-in code, so it comes before dlclose(). Both checks are needed
        // because SetUp may stop half way, and a test may already have given up the last
        // reference.
        if (fGenerator)
            Table(fGenerator)->Release(fGenerator);
        if (fLibrary)
            dlclose(fLibrary);
    }

    // An instance begins with a pointer to its function table, so the instance pointer is read as
    // a pointer to a table pointer.
    static QLS_GeneratorInterface* Table(void* instance) { return *static_cast<QLS_GeneratorInterface**>(instance); }

    // The answer is a local that the request points to, so the callback has to run before the
    // generator call returns. A document without an image still has to return QLS_NoError; only
    // calls staying 0 shows it.
    Answer Thumbnail(const std::string& path) const
    {
        Answer answer;
        QLS_ThumbnailRequest request {&answer, TakeThumbnail};
        const QLS_URL url {path.c_str()};
        EXPECT_EQ(Table(fGenerator)->GenerateThumbnailForURL(fGenerator, &request, &url, "", nullptr), QLS_NoError);
        return answer;
    }

    Answer Preview(const std::string& path) const
    {
        Answer answer;
        QLS_PreviewRequest request {&answer, TakePreview};
        const QLS_URL url {path.c_str()};
        EXPECT_EQ(Table(fGenerator)->GeneratePreviewForURL(fGenerator, &request, &url, "", nullptr), QLS_NoError);
        return answer;
    }

    int Instances() const
    {
        const QLS_UUIDBytes factory = ID(ZAVO_QUICKLOOK_FACTORY_ID);
        return fInstanceCount(&factory);
    }

    void* fLibrary = nullptr;
    QLS_FactoryFunction fFactory = nullptr;
    int (*fInstanceCount)(const QLS_UUIDBytes*) = nullptr;
    void* fGenerator = nullptr;
    ScratchFolder fFolder;
};

TEST_F(QuickLookPlugin, FactoryServesOnlyTheGeneratorType)
{
    // A valid ID, but of the interface and not of the type the factory makes.
    const QLS_UUIDBytes other = ID(QLS_GENERATOR_CALLBACKS_INTERFACE_ID);
    EXPECT_EQ(fFactory(nullptr, &other), nullptr);
    EXPECT_EQ(fFactory(nullptr, nullptr), nullptr);
    // The refused requests must not leave an instance registered: only the one from SetUp counts.
    EXPECT_EQ(Instances(), 1);
}

TEST_F(QuickLookPlugin, QueryForAnotherInterfaceGivesNoInterfaceAndNull)
{
    // Starts out non-null so that the test can see the plug-in clear it.
    void* result = fGenerator;
    EXPECT_EQ(Table(fGenerator)->QueryInterface(fGenerator, ID(QLS_GENERATOR_TYPE_ID), &result), QLS_NoInterface);
    EXPECT_EQ(result, nullptr);
}

TEST_F(QuickLookPlugin, QueryFillsTheCallbacksAndAddsAReference)
{
    const QLS_GeneratorInterface* table = Table(fGenerator);
    EXPECT_EQ(table->reserved, nullptr);
    EXPECT_NE(table->GenerateThumbnailForURL, nullptr);
    EXPECT_NE(table->CancelThumbnailGeneration, nullptr);
    EXPECT_NE(table->GeneratePreviewForURL, nullptr);
    EXPECT_NE(table->CancelPreviewGeneration, nullptr);
    void* again = nullptr;
    ASSERT_EQ(table->QueryInterface(fGenerator, ID(QLS_GENERATOR_CALLBACKS_INTERFACE_ID), &again), QLS_NoError);
    EXPECT_EQ(again, fGenerator);
    // Gives back the reference that the query added; the fixture's own remains.
    EXPECT_EQ(table->Release(fGenerator), 1u);
}

TEST_F(QuickLookPlugin, LastReleaseFreesTheInstanceAndUnregistersIt)
{
    EXPECT_EQ(Instances(), 1);
    EXPECT_EQ(Table(fGenerator)->Release(fGenerator), 0u);
    // The instance is gone, so TearDown must not release it again.
    fGenerator = nullptr;
    EXPECT_EQ(Instances(), 0);
}

// Four threads make 80000 balanced pairs of AddRef and Release. The fixture's reference keeps the
// count from reaching 0 meanwhile, and a single lost update would show in the final 2 and 1.
TEST_F(QuickLookPlugin, ReferenceCountHoldsUnderThreads)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([this] {
            for (int i = 0; i < kRounds; ++i) {
                Table(fGenerator)->AddRef(fGenerator);
                Table(fGenerator)->Release(fGenerator);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(Table(fGenerator)->AddRef(fGenerator), 2u);
    EXPECT_EQ(Table(fGenerator)->Release(fGenerator), 1u);
    EXPECT_EQ(Instances(), 1);
}

TEST_F(QuickLookPlugin, EachDocumentKindHandsOverItsStoredJPEG)
{
    const Bytes jpeg = MakeJPEG(32, 16, {10, 200, 30});
    const Bytes other = MakeJPEG(8, 8, {200, 10, 30});
    WriteFile(fFolder.Path("a.orva"), LegacyText(jpeg));
    WriteFile(fFolder.Path("b.dorv"), LegacyText(jpeg));
    WriteFile(fFolder.Path("c.orviastyle"), LegacyText(jpeg));
    WriteFile(fFolder.Path("d.zavoproj"), ProjectJSON(jpeg));
    WriteFile(fFolder.Path("e.orviaproj"), ProjectJSON(jpeg));
    // The two pictures differ, so this entry proves that preview.jpg wins over the thumbnail in
    // the project text. The next two archives have no preview and fall back to that thumbnail,
    // once from a project inside a folder.
    WriteZip(fFolder.Path("f.zavo"), {{"Project.zavoproj", AsBytes(ProjectJSON(other))}, {"preview.jpg", jpeg}});
    WriteZip(fFolder.Path("g.orvia"), {{"Doc/Project.orviaproj", AsBytes(ProjectJSON(jpeg))}});
    WriteZip(fFolder.Path("h.zavo"), {{"Project.zavoproj", AsBytes(ProjectJSON(jpeg))}});
    WriteFile(fFolder.Path("i.zavo"), ProjectJSON(jpeg));  // plain JSON under a compressed-document name
    for (const char* name : {"a.orva", "b.dorv", "c.orviastyle", "d.zavoproj", "e.orviaproj", "f.zavo", "g.orvia",
                             "h.zavo", "i.zavo"}) {
        SCOPED_TRACE(name);
        const Answer answer = Thumbnail(fFolder.Path(name));
        EXPECT_EQ(answer.calls, 1);
        // Equal byte for byte, so the stored JPEG is passed on and not encoded again.
        EXPECT_EQ(answer.bytes, jpeg);
        EXPECT_EQ(answer.typeHint, QLS_TYPE_JPEG);
    }
}

TEST_F(QuickLookPlugin, PreviewsServeLegacyAndCompressedDocumentsOnly)
{
    const Bytes jpeg = MakeJPEG(16, 16, {0, 0, 255});
    WriteFile(fFolder.Path("a.orva"), LegacyText(jpeg));
    WriteZip(fFolder.Path("b.zavo"), {{"preview.jpg", jpeg}});
    WriteFile(fFolder.Path("c.zavoproj"), ProjectJSON(jpeg));
    for (const char* name : {"a.orva", "b.zavo"}) {
        SCOPED_TRACE(name);
        const Answer answer = Preview(fFolder.Path(name));
        EXPECT_EQ(answer.bytes, jpeg);
        EXPECT_EQ(answer.contentType, QLS_TYPE_IMAGE);
        EXPECT_EQ(answer.typeHint, QLS_TYPE_JPEG);
    }
    // A plain project file gets no preview, yet the same file still yields a thumbnail below.
    EXPECT_EQ(Preview(fFolder.Path("c.zavoproj")).calls, 0);
    EXPECT_EQ(Thumbnail(fFolder.Path("c.zavoproj")).bytes, jpeg);
}

TEST_F(QuickLookPlugin, Base64WithLineBreaksDecodes)
{
    const Bytes jpeg = MakeJPEG(16, 16, {0, 0, 255});
    std::string text = Base64(jpeg);
    std::string escaped = text;  // the same breaks as JSON escapes
    // Breaks after every 64 Base64 characters. The line feed is one character and its JSON escape
    // two, so the positions advance by 65 and 66: the second break goes in at 129 and 130, both
    // behind 128 original characters.
    for (size_t at = 64, escapedAt = 64; at < text.size(); at += 65, escapedAt += 66) {
        text.insert(at, "\n");
        escaped.insert(escapedAt, "\\n");
    }
    WriteFile(fFolder.Path("wrapped.orva"), "x DocumentThumbnail\"\t\"" + text + "\"\n");
    WriteFile(fFolder.Path("wrapped.zavoproj"), "{\"thumbnail\": \"" + escaped + "\"}");
    EXPECT_EQ(Thumbnail(fFolder.Path("wrapped.orva")).bytes, jpeg);
    EXPECT_EQ(Thumbnail(fFolder.Path("wrapped.zavoproj")).bytes, jpeg);
}

// Several cases hold a sound thumbnail and fail for one reason alone, such as an upper-case
// extension, a missing closing quote or one bad character. That character sits after 8 Base64
// characters, two whole groups, so it does not shift the rest.
TEST_F(QuickLookPlugin, DocumentsWithoutAUsableThumbnailGiveNoImage)
{
    const Bytes jpeg = MakeJPEG(16, 16, {0, 0, 255});
    const std::string encoded = Base64(jpeg);
    // Nesting this deep must be turned down without using up the stack. It is tried under both
    // names because a .zavo file may also hold plain JSON.
    const std::string deep(100000, '[');
    const struct {
        const char* name;
        std::string contents;
    } cases[] = {
        {"upper.ZAVO", ProjectJSON(jpeg)},
        {"upper.Zavoproj", ProjectJSON(jpeg)},
        {"noextension", ProjectJSON(jpeg)},
        {"other.txt", LegacyText(jpeg)},
        {"empty.orva", "DocumentThumbnail\"\t\"\"\n"},
        {"keyatend.orva", "DocumentThumbnail\"\t\""},
        {"unterminated.orva", "DocumentThumbnail\"\t\"" + encoded},
        {"badchar.orva", "DocumentThumbnail\"\t\"" + encoded.substr(0, 8) + "*" + encoded.substr(8) + "\""},
        {"nokey.orva", "Zavo 38\nLayers\n"},
        {"number.zavoproj", "{\"thumbnail\": 12}"},
        {"emptystring.zavoproj", "{\"thumbnail\": \"\"}"},
        {"zerofirst.zavoproj", "{\"thumbnail\": \"\\u0000" + encoded + "\"}"},
        {"array.zavoproj", "[\"thumbnail\"]"},
        {"broken.zavoproj", "{\"thumbnail\": \"" + encoded},
        {"deep.zavoproj", deep},
        {"deep.zavo", deep},
        {"garbage.zavo", "PK\x03\x04 this is not really an archive"},
        {"empty.zavo", ""},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        WriteFile(fFolder.Path(testCase.name), testCase.contents);
        EXPECT_EQ(Thumbnail(fFolder.Path(testCase.name)).calls, 0);
    }
    // Files that do not exist behave like documents without an image: no callback and, as
    // Thumbnail() checks, no error.
    EXPECT_EQ(Thumbnail(fFolder.Path("missing.zavo")).calls, 0);
    EXPECT_EQ(Thumbnail(fFolder.Path("missing.orva")).calls, 0);
}

// Three ways to find nothing in a readable archive: a project without a thumbnail, no project at
// all, and project text that breaks off before the value.
TEST_F(QuickLookPlugin, ArchiveWithoutPreviewOrThumbnailGivesNoImage)
{
    WriteZip(fFolder.Path("a.zavo"), {{"Project.zavoproj", AsBytes("{\"version\": 14}")}});
    WriteZip(fFolder.Path("b.zavo"), {{"notes.txt", AsBytes("hello")}});
    WriteZip(fFolder.Path("c.zavo"), {{"Project.zavoproj", AsBytes("{\"thumbnail\": ")}});
    for (const char* name : {"a.zavo", "b.zavo", "c.zavo"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Thumbnail(fFolder.Path(name)).calls, 0);
    }
}

} // namespace
