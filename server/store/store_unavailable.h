#pragma once
// The database could not be reached (a shared database restarting, a network fault). The
// request is refused cleanly and the next one tries again. A transaction cut off before its
// commit wrote nothing; one cut off during its commit may have committed, which a paying
// request's Idempotency-Key covers when the client repeats it.

#include <stdexcept>
#include <string>

namespace server {

class StoreUnavailable : public std::runtime_error {
public:
    explicit StoreUnavailable(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace server
