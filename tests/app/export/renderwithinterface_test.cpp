// "-rui": the program renders in the export progress window and quits.
#include "media_test_support.h"
#include "pf_scratchfolder.h"
#include "zavoprogramrun.h"

#include <gtest/gtest.h>

class RenderWithInterface : public PF_ScratchFolderTest {};

TEST_F(RenderWithInterface, TheShippedSampleBecomesAMovieAndTheProgramEnds)
{
    const std::string sample = std::string(ZAVO_SOURCE_DIR) + "/resources/samples/sample.zavoproj";
    std::string errors;
    ASSERT_EQ(RunZavo({"-rui", sample, "-f", "mp4", "-options", "MP4 (MPEG4-AAC)", "-start", "1", "-end", "12", "-o",
                       At("s.mp4")},
                      &errors),
              0)
        << errors;
    bool ok = false;
    EXPECT_EQ(media_test::RunProgram({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                                      "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", At("s.mp4")},
                                     &ok),
              "12\n");
    EXPECT_TRUE(ok);
}

TEST_F(RenderWithInterface, ArgumentsThatRenderNothingEndWithTheRenderersStatus)
{
    std::string errors;
    EXPECT_EQ(RunZavo({"-rui"}, &errors), 103);
    EXPECT_EQ(RunZavo({"-rui", At("missing.zavo"), "-f", "png"}, &errors), 107);
}
