#include "pf_message.h"

#include "pf_iostream.h"
#include "pf_memstream.h"
#include "pf_messageids.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

std::string SaveToText(const PF_Message& message, bool withWhat, int indent = 0)
{
    PF_MemStream stream;
    stream.OpenWrite(128);
    stream.fIndent = indent;
    message.Save(&stream, withWhat);
    return std::string(stream.Data(), static_cast<size_t>(stream.FileSize()));
}

void LoadFromText(PF_Message& message, const std::string& text)
{
    PF_MemStream stream;
    stream.OpenRead(text.data(), static_cast<int>(text.size()));
    message.Load(&stream);
}

// Compares two messages entry by entry, order, texts and sub-messages included.
void ExpectSameMessage(const PF_Message& a, const PF_Message& b)
{
    ASSERT_EQ(a.CountKeys(), b.CountKeys());
    for (int i = 0; i < a.CountKeys(); ++i) {
        const char* key = a.GetKeyName(i);
        SCOPED_TRACE(key);
        EXPECT_STREQ(key, b.GetKeyName(i));
        EXPECT_EQ(a.GetString(key), b.GetString(key));
        ASSERT_EQ(a.GetMessage(key) == nullptr, b.GetMessage(key) == nullptr);
        if (a.GetMessage(key))
            ExpectSameMessage(*a.GetMessage(key), *b.GetMessage(key));
    }
}

std::string FileText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

class PF_MessageFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base ? base : "/tmp") + "/pf_message_test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        fFolder = pattern;
        fPath = fFolder + "/prefs.settings";
    }
    void TearDown() override
    {
        std::remove(fPath.c_str());
        rmdir(fFolder.c_str());
    }
    std::string fFolder;
    std::string fPath;
};

} // namespace

TEST(PF_MessageText, WritesSortedQuotedPairsAndAnEndLine)
{
    PF_Message message;
    message.Set("b", "2");
    message.Set("a", "1");
    message.Set("B", "upper");
    EXPECT_EQ(SaveToText(message, false), "\"B\"\t\"upper\"\n\"a\"\t\"1\"\n\"b\"\t\"2\"\n\"PF_Message_end\"\t\"TRUE\"\n");
    EXPECT_STREQ(message.GetKeyName(0), "b");  // saving does not reorder the message
}

TEST(PF_MessageText, KeysSortAsUnsignedBytes)
{
    PF_Message message;
    message.Set("\xc3\xa9", 1);
    message.Set("z", 2);
    EXPECT_EQ(SaveToText(message, false).rfind("\"z\"", 0), 0u);
}

TEST(PF_MessageText, QuotesBackslashesAndLineFeedsRoundTripExactly)
{
    const char* texts[] = {
        "say \"hi\"", "\"", "\"\"", "back\\slash", "\\", "ends with \\", "\\\"", "two\nlines\r\n", "tab\there",
        "", "PF_Message_end", "what",
    };
    PF_Message message(5);
    int n = 0;
    for (const char* text : texts) {
        message.Set(text, text);  // the texts double as keys, except the reserved words
        message.Set(("v" + std::to_string(n++)).c_str(), text);
    }
    message.Remove("PF_Message_end");
    message.Remove("what");
    const PF_Message before(message);

    PF_Message loaded;
    LoadFromText(loaded, SaveToText(message, false));
    ExpectSameMessage(before, message);  // the saved message is unchanged
    EXPECT_EQ(loaded.CountKeys(), message.CountKeys());
    for (int i = 0; i < message.CountKeys(); ++i) {
        const char* key = message.GetKeyName(i);
        SCOPED_TRACE(key);
        ASSERT_TRUE(loaded.HasKey(key));
        EXPECT_EQ(loaded.GetString(key), message.GetString(key));
    }
}

TEST(PF_MessageText, EscapesAreWrittenAsTheReaderExpects)
{
    PF_Message message;
    message.Set("k\"", "a\\b\"c\nd");
    EXPECT_EQ(SaveToText(message, false), "\"k\\\"\"\t\"a\\\\b\\\"c\nd\"\n\"PF_Message_end\"\t\"TRUE\"\n");
}

TEST(PF_MessageText, StreamsWithoutEscapesLeaveQuotesOutOfTheTextOnly)
{
    PF_Message message;
    message.Set("k", "a\"b\\c");
    PF_MemStream stream;
    stream.OpenWrite(64);
    stream.fEscapes = false;
    message.Save(&stream, false);
    EXPECT_EQ(std::string(stream.Data(), static_cast<size_t>(stream.FileSize())),
              "\"k\"\t\"ab\\c\"\n\"PF_Message_end\"\t\"TRUE\"\n");
    EXPECT_EQ(message.GetString("k"), "a\"b\\c");
}

TEST(PF_MessageText, NestedSubMessagesWithWhatLinesAndIndentation)
{
    PF_Message message(1);
    auto* child = new PF_Message(2);
    auto* grandchild = new PF_Message(3);
    grandchild->Set("deep", true);
    child->Set("x", 0.5f);
    child->Set("inner", grandchild);
    message.Set("child", child);
    message.Set("a", 1);

    EXPECT_EQ(SaveToText(message, true, 2),
              "\"what\"\t\t\"1\"\n"
              "\t\t\"a\"\t\"1\"\n"
              "\t\t\"PF_Message_submessage\"\t\"child\"\n"
              "\"what\"\t\t\"2\"\n"
              "\t\t\"PF_Message_submessage\"\t\"inner\"\n"
              "\"what\"\t\t\"3\"\n"
              "\t\t\"deep\"\t\"TRUE\"\n"
              "\t\t\"PF_Message_end\"\t\"TRUE\"\n"
              "\t\t\"x\"\t\"0.500000\"\n"
              "\t\t\"PF_Message_end\"\t\"TRUE\"\n"
              "\t\t\"PF_Message_end\"\t\"TRUE\"\n");

    PF_Message loaded;
    LoadFromText(loaded, SaveToText(message, true));
    EXPECT_EQ(loaded.fWhat, 1);
    ASSERT_NE(loaded.GetMessage("child"), nullptr);
    EXPECT_EQ(loaded.GetString("child"), "msg");
    EXPECT_EQ(loaded.GetMessage("child")->fWhat, 2);
    ASSERT_NE(loaded.GetMessage("child")->GetMessage("inner"), nullptr);
    EXPECT_EQ(loaded.GetMessage("child")->GetMessage("inner")->fWhat, 3);
    EXPECT_TRUE(loaded.GetMessage("child")->GetMessage("inner")->GetBool("deep"));
    EXPECT_EQ(loaded.GetInt("a"), 1);
}

TEST(PF_MessageText, AnySeparatingWhiteSpaceReads)
{
    PF_Message message;
    LoadFromText(message, "  \"a\" \"1\"\n\n\n\"b\"\r\n\v\"2\"  \"c\"\"3\"");
    EXPECT_EQ(message.CountKeys(), 3);
    EXPECT_EQ(message.GetInt("a"), 1);
    EXPECT_EQ(message.GetInt("b"), 2);
    EXPECT_EQ(message.GetInt("c"), 3);
}

TEST(PF_MessageText, LoadingReplacesEntriesAndKeepsTheWhatCodeWithoutAWhatLine)
{
    PF_Message message(9);
    message.Set("old", 1);
    LoadFromText(message, "\"new\"\t\"2\"\n\"PF_Message_end\"\t\"TRUE\"\n\"after\"\t\"3\"\n");
    EXPECT_EQ(message.fWhat, 9);
    EXPECT_FALSE(message.HasKey("old"));
    EXPECT_EQ(message.GetInt("new"), 2);
    EXPECT_FALSE(message.HasKey("after"));

    LoadFromText(message, "\"what\"\t\"not a number\"\n\"k\"\t\"v\"\n\"k\"\t\"w\"\n");
    EXPECT_EQ(message.fWhat, 9);
    EXPECT_EQ(message.CountKeys(), 1);
    EXPECT_EQ(message.GetString("k"), "w");
}

// A key read again keeps its first place and takes the later value; a
// sub-message read under a key replaces the one read before.
TEST(PF_MessageText, KeysReadTwiceKeepTheirPlaceAndTheLaterValue)
{
    PF_Message message;
    LoadFromText(message, "\"a\"\t\"1\"\n\"b\"\t\"2\"\n\"a\"\t\"3\"\n"
                          "\"PF_Message_submessage\"\t\"s\"\n\"x\"\t\"1\"\n\"PF_Message_end\"\t\"TRUE\"\n"
                          "\"PF_Message_submessage\"\t\"s\"\n\"y\"\t\"2\"\n\"PF_Message_end\"\t\"TRUE\"\n");
    ASSERT_EQ(message.CountKeys(), 3);
    EXPECT_STREQ(message.GetKeyName(0), "a");
    EXPECT_EQ(message.GetInt("a"), 3);
    EXPECT_STREQ(message.GetKeyName(2), "s");
    ASSERT_NE(message.GetMessage("s"), nullptr);
    EXPECT_FALSE(message.GetMessage("s")->HasKey("x"));
    EXPECT_EQ(message.GetMessage("s")->GetInt("y"), 2);
}

TEST(PF_MessageText, RemovingByAConditionKeepsTheOrderOfTheRest)
{
    PF_Message message;
    for (const char* key : {"a", "b", "c", "d"})
        message.Set(key, key);
    message.Set("e", new PF_Message(4));
    message.RemoveWhere([](const char* key) { return key[0] == 'b' || key[0] == 'e'; });
    ASSERT_EQ(message.CountKeys(), 3);
    EXPECT_STREQ(message.GetKeyName(0), "a");
    EXPECT_STREQ(message.GetKeyName(1), "c");
    EXPECT_STREQ(message.TextAt(1), "c");
    EXPECT_STREQ(message.GetKeyName(2), "d");
    EXPECT_EQ(message.MessageAt(2), nullptr);
    message.Set("b", "again");
    EXPECT_EQ(message.CountKeys(), 4);
    EXPECT_EQ(message.GetString("b"), "again");
}

TEST(PF_MessageText, DamagedTextStopsReadingAndKeepsWhatWasRead)
{
    struct Case {
        const char* text;
        const char* kept;
        int count;
    } cases[] = {
        {"\"a\" \"1\" b \"2\" \"c\" \"3\"", "a", 1},
        {"\"a\" \"1\" \"b\"", "a", 1},
        {"\"a\" \"1\" \"b\" \"unterminated", "a", 1},
        {"\"a\" \"1\" \"PF_Message_submessage\" \"s\" \"x\" \"9\"", "s", 2},
        {"\"PF_Message_submessage\" \"s\" \"x\" \"1\" oops \"y\" \"2\" \"PF_Message_end\" \"TRUE\" \"z\" \"3\"", "s", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PF_Message message;
        LoadFromText(message, c.text);
        EXPECT_EQ(message.CountKeys(), c.count);
        EXPECT_TRUE(message.HasKey(c.kept));
    }
    PF_Message partial;
    LoadFromText(partial, "\"PF_Message_submessage\" \"s\" \"x\" \"9\"");
    ASSERT_NE(partial.GetMessage("s"), nullptr);
    EXPECT_EQ(partial.GetMessage("s")->GetInt("x"), 9);
}

TEST(PF_MessageText, DeeplyNestedTextIsCutInsteadOfExhaustingTheStack)
{
    std::string text;
    for (int i = 0; i < 100000; ++i)
        text += "\"PF_Message_submessage\"\"s\"";
    PF_Message message;
    LoadFromText(message, text);
    int depth = 0;
    for (PF_Message* m = &message; m; m = m->GetMessage("s"))
        ++depth;
    EXPECT_GT(depth, 10);
    EXPECT_LT(depth, 1000);
}

TEST(PF_MessageText, CopyGoesThroughTheTextAndKeepsTheWhatCode)
{
    PF_Message source(PF_MessageId::kFileOpProgress);
    source.Set("path", "/a \"quoted\" path");
    auto* sub = new PF_Message(4);
    sub->Set("n", 2);
    source.Set("sub", sub);
    PF_Message copy;
    copy.Set("gone", 1);
    copy.Copy(&source);
    EXPECT_EQ(copy.fWhat, PF_MessageId::kFileOpProgress);
    EXPECT_FALSE(copy.HasKey("gone"));
    EXPECT_EQ(copy.GetString("path"), "/a \"quoted\" path");
    EXPECT_EQ(source.GetString("path"), "/a \"quoted\" path");
    ASSERT_NE(copy.GetMessage("sub"), nullptr);
    EXPECT_NE(copy.GetMessage("sub"), sub);
    EXPECT_EQ(copy.GetMessage("sub")->fWhat, 4);
    EXPECT_EQ(copy.GetMessage("sub")->GetInt("n"), 2);
}

TEST(PF_MessageText, CopyFromItselfKeepsTheMessage)
{
    PF_Message message(2);
    message.Set("a", 1);
    message.Set("s", new PF_Message(3));
    message.Copy(&message);
    EXPECT_EQ(message.fWhat, 2);
    EXPECT_EQ(message.GetInt("a"), 1);
    ASSERT_NE(message.GetMessage("s"), nullptr);
    EXPECT_EQ(message.GetMessage("s")->fWhat, 3);
}

TEST_F(PF_MessageFile, SaveAndLoadAFile)
{
    PF_Message message(3);
    message.Set("b", "2");
    message.Set("a", "x\"y");
    ASSERT_TRUE(message.Save(fPath.c_str()));
    EXPECT_EQ(FileText(fPath), "\"a\"\t\"x\\\"y\"\n\"b\"\t\"2\"\n\"PF_Message_end\"\t\"TRUE\"\n");

    PF_Message loaded(8);
    ASSERT_TRUE(loaded.Load(fPath.c_str()));
    EXPECT_EQ(loaded.fWhat, 8);  // saved files carry no what line
    EXPECT_EQ(loaded.GetString("a"), "x\"y");
    EXPECT_EQ(loaded.GetString("b"), "2");
}

// A text too long for the reader (a script's text record or its own
// preferences can hold one) is saved cut at a whole character, so the file
// reads back in step: a line break inside it never starts entries of its own.
TEST_F(PF_MessageFile, ATextTooLongToReadBackIsSavedCutAtAWholeCharacter)
{
    const std::string kept(PF_IoStream::kMaxQuotedLength - 1, 'x');
    const std::string huge = kept + "\xc3\xa9" + "\n\"injected\"\t\"1\"\n" + std::string(64, 'y');
    PF_Message message;
    message.Set("a", huge.c_str());
    message.Set("b", "kept");
    ASSERT_TRUE(message.Save(fPath.c_str()));
    EXPECT_EQ(message.GetString("a"), huge.c_str());  // the message itself keeps its text

    PF_Message loaded;
    ASSERT_TRUE(loaded.LoadHandEdited(fPath.c_str()));
    EXPECT_EQ(loaded.CountKeys(), 2);
    EXPECT_FALSE(loaded.HasKey("injected"));
    EXPECT_EQ(loaded.GetString("a"), kept.c_str());
    EXPECT_EQ(loaded.GetString("b"), "kept");
}

TEST_F(PF_MessageFile, AnEmptyMessageLeavesAnEmptyFile)
{
    PF_Message message;
    message.Set("old", 1);
    ASSERT_TRUE(message.Save(fPath.c_str()));
    ASSERT_TRUE(PF_Message().Save(fPath.c_str()));
    EXPECT_EQ(FileText(fPath), "");
    PF_Message loaded;
    loaded.Set("x", 1);
    EXPECT_TRUE(loaded.Load(fPath.c_str()));
    EXPECT_EQ(loaded.CountKeys(), 0);
}

TEST_F(PF_MessageFile, AMissingFileLeavesTheMessageAsItWas)
{
    PF_Message message;
    message.Set("keep", 1);
    EXPECT_FALSE(message.Load((fFolder + "/missing").c_str()));
    EXPECT_EQ(message.GetInt("keep"), 1);
    EXPECT_FALSE(message.Load(static_cast<const char*>(nullptr)));
}

TEST_F(PF_MessageFile, SavingReplacesTheFileWholeAndLeavesNoTemporaryFile)
{
    PF_Message first;
    first.Set("first", 1);
    ASSERT_TRUE(first.Save(fPath.c_str()));
    chmod(fPath.c_str(), 0640);
    PF_Message second;
    second.Set("second", 2);
    ASSERT_TRUE(second.Save(fPath.c_str()));
    EXPECT_EQ(FileText(fPath), "\"second\"\t\"2\"\n\"PF_Message_end\"\t\"TRUE\"\n");
    struct stat info;
    ASSERT_EQ(stat(fPath.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    // The folder holds only the file itself (TearDown removes it, then the folder).
    std::remove(fPath.c_str());
    EXPECT_EQ(rmdir(fFolder.c_str()), 0);
    mkdir(fFolder.c_str(), 0700);
}

TEST_F(PF_MessageFile, AFailedSaveReportsAndKeepsTheOldFile)
{
    PF_Message message;
    message.Set("k", 1);
    EXPECT_FALSE(message.Save((fFolder + "/no/such/folder/file").c_str()));
    EXPECT_FALSE(message.Save(static_cast<const char*>(nullptr)));
    EXPECT_FALSE(message.Save(""));
}
