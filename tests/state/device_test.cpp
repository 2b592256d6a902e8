/*
 * Checks the device id that is kept on disk and the hooks behind openUrl and quitApplication. The
 * temporary data directory has to exist before the first deviceId() call, because the id file
 * lives there.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/device/device.h"
#include "temp_data_dir.h"

namespace platform {
namespace {

TEST(Device, IdIsMadeOnceAndKeptAcrossCalls) {
    game::testing::TempDataDir dir;
    std::string id = deviceId();
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(deviceId(), id);
    // A damaged id file is replaced rather than sent to the server as it is.
    std::ofstream(dir.path() / "device.id") << "garbage\n";
    std::string fresh = deviceId();
    EXPECT_EQ(fresh.size(), 32u);
    // The second call shows that the replacement was stored, not made anew each time.
    EXPECT_EQ(deviceId(), fresh);
}

TEST(Device, OpenAndQuitGoThroughTheHooks) {
    std::string opened;
    int quits = 0;
    setOpenUrlHook([&](const std::string& url) { opened = url; });
    setQuitHook([&] { ++quits; });
    openUrl("https://quorvi.example/terms/");
    quitApplication();
    EXPECT_EQ(opened, "https://quorvi.example/terms/");
    EXPECT_EQ(quits, 1);
    // Both hooks capture locals by reference, so they are emptied before those locals go away.
    setOpenUrlHook({});
    setQuitHook({});
    EXPECT_FALSE(applicationVersion().empty());
}

}  // namespace
}  // namespace platform
