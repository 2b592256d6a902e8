// The desktop's app store: there is none, so every product is "not available on this device".
//
// Status: stand-in. It sells nothing and keeps nothing; with a poster (the engine's
// main-thread queue) it answers in a later frame, as a store's sheet would, otherwise before
// purchase() returns.
#pragma once

#include <functional>

#include "platform/store/store_purchase.h"

namespace platform {

class StandInStorePurchase : public StorePurchase {
public:
    using Poster = std::function<void(std::function<void()>)>;
    static constexpr const char* kNotAvailable = "not available on this device";

    explicit StandInStorePurchase(Poster poster = {}) : poster_(std::move(poster)) {}
    void purchase(const std::string& productId, Done done) override;

private:
    Poster poster_;
};

}  // namespace platform
