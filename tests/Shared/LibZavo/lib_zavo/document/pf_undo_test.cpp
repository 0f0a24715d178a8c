/*
 * Checks two holders of a model snapshot, both filled through a ZavoDocWriter callback and
 * replayed through a ZavoDocReader callback. PF_UndoJSONAdapter gives its state up after one
 * successful replay, while PF_Undoer can be read again and again and can also take its snapshot as
 * text.
 */
#include "pf_undoer.h"
#include "pf_undojsonadapter.h"

#include "zavodocreader.h"
#include "zavodocwriter.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

void WriteCount(ZavoDocWriter& writer, int count)
{
    writer.writeValue("count", count);
}

TEST(PF_UndoJSONAdapter, ReplaysAStateOnceAndKeepsItWhenReadingFails)
{
    PF_UndoJSONAdapter adapter;
    int replays = 0;
    // Without a stored state the callback is not called at all.
    adapter.readState([&](const ZavoDocReader&) { ++replays; });
    EXPECT_EQ(replays, 0);

    adapter.writeState([](ZavoDocWriter& writer) { WriteCount(writer, 3); });
    // The exception does not leave readState, and the state is kept so that the replay can be
    // tried again.
    adapter.readState([](const ZavoDocReader&) { throw std::runtime_error("model failed"); });
    EXPECT_TRUE(adapter.hasState());

    int count = 0;
    adapter.readState([&](const ZavoDocReader& reader) {
        ++replays;
        EXPECT_TRUE(reader.fUndoState);
        EXPECT_EQ(reader.fVersion, 1040);
        reader.readValue("count", count, true);
    });
    EXPECT_EQ(count, 3);
    // The successful read above used up the state, so this callback does not run and replays stays
    // at 1.
    adapter.readState([&](const ZavoDocReader&) { ++replays; });
    EXPECT_EQ(replays, 1);
    EXPECT_FALSE(adapter.hasState());
}

// Either form pastes its snapshot any number of times, each number as the text
// gives it back.
TEST(PF_Undoer, PastesTheSameSnapshotAgain)
{
    for (const PF_Undoer::Form form : {PF_Undoer::Form::kText, PF_Undoer::Form::kCalls}) {
        SCOPED_TRACE(form == PF_Undoer::Form::kText ? "text" : "calls");
        PF_Undoer undoer(form);
        EXPECT_TRUE(undoer.isEmpty());
        EXPECT_FALSE(undoer.read([](const ZavoDocReader&) { return true; }));
        undoer.write([](ZavoDocWriter& writer) {
            writer.writeValue("name", "Key");
            writer.writeValue("weight", 0.12345678f);
        });
        EXPECT_FALSE(undoer.isEmpty());
        // Only the text form has text to hand over; the calls form returns an empty string
        // although it holds a snapshot.
        EXPECT_EQ(undoer.text().empty(), form == PF_Undoer::Form::kCalls);
        for (int paste = 0; paste < 2; ++paste) {
            const char* name = nullptr;
            float weight = 0;
            EXPECT_TRUE(undoer.read([&](const ZavoDocReader& reader) {
                EXPECT_FALSE(reader.fUndoState);
                EXPECT_EQ(reader.fVersion, 1040);
                return reader.readValue("name", name, true) && reader.readValue("weight", weight, true);
            }));
            EXPECT_STREQ(name, "Key");  // still valid: the reader lives until the next read
            // The number comes back with six significant digits, 0.12345678 as 0.123457, and the
            // calls form must round in the same way.
            EXPECT_EQ(weight, 0.123457f);
        }
        // read passes on the callback's result. Neither a refusal nor a value of the wrong kind
        // uses up the snapshot, as the last read shows.
        EXPECT_FALSE(undoer.read([](const ZavoDocReader&) { return false; }));
        EXPECT_FALSE(undoer.read([](const ZavoDocReader& reader) {
            float wrongKind = 0;
            return reader.readValue("name", wrongKind, true);
        }));
        EXPECT_TRUE(undoer.read([](const ZavoDocReader&) { return true; }));
    }
}

// A snapshot handed over as text (another program's copy) replays as the
// buffer's own; a text that does not parse pastes nothing.
TEST(PF_Undoer, TakesASnapshotAsText)
{
    PF_Undoer source;
    source.write([](ZavoDocWriter& writer) { writer.writeValue("name", "Key"); });
    const struct {
        std::string text;
        bool reads;
    } kCases[] = {{source.text(), true}, {"{\"name\": 3", false}, {"", false}};
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.text);
        PF_Undoer copy;
        copy.setText(entry.text);
        // Only the empty text counts as empty. The broken one is held as a snapshot, and its fault
        // shows when it is read.
        EXPECT_EQ(copy.isEmpty(), entry.text.empty());
        const char* name = nullptr;
        EXPECT_EQ(copy.read([&](const ZavoDocReader& reader) { return reader.readValue("name", name, true); }),
                  entry.reads);
        if (entry.reads) {
            EXPECT_STREQ(name, "Key");
        }
    }
}

} // namespace
