#pragma once
// Plugs the game server into an assembled quorvi-server: it takes the WebSocket upgrades on
// "/ws", reads and writes through the server's own services, follows its maintenance switch
// and closes its connections when the listener stops. Make it before the app's start().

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

    GameServer& gameServer() { return server_; }

private:
    ServiceGameStore store_;
    GameServer server_;
};

}  // namespace server::online
