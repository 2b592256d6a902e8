// A full sample catalogue for looking at the shop without a server (the screenshot tool's
// --shop): every section filled, and heroes whose boxes are closed for each reason (owned,
// fully upgraded, not for sale yet) over the hero screens' sample profile.
#pragma once

namespace game {

void prepareShopSample();

}  // namespace game
