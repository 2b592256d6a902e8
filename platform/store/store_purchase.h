// In-app purchases through the device's app store, as the game sees it: gem amounts, packs and
// the special offer are sold for money by the store, never by the game's own server.
//
// Status: interface; the one implementation here is StandInStorePurchase (a desktop has no
// app store). purchase() asks the store to sell one product, named by the shop catalogue's
// item id; `done` hears how it ended, once, on the main thread.
//
// What a phone build plugs in:
// - the platform store's billing library: products registered in the store under the
//   catalogue's ids ("gem-100", "gem-550", "gem-1200", "pack-starter", "pack-booster",
//   "special-ninja"), the purchase sheet, and the store's receipt (purchase token) on success;
// - a server endpoint that takes that receipt, checks it with the store's server API (never
//   trusting the device), credits the product's contents once per receipt (the gem amount,
//   the packs' contents and the special offer's ninja with its gems, as server/RULES.md lists
//   them) and only then tells the store to finish (consume) the purchase;
// - purchases the store still holds unfinished (the app died before the credit) handed to that
//   endpoint again at the next start.
// The game then reads the credited profile and catalogue from the server as after any purchase.
#pragma once

#include <functional>
#include <string>

namespace platform {

enum class PurchaseResult {
    Purchased,     // paid; `receipt` is the store's proof for the server to check
    Cancelled,     // the player closed the store's sheet
    NotAvailable,  // no store on this device, or the product is not sold in it
    Failed,        // the store could not complete it (`message` says why)
};

struct PurchaseOutcome {
    PurchaseResult result = PurchaseResult::Failed;
    std::string message;  // for NotAvailable and Failed: shown to the player as it stands
    std::string receipt;
};

class StorePurchase {
public:
    using Done = std::function<void(PurchaseOutcome)>;

    virtual ~StorePurchase() = default;
    virtual void purchase(const std::string& productId, Done done) = 0;

    // The store of this run: the one installed, or else a stand-in that answers at once.
    static StorePurchase& instance();
    // Not owned; null goes back to the built-in stand-in.
    static void setInstance(StorePurchase* store);
};

}  // namespace platform
