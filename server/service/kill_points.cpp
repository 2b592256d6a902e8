/*
 * Keeps one armed name and a flag beside it; the flag is tested first, so an unarmed process never
 * compares names or reads the string.
 */
#include "server/service/kill_points.h"

#include <signal.h>

#include <atomic>

namespace server::kill_points {
namespace {

std::atomic<bool> armed{false};
std::string& armedName() {
    static std::string name;
    return name;
}

}  // namespace

void arm(std::string name) {
    armed.store(!name.empty(), std::memory_order_relaxed);
    armedName() = std::move(name);
}

void reach(std::string_view name) {
    if (!armed.load(std::memory_order_relaxed) || armedName() != name) return;
    ::raise(SIGKILL);
}

}  // namespace server::kill_points
