#include "server/app/game_server_host.h"

#include "server/app/server_app.h"
#include "server/http/http_server.h"
#include "server/service/player_service.h"

namespace server::online {

namespace {
GameServer::Settings withMaintenance(GameServer::Settings s, ServerApp& app) {
    s.maintenance = s.maintenance || app.players().maintenance();
    return s;
}
}  // namespace

GameServerHost::GameServerHost(ServerApp& app) : GameServerHost(app, GameServer::Settings{}) {}

GameServerHost::GameServerHost(ServerApp& app, GameServer::Settings settings)
    : store_(app.accounts(), app.players()), server_(store_, withMaintenance(settings, app)) {
    app.http().setWebSocketHandler(
        [this](boost::asio::ip::tcp::socket socket, WebSocketUpgrade request) {
            server_.adopt(std::move(socket), std::move(request));
        });
    app.http().setOtherConnections([this] { return server_.openConnections(); });
    app.http().setStopHandler([this] { server_.stop(); });
}

}  // namespace server::online
