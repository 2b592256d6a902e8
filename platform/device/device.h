// Facts about the device and the two services every platform has: open an address in the
// system browser, quit the application.
//
// Status: complete for desktops. The version comes from the build; the device id is a random
// 128-bit value made on first use and kept in the data directory ("device.id"), so it stays
// the same across runs until the data is wiped. Opening and quitting go through hooks that
// the backend installs (SDL opens the browser; headless runs record the request); without a
// hook the request is only logged.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace platform {

std::string applicationVersion();

// 32 lower-case hex digits.
std::string deviceId();

void setOpenUrlHook(std::function<void(const std::string& url)> hook);
void openUrl(const std::string& url);

void setQuitHook(std::function<void()> hook);
void quitApplication();

// Where the running executable lies (settings.json sits beside it).
std::filesystem::path executableDirectory();

}  // namespace platform
