#pragma once
// Plugs the game server into an assembled quorvi-server: it takes the WebSocket upgrades on
// "/ws", reads and writes through the server's own services, follows its maintenance switch
// and closes its connections when the listener stops. Make it before the app's start().

#include <memory>

#include "server/game/game_server.h"
#include "server/game/service_game_store.h"

namespace server {
class ServerApp;
}

namespace server::online {

class GameServerHost {
public:
    GameServerHost(ServerApp& app, GameServer::Settings settings);
    explicit GameServerHost(ServerApp& app);
    // The app's threads may outlive the host (main() makes the app first): they find it gone.
    ~GameServerHost();
    GameServerHost(const GameServerHost&) = delete;
    GameServerHost& operator=(const GameServerHost&) = delete;

    GameServer& gameServer() { return server_; }

private:
    struct Hook;
    std::shared_ptr<Hook> hook_;
    ServiceGameStore store_;
    GameServer server_;
};

}  // namespace server::online
