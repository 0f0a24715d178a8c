/*
 * Checks the settings file that several windows share, through Write, Read and the static lookup
 * of the default configuration. The tests work in scratch folders: they write a PF_Message or raw
 * bytes there, then read the file back into another message or ask DefaultConfigIndex for a
 * position. That position counts in a list sorted by CompareConfigsByName, so the lookup tests
 * build their list with SortedConfigs first. A window that changes one key has to Read before it
 * Writes, because the keys of the other windows survive only by being in the message that is
 * written.
 */
#include "renderoptionsprefs.h"

#include "../render/rendertestsupport.h"
#include "pf_arraylist.h"
#include "pf_message.h"
#include "renderoptionsconfig.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

// Configurations named as given, sorted by name the way the windows sort them.
struct SortedConfigs {
    // A configuration has no name of its own to set here: Name() follows from the path, so
    // "/configs/beta.json" is listed as "beta". The sort runs once, after the last Add.
    explicit SortedConfigs(std::initializer_list<const char*> names)
    {
        for (const char* name : names) {
            fOwned.push_back(std::make_unique<RenderOptionsConfig>());
            fOwned.back()->path = PF_Path((std::string("/configs/") + name + ".json").c_str());
            fList.Add(fOwned.back().get());
        }
        fList.Sort(RenderOptionsPrefs::CompareConfigsByName);
    }
    std::string NameAt(int i) const
    {
        return static_cast<RenderOptionsConfig*>(fList.ItemAt(i))->Name().Buffer();
    }

    // Owns the configurations, while fList holds only their addresses. Since each one is allocated
    // on its own, those addresses stay valid when this vector grows.
    std::vector<std::unique_ptr<RenderOptionsConfig>> fOwned;
    PF_ArrayList fList;
};

bool WriteBytes(const std::string& path, const std::string& bytes)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first in the condition so that the file is closed after a short write too. It
    // also reports buffered bytes that could not be flushed.
    return fclose(file) == 0 && written;
}

}  // namespace

TEST(RenderOptionsPrefs, WriteStampsTheCallersMessageAndKeepsOtherWindowsKeys)
{
    ScratchFolder folder;
    RenderOptionsPrefs prefs(folder.Path().c_str());
    EXPECT_EQ(std::string(prefs.Path().Buffer()), folder / "renderoptions.settings");

    PF_Message batch;
    batch.Set("BatchRecentProfiles", "one;two");
    prefs.Write(batch);

    PF_Message dialog;
    prefs.Read(dialog);
    EXPECT_EQ(dialog.GetString("BatchRecentProfiles"), "one;two");
    // Taken ahead of the Write, so the stamp must lie between two clock readings. They count whole
    // seconds and may all be equal, hence the inclusive comparisons.
    const long long before = time(nullptr);
    dialog.Set(RenderOptionsPrefs::kDefaultConfigKey, "Mine");
    prefs.Write(dialog);
    long long stamp = 0;
    ASSERT_TRUE(dialog.Get(RenderOptionsPrefs::kLastUpdateKey, &stamp));
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, static_cast<long long>(time(nullptr)));

    PF_Message again;
    // Read replaces what the message held instead of merging into it, so a key set beforehand must
    // be gone.
    again.Set("left over", "x");
    prefs.Read(again);
    EXPECT_FALSE(again.HasKey("left over"));
    EXPECT_EQ(again.GetString("BatchRecentProfiles"), "one;two");
    EXPECT_EQ(again.GetString(RenderOptionsPrefs::kDefaultConfigKey), "Mine");
}

// Every window writes back what it read: a damaged line loses itself only,
// not the keys of the other windows after it.
TEST(RenderOptionsPrefs, AWriteAfterADamagedLineKeepsTheKeysBelowIt)
{
    ScratchFolder folder;
    RenderOptionsPrefs prefs(folder.Path().c_str());
    // The damaged line stands between two good ones, so a reader that stopped at it would lose the
    // default configuration below, and the next Write would then remove that key from the file for
    // good.
    ASSERT_TRUE(WriteBytes(prefs.Path().Buffer(), "\"BatchRecentProfiles\"\t\"one\"\n"
                                                  "damaged by hand\n"
                                                  "\"BatchRenderDefaultRenderConfig\"\t\"Mine\"\n"));
    PF_Message batch;
    prefs.Read(batch);
    batch.Set("BatchRecentProfiles", "one;two");
    prefs.Write(batch);

    PF_Message again;
    prefs.Read(again);
    EXPECT_EQ(again.GetString("BatchRecentProfiles"), "one;two");
    EXPECT_EQ(again.GetString(RenderOptionsPrefs::kDefaultConfigKey), "Mine");
}

TEST(RenderOptionsPrefs, WithoutAFolderNothingIsWrittenOrRead)
{
    // The empty folder is no folder either, not the working one.
    ScratchFolder working;
    // With a null buffer getcwd allocates the result, which is why it is freed at the end. The
    // working folder belongs to the whole process and must be put back for the tests that follow.
    char* const formerFolder = getcwd(nullptr, 0);
    ASSERT_NE(formerFolder, nullptr);
    // Standing in an empty scratch folder makes a wrongly relative path visible: a Write that took
    // "" for the current folder would leave its file here, where the stat below looks.
    ASSERT_EQ(chdir(working.Path().c_str()), 0);
    for (const char* folder : {static_cast<const char*>(nullptr), ""}) {
        SCOPED_TRACE(folder ? "empty" : "null");
        RenderOptionsPrefs prefs(folder);
        EXPECT_TRUE(prefs.Path().IsEmpty());
        PF_Message message;
        message.Set("key", "value");
        prefs.Write(message);
        // Without a path Write leaves the caller's message alone as well, so no stamp appears for
        // a save that did not happen.
        EXPECT_FALSE(message.HasKey(RenderOptionsPrefs::kLastUpdateKey));
        struct stat written {};
        EXPECT_NE(stat("renderoptions.settings", &written), 0);
        prefs.Read(message);
        // Read still empties the message when there is no file to read, so "key" does not survive.
        EXPECT_EQ(message.CountKeys(), 0);
    }
    EXPECT_EQ(chdir(formerFolder), 0);
    free(formerFolder);
}

TEST(RenderOptionsPrefs, TheDefaultConfigurationIsFoundByExactNameInSortedOrder)
{
    SortedConfigs configs({"beta", "Beta", "alpha", "Zed"});
    ASSERT_EQ(configs.NameAt(0), "Beta");  // upper case sorts before lower case
    EXPECT_EQ(configs.NameAt(1), "Zed");
    EXPECT_EQ(configs.NameAt(2), "alpha");
    EXPECT_EQ(configs.NameAt(3), "beta");
    // The names differ in case only, so a comparison that ignored case could give 0 for "beta"
    // instead of 3. Deleted, empty and missing names all give -1.
    const struct {
        const char* stored;  // null: the key is missing
        int index;
    } kCases[] = {{"beta", 3}, {"Beta", 0}, {"Deleted", -1}, {"", -1}, {nullptr, -1}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.stored ? c.stored : "(missing)");
        ScratchFolder folder;
        PF_Message settings;
        if (c.stored)
            settings.Set(RenderOptionsPrefs::kDefaultConfigKey, c.stored);
        // Gives the file a key even in the case where the default configuration is missing.
        settings.Set("other", "1");
        RenderOptionsPrefs(folder.Path().c_str()).Write(settings);
        EXPECT_EQ(RenderOptionsPrefs::DefaultConfigIndex(folder.Path().c_str(), configs.fList), c.index);
    }
}

TEST(RenderOptionsPrefs, ADamagedSettingsFileGivesWhatItStillHoldsAndNeverHangs)
{
    SortedConfigs configs({"Beta", "alpha"});
    // Makes a stored name that begins with "Beta" and runs on for 100000 characters. A lookup that
    // cut it to a short buffer or compared only the prefix could take it for Beta.
    const std::string huge(100000, 'x');
    // Sorted, Beta is 0 and alpha is 1. A complete line counts even when the next one is cut off,
    // which gives 1, but the partial value "alp" matches nothing. The byte string passes its
    // length because it starts with a zero byte, which would otherwise end it at once.
    const struct {
        const char* name;
        std::string text;  // empty: no file at all
        int fifoOrFolder;  // 1: a FIFO in the file's place, 2: a folder
        int index;
    } kCases[] = {
        {"cut short after the key", "\"BatchRenderDefaultRenderConfig\"\t\"alpha\"\n\"other\"\t\"", 0, 1},
        {"cut short inside the value", "\"BatchRenderDefaultRenderConfig\"\t\"alp", 0, -1},
        {"the key holds a message", "\"PF_Message_submessage\"\t\"BatchRenderDefaultRenderConfig\"\n\"Beta\"\t\"Beta\"\n"
                                    "\"PF_Message_end\"\t\"TRUE\"\n", 0, -1},
        {"a huge name starting with one", "\"BatchRenderDefaultRenderConfig\"\t\"Beta" + huge + "\"\n", 0, -1},
        {"bytes that are no message", std::string("\x00\xff\"\x01\n\"", 6), 0, -1},
        {"a FIFO", "", 1, -1},
        {"a folder", "", 2, -1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        const std::string file = folder / "renderoptions.settings";
        // Opening a FIFO for reading normally blocks until a writer comes, and none ever does
        // here, so a plain open in the lookup would hang the test.
        if (c.fifoOrFolder == 1)
            ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
        else if (c.fifoOrFolder == 2)
            ASSERT_EQ(mkdir(file.c_str(), 0700), 0);
        else
            ASSERT_TRUE(WriteBytes(file, c.text));
        EXPECT_EQ(RenderOptionsPrefs::DefaultConfigIndex(folder.Path().c_str(), configs.fList), c.index);
        (void)(c.fifoOrFolder == 2 ? rmdir(file.c_str()) : unlink(file.c_str()));
    }
}
