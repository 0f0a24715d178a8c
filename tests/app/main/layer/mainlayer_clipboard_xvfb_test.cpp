// Copy and paste of points through the X server's clipboard, with xclip as
// the other program on it.
#include "mainlayercommandstest.h"

#include "mainclipboard.h"
#include "pf_undoer.h"
#include "zavocommands.h"
#include "zavodoc.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>

namespace {

// Waits for xclip while this process answers the X server's requests for
// the clipboard it owns.
bool Finish(QProcess& xclip)
{
    for (int waited = 0; waited < 1000; ++waited) {
        if (xclip.waitForFinished(10))
            return true;
        QCoreApplication::processEvents();
    }
    return false;
}

// What xclip reads from the clipboard under `type`.
std::string ReadWithXclip(const char* type)
{
    QProcess xclip;
    xclip.start("xclip", {"-o", "-selection", "clipboard", "-t", type});
    if (!Finish(xclip))
        return {};
    return xclip.readAllStandardOutput().toStdString();
}

// xclip takes the clipboard with `data` under `type`; its background copy
// serves a few requests (the paste asks for the types, then the data) and ends.
bool OwnWithXclip(const char* type, const std::string& data)
{
    QProcess xclip;
    xclip.start("xclip", {"-i", "-selection", "clipboard", "-t", type, "-loops", "4"});
    if (!xclip.waitForStarted(10000))
        return false;
    xclip.write(data.data(), static_cast<qint64>(data.size()));
    xclip.closeWriteChannel();
    return Finish(xclip) && xclip.exitCode() == 0;
}

}  // namespace

TEST_F(MainLayerCommandsTest, PointsGoThroughTheXClipboard)
{
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs an X server";
    OpenCommandWindow();
    NewDocument();
    M_Mesh* mesh = FirstVectorLayer()->Mesh();
    AddCurve(*mesh, {{0, 0}, {1, 0}, {1, 1}}, false);
    SelectPoints(*mesh, {0, 1, 2});
    Command(MainCommand::kEditCopy);
    const std::string copied = Layer()->fPointClipboard.text();
    ASSERT_FALSE(copied.empty());
    EXPECT_EQ(ReadWithXclip(MainClipboard::kPointsType), copied);

    // Another program now owns the clipboard with a copy of two points.
    SelectPoints(*mesh, {0, 1});
    Command(MainCommand::kEditCopy);
    const std::string twoPoints = Layer()->fPointClipboard.text();
    Layer()->fPointClipboard.setText(copied);
    ASSERT_TRUE(OwnWithXclip(MainClipboard::kPointsType, twoPoints));
    ProcessEvents();
    Command(MainCommand::kEditPaste);
    EXPECT_EQ(FirstVectorLayer()->Mesh()->CountPoints(), 5);
}
