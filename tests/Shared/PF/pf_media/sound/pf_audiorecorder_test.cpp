// A take recorded from a real input stream: this suite's sound system is ALSA's
// null device (set up beside the sound playback tests), so no sound card is needed.
#include "pf_audiorecorder.h"
#include "pf_audiosession.h"

#include <gtest/gtest.h>

// Between takes the input is stopped, so the system no longer shows the
// microphone in use; the next take starts it again on the same stream.
TEST(PF_AudioRecorderInput, TheInputRunsOnlyWhileATakeRecords)
{
    if (!PF_AudioSession::Start())
        GTEST_SKIP() << "no sound system";
    PF_AudioRecorder recorder;
    if (!recorder.StartRecording())
        GTEST_SKIP() << "no input device";
    for (int take = 0; take < 2; ++take) {
        EXPECT_TRUE(recorder.IsRecording()) << take;
        EXPECT_TRUE(recorder.IsInputRunning()) << take;
        EXPECT_FALSE(recorder.IsInputLost()) << take;  // a healthy input ends no take
        recorder.StopRecording();
        EXPECT_FALSE(recorder.IsRecording()) << take;
        EXPECT_FALSE(recorder.IsInputRunning()) << take;
        EXPECT_FALSE(recorder.IsInputLost()) << take;  // stopped by the user, not lost
        if (take == 0) {
            ASSERT_TRUE(recorder.StartRecording());
        }
    }
}
