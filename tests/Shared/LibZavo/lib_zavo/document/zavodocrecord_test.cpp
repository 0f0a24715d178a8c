// An in-memory record of the writer's calls must read back as its JSON text would.
#include "zavodocrecord.h"

#include "m_style.h"
#include "pf_error.h"
#include "zavodoc.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"
#include "zavolayer.h"
#include "zavolayerfactory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace {

using Writing = std::function<void(ZavoDocWriter&)>;

// The tree each form gives, as rapidjson's own compact text of it.
std::string TreeFromText(const Writing& write)
{
    // A reader loads the finished text here, so any escaping and number formatting the writer did
    // has been parsed back before the trees are compared.
    ZavoDocWriter writer(false);
    write(writer);
    ZavoDocReader reader;
    EXPECT_TRUE(reader.loadFromWriter(writer, nullptr));
    return reader.currentValueText().Buffer();
}

// The calls go into a record instead of text, and the reader is loaded from that record. Both Tree
// functions end in currentValueText, so two equal strings mean equal trees whatever each form
// looks like inside. The record is declared before the writer and the reader that are given it,
// and so outlives both.
std::string TreeFromRecord(const Writing& write)
{
    ZavoDocRecord record;
    ZavoDocWriter writer(&record);
    write(writer);
    // A writer on a record builds no text, so its length stays zero however much was written.
    EXPECT_EQ(writer.length(), 0u);
    ZavoDocReader reader;
    PF_Error* raw = nullptr;
    const bool loaded = reader.loadRecord(record, &raw);
    // The reader hands out a raw error that the caller has to delete. It is adopted at once,
    // before the checks.
    std::unique_ptr<PF_Error> error(raw);
    EXPECT_TRUE(loaded) << (error ? error->Reason().Buffer() : "");
    // After a failed load the result is an empty string, not the value of a reader that holds
    // nothing, so the caller's comparison fails as well.
    return loaded ? reader.currentValueText().Buffer() : std::string();
}

}  // namespace

TEST(ZavoDocRecord, ReadsAsTheTextOfTheSameCalls)
{
    // 300 characters are more than a single length byte could count (255). The text is used both
    // as a value and as a key, as either may be this long.
    const std::string longText(300, 'x');
    const Writing values = [&](ZavoDocWriter& w) {
        w.startObject();
        w.writeValue("int", -7);
        w.writeValue("zero", 0);
        w.writeKey("unsigned");
        // 4000000000 lies above the largest int, 2147483647. The two values after it need more
        // than 32 bits, one on each side of zero.
        w.write(4000000000u);
        w.writeKey("wide");
        w.write(-90000000000LL);
        w.writeKey("widePositive");
        w.write(90000000000LL);
        w.writeValue("float", 0.1234567f);
        w.writeValue("whole", 3.0f);
        w.writeValue("double", 1.0 / 3.0);
        // JSON has no number for NaN or infinity. Whatever the text form puts in their place, the
        // record has to give as well.
        w.writeValue("nan", std::nan(""));
        w.writeValue("infinite", -HUGE_VAL);
        w.writeValue("huge", 3e30);
        // Quote and backslash are escaped in JSON text and unescaped when it is read, and the last
        // two bytes are one UTF-8 letter. The record must end up with the same string.
        w.writeValue("text", "quote \" and backslash \\ and \xc3\xa9");
        w.writeValue("long", longText.c_str());
        w.writeValue(longText.c_str(), true);
        // The cast makes this a null `const char*`, so the call is one for a string with no string
        // behind it.
        w.writeValue("null text", static_cast<const char*>(nullptr));
        w.writeKey("nothing");
        w.writeNull();
        w.writeKey("list");
        w.startArray();
        w.write(PF_Vector3(1.5f, -2.0f, 0.000001f));
        // Containers with nothing between start and end, placed as array items, check that an
        // empty one does not swallow or shift the items after it.
        w.startArray();
        w.endArray();
        w.startObject();
        w.endObject();
        w.write(false);
        w.endArray();
        w.endObject();
    };
    EXPECT_EQ(TreeFromRecord(values), TreeFromText(values));
}

// A whole document, as undo writes it: every layer type, keyed channels, styles.
TEST(ZavoDocRecord, ADocumentReadsAsItsText)
{
    ZavoDoc doc;
    int i = 0;
    for (const char* type : {"MeshLayer", "ImageLayer", "GroupLayer", "BoneLayer", "SwitchLayer", "ParticleLayer",
                             "NoteLayer", "PatchLayer", "TextLayer", "AudioLayer", "Mesh3DLayer"}) {
        ZavoLayer* layer = ZavoLayerFactory::createObject(type);
        // The assertion leaves the test before a null layer is used below, and names the type that
        // could not be made.
        ASSERT_NE(layer, nullptr) << type;
        layer->fName = type;
        // Each layer gets a key at its own place: i = 0 gives x = 0 at 12, i = 10 gives x = 1 at
        // 22. Thirds and sevenths in the rotation have no short decimal form, so rounding must
        // agree too.
        layer->fTranslation.SetValue(12 + i, PF_Vector3(0.1f * i, -0.37f, 2.0f));
        layer->fRotationZ.SetValue(3, 1.0f / (i + 3));
        doc.AddLayer(layer);
        ++i;
    }
    auto* style = new M_Style(0);
    style->fName = "Ink \"bold\"";
    style->fLineWidth = 0.0123456f;
    doc.AddStyle(style);
    // Unsaved documents take the clock's time as their dates: both writes must see the same ones.
    doc.fCreatedDate = "2026-01-02 03:04:05";
    doc.fModifiedDate = doc.fCreatedDate;
    doc.fDirty = false;
    const Writing whole = [&](ZavoDocWriter& w) { doc.SaveToWriter(w, nullptr, false, nullptr, 0); };
    const std::string text = TreeFromText(whole);
    // Two nearly empty documents would also compare equal. The size shows that the layers really
    // were written.
    EXPECT_GT(text.size(), 10000u);
    EXPECT_EQ(TreeFromRecord(whole), text);
}

TEST(ZavoDocRecord, AnIncompleteRecordIsRefused)
{
    // The first case leaves its object open, the second closes the inner object but not the array
    // around it, and the third records no call at all.
    const Writing cases[] = {
        [](ZavoDocWriter& w) {
            w.startObject();
            w.writeValue("open", 1);
        },
        [](ZavoDocWriter& w) {
            w.startArray();
            w.startObject();
            w.endObject();
        },
        [](ZavoDocWriter&) {},
    };
    for (const Writing& write : cases) {
        ZavoDocRecord record;
        ZavoDocWriter writer(&record);
        write(writer);
        ZavoDocReader reader;
        PF_Error* raw = nullptr;
        EXPECT_FALSE(reader.loadRecord(record, &raw));
        std::unique_ptr<PF_Error> error(raw);
        // A refusal has to come with an error. If loadRecord left `raw` null, this would fail even
        // though the load was refused.
        EXPECT_TRUE(error);
    }
}

TEST(ZavoDocRecord, ClearingKeepsOrFreesTheMemory)
{
    ZavoDocRecord record;
    ZavoDocWriter writer(&record);
    writer.startObject();
    writer.writeValue("a", 1);
    writer.endObject();
    EXPECT_EQ(record.size(), 10u);  // "{", "k" 1 "a", "i" and four bytes, "}"
    record.clear(true);
    EXPECT_TRUE(record.isEmpty());
    record.clear(false);
    EXPECT_TRUE(record.isEmpty());
    ZavoDocReader reader;
    // An emptied record is refused like one never written to, and null is accepted for the error.
    EXPECT_FALSE(reader.loadRecord(record, nullptr));
}

// Undo snapshots hold the records of unchanged layers. Small chunks make the
// recorded calls fill several and start new ones part way.
TEST(ZavoDocRecord, HeldRecordsReadAsTheirCallsMadeAgain)
{
    // The keys alone overflow the 64-byte chunks: ten of 7 bytes ("k", a length, "key 0") and ten
    // of 8 make 150 bytes.
    const auto part = [](ZavoDocWriter& w) {
        w.startObject();
        for (int i = 0; i < 20; ++i)
            w.writeValue(("key " + std::to_string(i)).c_str(), i * 0.5f);
        w.endObject();
    };
    auto kept = std::make_shared<ZavoDocRecord>(64);
    {
        ZavoDocWriter writer(kept.get());
        part(writer);
    }
    const Writing taken = [&](ZavoDocWriter& w) {
        w.startArray();
        w.writeRecord(kept);
        w.write(7);
        w.writeRecord(kept);
        w.endArray();
    };
    const Writing written = [&](ZavoDocWriter& w) {
        w.startArray();
        part(w);
        w.write(7);
        part(w);
        w.endArray();
    };
    ZavoDocRecord whole(100);
    ZavoDocWriter writer(&whole, ZavoDocWriter::LayerRecords::kReuse);
    taken(writer);
    EXPECT_TRUE(writer.isComplete());
    // One count is this variable, the other two are the places where `whole` holds the record.
    EXPECT_EQ(kept.use_count(), 3);  // held, not copied
    ZavoDocReader reader;
    ASSERT_TRUE(reader.loadRecord(whole, nullptr));
    EXPECT_EQ(reader.currentValueText().Buffer(), TreeFromText(written));

    // A record that holds others reads the same once appended to a third.
    ZavoDocRecord appended(32);
    // The chunk size differs from those of both sources, so contents cannot line up with chunk
    // ends as they did before.
    appended.append(whole);
    ZavoDocReader again;
    ASSERT_TRUE(again.loadRecord(appended, nullptr));
    EXPECT_EQ(again.currentValueText().Buffer(), TreeFromText(written));
    EXPECT_EQ(kept.use_count(), 3);
    whole.clear(true);
    // `appended` is still alive here, so a count of 1 also shows that it took the contents and
    // holds no record itself.
    EXPECT_EQ(kept.use_count(), 1);  // cleared records let go of what they held

    // Out of place, or into a writer that builds text, a record is refused.
    ZavoDocWriter misplaced(&whole, ZavoDocWriter::LayerRecords::kReuse);
    misplaced.startObject();
    // Inside an object a key must come before a value, so a record has no place here. The call
    // itself reports nothing; the refusal is seen through check.
    misplaced.writeRecord(kept);
    EXPECT_FALSE(misplaced.check(nullptr));
    ZavoDocWriter text(false);
    text.writeSunk([](PF_JSONSink& sink) { sink.null(); });
    EXPECT_FALSE(text.check(nullptr));
}
