#pragma once
// Runs asynchronous file operations with this thread as the main thread: progress
// reports arrive through the portable hand-off queue, which the tests drain.
#include "pf_messageids.h"
#include "pf_scratchfolder.h"

#include "pf_fileop.h"
#include "pf_handler.h"
#include "pf_mainthreadqueue.h"
#include "pf_message.h"
#include "pf_notificationcenter.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// One progress notification as an observer saw it.
struct PF_FileOpReport {
    void* fOperation;
    float fFraction;
    bool fComplete;
    int fError;
    bool fOnMainThread;
};

// Records the progress notifications of every operation.
class PF_FileOpRecorder : public PF_Handler {
public:
    PF_FileOpRecorder() { PF_NotificationCenter::DefaultCenter()->AddObserver(this, PF_MessageId::kFileOpProgress); }
    ~PF_FileOpRecorder() override { PF_NotificationCenter::DefaultCenter()->RemoveObserver(this, nullptr); }

    void HandleMessage(PF_Message* message) override
    {
        fReports.push_back({message->GetPtr("PF_FileOp"), message->GetFloat("percentDone"),
                            message->GetBool("complete"), message->GetInt("Error"),
                            PF_MainThreadHandoff::IsMainThread()});
        if (fReaction)
            fReaction(fReports.back());
    }

    bool SawCompletion() const { return !fReports.empty() && fReports.back().fComplete; }

    std::vector<PF_FileOpReport> fReports;
    std::function<void(const PF_FileOpReport&)> fReaction;  // runs after recording
};

class PF_FileOpTestBase : public PF_ScratchFolderTest {
protected:
    void SetUp() override
    {
        PF_ScratchFolderTest::SetUp();
        PF_MainThreadHandoff::Install(&Queue());
    }

    void TearDown() override
    {
        PF_MainThreadHandoff::Install(nullptr);
        PF_ScratchFolderTest::TearDown();
    }

    // Lives as long as the process: a worker may still be returning from its last
    // hand-off when a test ends.
    static PF_MainThreadQueue& Queue()
    {
        static PF_MainThreadQueue* queue = new PF_MainThreadQueue();
        return *queue;
    }

    // Serves the queue until `done` holds; false when it never did (a hang guard, not a timing check).
    static bool DrainUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 6000 && !done(); ++i)
            Queue().WaitAndDrain(10);
        return done();
    }

    // The names in the scratch folder, sorted.
    std::vector<std::string> Names(const std::string& folder = std::string()) const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.empty() ? fFolder : folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};
