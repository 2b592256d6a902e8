/*
 * Requests the profile in the background and overwrites the stored copy only when the reply
 * reports success; the caller gets no result back.
 */
#include "game/online/connection/profile_refresh.h"

#include "engine/log.h"
#include "game/state/local_state/local_storage.h"
#include "game/state/records/responses.h"
#include "game/state/web_api/endpoints.h"
#include "game/state/web_api/web_api.h"

namespace game {

void refreshStoredProfile() {
    // Without a web client no request can be made, so the stored profile simply stays.
    if (!WebApi::client()) return;
    WebApi::get<ProfileResponse>(
        endpoints::kProfile,
        [](ProfileResponse reply) {
            if (!reply.ok()) {
                engine::logWarning(reply.message);
                return;
            }
            LocalStorage::savePlayerData([] {}, reply.player);
        },
        [](WebApiError error) { engine::logError(error.detail); }, kRetryThreeTimes);
}

}  // namespace game
