/*
 * Calls `ready` before returning, so native callers never actually wait.
 */
#include "platform/storage/persistent_storage.h"

#include <utility>

namespace platform {

void loadPersistentStorage(const std::string&, std::function<void(bool)> ready) {
    ready(true);
}

void persistWrites() {}

}  // namespace platform
