#include "desktoprequests.h"

#include "pf_qtapplication_fixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

// The desktop's launcher is a stand-in found on PATH: it writes down the one
// argument it was handed and answers that no application took it, and that
// failure ends the test's wait. No session bus offers a file manager, so a
// reveal opens the folder.
class DesktopRequestsTest : public PF_QtApplicationTest {
protected:
    void SetUp() override
    {
        PF_QtApplicationTest::SetUp();
        std::filesystem::create_directories(At("bin"));
        std::ofstream(At("bin/xdg-open")) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << At("handed") << "'\nexit 1\n";
        std::filesystem::permissions(At("bin/xdg-open"), std::filesystem::perms::owner_all);
        fSavedPath = getenv("PATH");
        setenv("PATH", At("bin").c_str(), 1);
        if (const char* bus = getenv("DBUS_SESSION_BUS_ADDRESS"))
            fSavedBus = bus;
        setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + At("no bus")).c_str(), 1);
    }
    void TearDown() override
    {
        setenv("PATH", fSavedPath.c_str(), 1);
        if (fSavedBus)
            setenv("DBUS_SESSION_BUS_ADDRESS", fSavedBus->c_str(), 1);
        else
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
        PF_QtApplicationTest::TearDown();
    }
    std::string Handed(bool (*request)(const char*, DesktopRequests::Failure), const std::string& path)
    {
        bool failed = false;
        std::filesystem::remove(At("handed"));
        EXPECT_TRUE(request(path.c_str(), [&failed] { failed = true; }));
        while (!failed)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        std::ifstream in(At("handed"));
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string fSavedPath;
    std::optional<std::string> fSavedBus;
};

}  // namespace

// Names that are not UTF-8 reach the launcher as their own bytes, which name
// the file, not as text with replacement characters.
TEST_F(DesktopRequestsTest, TheLauncherIsHandedThePathsOwnBytes)
{
    const std::string folder = At("d\xfe");
    std::filesystem::create_directories(folder);
    const struct {
        const char* request;
        bool (*run)(const char*, DesktopRequests::Failure);
        std::string path;
        std::string handed;
    } cases[] = {
        {"open", DesktopRequests::OpenPath, folder + "/bad\xff name.png", folder + "/bad\xff name.png"},
        {"open", DesktopRequests::OpenPath, folder + "/sub/../\xc3\xa4%.zavo", folder + "/\xc3\xa4%.zavo"},
        {"open folder", DesktopRequests::OpenPath, folder + "/", folder + "/"},
        {"reveal", DesktopRequests::RevealFile, folder + "/bad\xff name.png", folder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.request) + " " + c.path);
        EXPECT_EQ(Handed(c.run, c.path), c.handed);
    }
}
