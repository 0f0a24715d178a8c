// The export-settings record of one document: its JSON form, and the record
// every document holds for its own last export.
#include "zavoexportsettings.h"

#include "../render/rendertestsupport.h"
#include "pf_error.h"
#include "pf_jsonreader.h"
#include "pf_jsonwriter.h"
#include "zavodoc.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"
#include "zavoexportsettingsdatabase.h"
#include "zavolayerfactory.h"
#include "zavorendermgr.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

namespace {

// The record's JSON object as text: the form the database stores.
std::string Json(const ZavoExportSettings& settings)
{
    PF_JSONWriter writer(false);
    writer.startObject();
    settings.Write(writer);
    writer.endObject();
    return writer.text();
}

// The render options alone as JSON text, so that whole records compare field by field.
std::string OptionsJson(const ZavoRenderOptions& options)
{
    ZavoExportSettings settings;
    settings.fRenderOptions = options;
    return Json(settings);
}

// A record read back from JSON text into a record with the default options.
std::unique_ptr<ZavoExportSettings> Read(const std::string& text)
{
    PF_JSONReader reader;
    PF_Error* error = nullptr;
    EXPECT_TRUE(reader.load(text.c_str(), text.size(), &error)) << text;
    delete error;
    auto settings = std::make_unique<ZavoExportSettings>();
    ZavoRenderMgr::InitRenderOptions(&settings->fRenderOptions);
    bool loaded = false;
    EXPECT_TRUE(reader.readRoot([&] { return loaded = settings->Load(reader); }, &error));
    delete error;
    EXPECT_TRUE(loaded);
    return settings;
}

// A record unlike the defaults in every kind of member.
ZavoExportSettings Exported()
{
    ZavoExportSettings settings;
    ZavoRenderMgr::InitRenderOptions(&settings.fRenderOptions);
    ZavoRenderOptions& o = settings.fRenderOptions;
    settings.fExportTime = "Thu Dec 17 09:30:00 2026";
    o.outputFormat = ZavoExportFormat::FromString("Movie|Animated GIF");
    o.savePath = "/films/walk \"final\" ü.gif";
    o.halfSize = true;
    o.renderMutedChannels = false;
    o.enableMultithreading = false;
    o.animGIF_numColors = 32;
    o.exportLayerCompIndex = 2;
    o.startFrame = -12;
    o.endFrame = 480;
    o.frameInc = 3;
    o.videoCodec = "avc1";
    o.audioCodec = "aac ";
    o.quality = 5;
    o.mediaPluginOptions = "bitrate=4000";
    return settings;
}

}  // namespace

TEST(ZavoExportSettings, RoundTripsThroughItsJSONObject)
{
    const ZavoExportSettings original = Exported();
    const std::string text = Json(original);
    EXPECT_EQ(text.rfind("{\"export_time\":\"Thu Dec 17 09:30:00 2026\",\"outputFormat\":\"Movie|Animated GIF\"", 0),
              0u)
        << text;
    const std::unique_ptr<ZavoExportSettings> read = Read(text);
    EXPECT_TRUE(read->fLoaded);
    EXPECT_STREQ(read->fExportTime.Buffer(), "Thu Dec 17 09:30:00 2026");
    EXPECT_STREQ(read->fRenderOptions.savePath.Buffer(), "/films/walk \"final\" ü.gif");
    EXPECT_EQ(read->fRenderOptions.startFrame, -12);
    EXPECT_FALSE(read->fRenderOptions.renderMutedChannels);
    EXPECT_EQ(Json(*read), text);

    // Assignment copies every stored member and the loaded flag.
    ZavoExportSettings copy;
    copy = *read;
    EXPECT_TRUE(copy.fLoaded);
    EXPECT_EQ(Json(copy), text);
}

TEST(ZavoExportSettings, EveryDocumentStartsWithTheDefaultOptions)
{
    ZavoRenderOptions defaults;
    ZavoRenderMgr::InitRenderOptions(&defaults);
    ZavoDoc doc;
    EXPECT_TRUE(doc.fExportSettings.fExportTime.IsEmpty());
    EXPECT_FALSE(doc.fExportSettings.fLoaded);
    EXPECT_EQ(OptionsJson(doc.fExportSettings.fRenderOptions), OptionsJson(defaults));
    EXPECT_EQ(doc.fExportSettings.fRenderOptions.document, nullptr);

    // A copy of a document, with or without its layers, starts afresh too.
    doc.fExportSettings = Exported();
    for (bool withLayers : {false, true}) {
        ZavoDoc copy(doc, withLayers);
        EXPECT_TRUE(copy.fExportSettings.fExportTime.IsEmpty());
        EXPECT_EQ(OptionsJson(copy.fExportSettings.fRenderOptions), OptionsJson(defaults));
    }
}

// The record is not part of the document file: a saved and reopened document
// has the default options, and its file names none of the record's keys.
TEST(ZavoExportSettings, StayOutOfTheDocumentFile)
{
    ZavoRenderOptions defaults;
    ZavoRenderMgr::InitRenderOptions(&defaults);
    ZavoDoc doc;
    doc.AddLayer(ZavoLayerFactory::createObject("MeshLayer"));
    doc.fExportSettings = Exported();
    ZavoDocWriter writer(false);
    doc.SaveToWriter(writer, nullptr, false, nullptr, 0);
    const std::string text = writer.text();
    for (const char* key : {"export_time", "exportLayerCompIndex", "mediaPluginOptions", "walk \\\"final\\\""})
        EXPECT_EQ(text.find(key), std::string::npos) << key;

    ZavoDocReader reader;
    ASSERT_TRUE(reader.loadFromWriter(writer, nullptr));
    ZavoDoc reopened;
    reopened.Load(reader, false);
    EXPECT_TRUE(reopened.fExportSettings.fExportTime.IsEmpty());
    EXPECT_EQ(OptionsJson(reopened.fExportSettings.fRenderOptions), OptionsJson(defaults));
}

// Across sessions the record lives in the export-settings database under the
// document's path: stored from one document, read back into another.
TEST(ZavoExportSettings, ReachADocumentOfTheSamePathThroughTheDatabase)
{
    ScratchFolder folder;
    const std::string document = folder / "walk.zavoproj";
    std::ofstream(document) << "{}";
    const std::string file = folder / "zavo.exporter.settings";
    ZavoDoc exported;
    exported.fExportSettings = Exported();
    {
        ZavoExportSettingsDatabase db(file.c_str());
        db.SetSettings(document.c_str(), std::make_unique<ZavoExportSettings>(exported.fExportSettings));
        ASSERT_TRUE(db.Save());
    }
    ZavoExportSettingsDatabase db(file.c_str());
    db.Load();
    const ZavoExportSettings* stored = db.SettingsFor(document.c_str());
    ASSERT_NE(stored, nullptr);
    ZavoDoc reopened;
    reopened.fExportSettings = *stored;
    EXPECT_TRUE(reopened.fExportSettings.fLoaded);
    EXPECT_EQ(Json(reopened.fExportSettings), Json(exported.fExportSettings));
}
