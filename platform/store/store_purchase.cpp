/*
 * Chooses which store answers a purchase and supplies the fallback. The choice is made on each
 * instance() call, so a reference kept by a caller does not follow a later setInstance().
 */
#include "platform/store/store_purchase.h"

#include "platform/store/stand_in_store_purchase.h"

namespace platform {

namespace {
StorePurchase*& installed() {
    static StorePurchase* store = nullptr;
    return store;
}
}  // namespace

StorePurchase& StorePurchase::instance() {
    static StandInStorePurchase builtIn;
    return installed() ? *installed() : builtIn;
}

void StorePurchase::setInstance(StorePurchase* store) {
    installed() = store;
}

void StandInStorePurchase::purchase(const std::string& productId, Done done) {
    (void)productId;
    // Calling an empty std::function would throw, so the purchase ends here.
    if (!done) return;
    auto answer = [done = std::move(done)] {
        done({PurchaseResult::NotAvailable, kNotAvailable, {}});
    };
    if (poster_) {
        poster_(std::move(answer));
    } else {
        answer();
    }
}

}  // namespace platform
