// Save files that outlive the program. Natively every file is on the disk as soon as it is
// written: both calls do nothing more. In the browser the data directory lives in the page's
// memory, backed by the browser's IndexedDB: loadPersistentStorage mounts it and reads back
// what the last visit left, and persistWrites, after every write or removal, copies the
// directory back in the background (writes that come while a copy runs are folded into one
// more copy after it).
#pragma once

#include <functional>
#include <string>

namespace platform {

// `ready` runs once the directory holds what was kept (false: nothing could be read back, and
// the directory starts empty). The first scene must wait for it.
void loadPersistentStorage(const std::string& directory, std::function<void(bool loaded)> ready);

void persistWrites();

}  // namespace platform
