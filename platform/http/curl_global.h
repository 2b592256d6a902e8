// libcurl's process-wide set-up, done once for every user in this library.
#pragma once

namespace platform {
void initCurlOnce();
}
