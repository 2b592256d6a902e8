#pragma once
// The game's small web site: the home page (the game's internet check reads its first 80
// characters), the terms and privacy pages, and the friend invitation page, where a visitor
// signs in with their own name and password to become the inviting player's friend.

#include <memory>
#include <string>
#include <string_view>

namespace server {

class Router;
class AccountService;
class PlayerService;
class InvitationLimits;

void addWebSiteRoutes(Router& router, AccountService& accounts, PlayerService& players,
                      std::string siteUrl, std::shared_ptr<InvitationLimits> limits);

// Escapes text for HTML element content and attribute values.
std::string escapeHtml(std::string_view text);

}  // namespace server
