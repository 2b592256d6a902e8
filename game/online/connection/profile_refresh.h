// The stored profile brought up to date from the web API in the background, after an online
// battle whose result changed gold and experience on the server. A failed or refused request
// keeps the stored profile and is only logged.
#pragma once

namespace game {

void refreshStoredProfile();

}  // namespace game
