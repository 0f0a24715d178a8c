// The two texture dialogs: the file comes from the open panel's reply, the
// fill mode from the radio buttons, and OK announces the texture to the
// content library.
#include "effectdlogfixture.h"

#include "pf_button.h"
#include "pf_handler.h"
#include "pf_imageio.h"
#include "pf_message.h"
#include "pf_notificationcenter.h"
#include "pf_radiobutton.h"
#include "ss_texture.h"
#include "ss_texture2.h"
#include "ss_texture2dlog.h"
#include "ss_texturedlog.h"
#include "zavocommands.h"
#include "zavomessageids.h"

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Counts the notifications a texture dialog posts when it applies.
class AppliedObserver : public PF_Handler {
public:
    // The center passes on kDocumentEdited whoever posts it, so the tests check for at least one
    // notice instead of an exact number.
    AppliedObserver() { PF_NotificationCenter::DefaultCenter()->AddObserver(this, ZavoMessageId::kDocumentEdited); }
    // The default center is shared and outlives this stack object, so the registration has to end
    // with it.
    ~AppliedObserver() override { PF_NotificationCenter::DefaultCenter()->RemoveObserver(this, nullptr); }
    void HandleMessage(PF_Message* message) override
    {
        if (message && message->fWhat == ZavoMessageId::kDocumentEdited)
            ++fCount;
    }
    int fCount = 0;
};

// Hands the dialog the message an open panel sends back: the select command with a "path" in it.
// Without a path, the same command is the button press that opens the panel, as the first test
// uses it.
void Reply(StyleDlog* dialog, const std::string& path)
{
    PF_Message reply(SS_Texture2Dlog::kSelectTexture);
    reply.Set("path", path.c_str());
    dialog->HandleMessage(&reply);
}

// Opaque red, 255, 255, 0, 0 in alpha, red, green, blue order, passes. The margins of 200 and 60
// leave room for the small colour shifts of scaling and of lossy video.
bool IsRed(const PF_image& image, int x, int y)
{
    const uint8_t* p = image.PixelAddress(x, y);
    return p[0] > 200 && p[1] > 200 && p[2] < 60 && p[3] < 60;
}

class TextureDlogTest : public EffectDlogTest {
protected:
    // A failed save is recorded but does not stop the test; the path is returned either way.
    std::string RedPicture()
    {
        QImage picture(16, 16, QImage::Format_ARGB32);
        picture.fill(QColor(255, 0, 0));
        const std::string path = At("red.png");
        EXPECT_TRUE(picture.save(QString::fromStdString(path)));
        return path;
    }
};

}  // namespace

TEST_F(TextureDlogTest, TheOpenPanelsPathGoesToTheWorkingCopyAndOKAnnouncesIt)
{
    const std::string path = RedPicture();
    // The format list is static, so it is kept here and put back after the dialog; otherwise later
    // tests would see this one's list.
    const PF_String formats = PF_ImageIo::_ReadFormatList;
    PF_ImageIo::_ReadFormatList = "*.png;*.jpg";  // as the program entry sets it
    AppliedObserver observer;
    SS_Texture2 texture;
    EditInside(&texture, [&](StyleDlog* dialog) {
        auto* d = static_cast<SS_Texture2Dlog*>(dialog);
        // The answer has to be queued before the button message, because handling that message
        // opens the panel that uses it up.
        Answer(PF_ModalAnswer::Path("open", path.c_str()));
        PF_Message button(SS_Texture2Dlog::kSelectTexture);
        dialog->HandleMessage(&button);
        EXPECT_STREQ(d->fEditStyle.fTexturePath.Buffer(), path.c_str());
        EXPECT_STREQ(d->SelectButton()->Label().Buffer(), "red.png");
        EXPECT_TRUE(IsRed(dialog->PreviewImage(), 90, 90));
        PF_Message once(SS_Texture2Dlog::kDontRepeat);
        d->OnceRadio()->SetValue(true, true, false);
        dialog->HandleMessage(&once);
        EXPECT_FALSE(d->TileRadio()->Value());
        EXPECT_EQ(d->fEditStyle.fFillMode, 1);
        // Notices from picking the file and the fill mode are dropped here, so the count checked
        // at the end comes from OK alone.
        observer.fCount = 0;
        PressOK(dialog);
    });
    PF_ImageIo::_ReadFormatList = formats;
    EXPECT_STREQ(texture.fTexturePath.Buffer(), path.c_str());
    EXPECT_EQ(texture.fFillMode, 1);
    EXPECT_GE(observer.fCount, 1);
}

TEST_F(TextureDlogTest, AMovieTexturesThePreview)
{
    const std::string movie = At("red.mp4");
    // One second of plain red, 32 by 32 at 12 frames a second. The single quotes keep a path with
    // spaces as one shell argument.
    const std::string command = "ffmpeg -loglevel error -y -f lavfi -i color=c=red:s=32x32:d=1:r=12 -pix_fmt yuv420p '" +
                                movie + "'";
    // The status is also nonzero when the shell finds no ffmpeg, so such a machine skips the test.
    if (std::system(command.c_str()) != 0)
        GTEST_SKIP() << "ffmpeg could not make the test movie";
    SS_Texture2 texture;
    EditInside(&texture, [&](StyleDlog* dialog) {
        Reply(dialog, movie);
        EXPECT_STREQ(static_cast<SS_Texture2Dlog*>(dialog)->fEditStyle.fTexturePath.Buffer(), movie.c_str());
        EXPECT_TRUE(IsRed(dialog->PreviewImage(), 90, 90));
        PressOK(dialog);
    });
    EXPECT_STREQ(texture.fTexturePath.Buffer(), movie.c_str());
}

TEST_F(TextureDlogTest, TheOlderTextureTakesItsPictureAndStretchesIt)
{
    const std::string path = RedPicture();
    AppliedObserver observer;
    SS_Texture texture;
    EditInside(&texture, [&](StyleDlog* dialog) {
        auto* d = static_cast<SS_TextureDlog*>(dialog);
        Reply(dialog, path);
        EXPECT_TRUE(IsRed(dialog->PreviewImage(), 90, 90));
        d->OnceRadio()->SetValue(true, true, false);
        PF_Message stretch(SS_TextureDlog::kStretch);
        dialog->HandleMessage(&stretch);
        PressCancel(dialog);
    });
    // Cancel must leave the texture untouched, and the second round edits this same object, so the
    // path found after OK can only come from that round.
    EXPECT_TRUE(texture.fTexturePath.IsEmpty());
    EditInside(&texture, [&](StyleDlog* dialog) {
        Reply(dialog, path);
        static_cast<SS_TextureDlog*>(dialog)->OnceRadio()->SetValue(true, true, false);
        PF_Message stretch(SS_TextureDlog::kStretch);
        dialog->HandleMessage(&stretch);
        PressOK(dialog);
    });
    EXPECT_STREQ(texture.fTexturePath.Buffer(), path.c_str());
    EXPECT_EQ(texture.fFillMode, 1);
    EXPECT_GE(observer.fCount, 1);
}
