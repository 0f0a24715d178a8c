// A replacing write announces itself to the listener: before the new file
// replaces the old one, and again once it is in place, also when it fails.
#include "pf_ownwrites.h"

#include "pf_error.h"
#include "pf_filestream.h"
#include "pf_scratchfolder.h"
#include "pf_siblingtemporaryfile_p.h"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string Contents(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Records each announcement with what the file held at that moment.
class Recorder : public PF_OwnWriteListener {
public:
    void WillWrite(const char* path) override { fSeen.push_back("will " + Contents(path)); }
    void DidWrite(const char* path) override { fSeen.push_back("did " + Contents(path)); }
    std::vector<std::string> fSeen;
};

int RefuseMove(const char*, const char*, bool)
{
    errno = EACCES;
    return -1;
}

class PF_OwnWritesTest : public PF_ScratchFolderTest {
protected:
    void SetUp() override
    {
        PF_ScratchFolderTest::SetUp();
        PF_SetOwnWriteListener(&fRecorder);
    }
    void TearDown() override
    {
        PF_SetOwnWriteListener(nullptr);
        PFi_SiblingTemporaryFile::SetMoveForTesting(nullptr);
        PF_ScratchFolderTest::TearDown();
    }

    // Saves `contents` over the file through the framework's file stream.
    bool Save(const std::string& path, const std::string& contents)
    {
        PF_FileStream stream;
        if (stream.Open(path.c_str(), "wb") != 0)
            return false;
        stream.WriteBytes(contents.data(), static_cast<int>(contents.size()));
        PF_Error* error = nullptr;
        const bool saved = stream.Close(&error);
        delete error;
        return saved;
    }

    Recorder fRecorder;
};

TEST_F(PF_OwnWritesTest, ASaveIsAnnouncedAroundTheReplacement)
{
    const std::string path = WriteFile("doc", "old");
    ASSERT_TRUE(Save(path, "new"));
    EXPECT_EQ(fRecorder.fSeen, (std::vector<std::string> {"will old", "did new"}));
}

TEST_F(PF_OwnWritesTest, AFailedReplacementIsStillAnnouncedAsOver)
{
    const std::string path = WriteFile("doc", "old");
    PFi_SiblingTemporaryFile::SetMoveForTesting(RefuseMove);
    EXPECT_FALSE(Save(path, "new"));
    EXPECT_EQ(fRecorder.fSeen, (std::vector<std::string> {"will old", "did old"}));
}

}  // namespace
