#include "server/site/web_site.h"

#include "server/http/router.h"
#include "server/service/account_service.h"
#include "server/service/player_service.h"

namespace server {
namespace {

HttpResponse page(int status, const std::string& title, const std::string& body) {
    HttpResponse response;
    response.status = status;
    response.contentType = "text/html; charset=utf-8";
    // The schema.org type stays within the first 80 characters: the game's internet check
    // looks for it there.
    response.body =
        "<!DOCTYPE html><html itemscope itemtype=\"https://schema.org/WebPage\">"
        "<head><meta charset=\"utf-8\"><meta name=\"viewport\" "
        "content=\"width=device-width, initial-scale=1\"><title>" +
        escapeHtml(title) +
        "</title><style>body{font-family:sans-serif;max-width:40em;margin:2em "
        "auto;padding:0 1em;line-height:1.5}label{display:block;margin:.5em 0}"
        "</style></head><body>" +
        body +
        "<hr><p><a href=\"/\">Quorvi</a> &middot; <a href=\"/terms/\">Terms</a> "
        "&middot; <a href=\"/privacy/\">Privacy</a></p></body></html>";
    return response;
}

HttpResponse homePage(const std::string& siteUrl) {
    return page(200, "Quorvi",
                "<h1>Quorvi</h1><p>A tug-of-war for two players. Tap to pull the rope to your "
                "side, use boosters at the right moment, and win the match before the 30 "
                "seconds run out.</p><p>This is the Quorvi server at " +
                    escapeHtml(siteUrl) + ".</p>");
}

HttpResponse termsPage() {
    return page(200, "Quorvi - Terms of use",
                "<h1>Terms of use</h1>"
                "<p>Quorvi is a game. Play fair: one account per person, no automated play, no "
                "attempts to disturb the service or other players.</p>"
                "<p>Gold, gems, heroes and boosters exist only inside the game. They have no "
                "value outside it and cannot be exchanged for money.</p>"
                "<p>An account that breaks these terms may be closed. The game is offered as it "
                "is, without any promise that it is always available.</p>");
}

HttpResponse privacyPage() {
    return page(200, "Quorvi - Privacy",
                "<h1>Privacy</h1>"
                "<p>The server keeps your user name, your e-mail address if you gave one, a "
                "hash of your password (never the password itself), an identifier of your "
                "device, your progress in the game and your friends list.</p>"
                "<p>It uses them only to run the game: to log you in, to keep your progress, to "
                "show the ranking and your friends. Nothing is sold or shared.</p>"
                "<p>Your user name, level, experience and match totals are visible to other "
                "players in the ranking and on profiles.</p>");
}

std::string inviteForm(const std::string& ref, const std::string& notice) {
    std::string html = "<h1>Be friends with " + escapeHtml(ref) + "</h1>";
    if (!notice.empty()) html += "<p><strong>" + escapeHtml(notice) + "</strong></p>";
    html += "<p>" + escapeHtml(ref) +
            " invited you to be friends in Quorvi. Sign in with your own Quorvi account to "
            "accept.</p><form method=\"post\" action=\"/friends/add\">"
            "<input type=\"hidden\" name=\"ref\" value=\"" +
            escapeHtml(ref) +
            "\"><label>User name <input name=\"username\" autocomplete=\"username\" "
            "required></label><label>Password <input name=\"password\" type=\"password\" "
            "autocomplete=\"current-password\" required></label><button "
            "type=\"submit\">Become friends</button></form>";
    return html;
}

}  // namespace

std::string escapeHtml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

void addWebSiteRoutes(Router& router, AccountService& accounts, PlayerService& players,
                      std::string siteUrl) {
    router.add("GET", "/",
               [siteUrl](const HttpRequest&, const PathParams&) { return homePage(siteUrl); });
    for (const char* path : {"/terms", "/terms/"}) {
        router.add("GET", path, [](const HttpRequest&, const PathParams&) { return termsPage(); });
    }
    for (const char* path : {"/privacy", "/privacy/"}) {
        router.add("GET", path,
                   [](const HttpRequest&, const PathParams&) { return privacyPage(); });
    }
    router.add("GET", "/friends/add", [](const HttpRequest& request, const PathParams&) {
        std::string ref = request.queryValue("ref");
        if (ref.empty()) {
            return page(400, "Quorvi - Invitation",
                        "<h1>Invitation</h1><p>This invitation "
                        "link is incomplete.</p>");
        }
        return page(200, "Quorvi - Invitation", inviteForm(ref, ""));
    });
    router.add(
        "POST", "/friends/add",
        [&accounts, &players](const HttpRequest& request, const PathParams&) {
            std::string ref = formValue(request.body, "ref");
            std::string username = formValue(request.body, "username");
            std::string password = formValue(request.body, "password");
            if (ref.empty()) {
                return page(400, "Quorvi - Invitation",
                            "<h1>Invitation</h1><p>This invitation is incomplete.</p>");
            }
            auto verified = accounts.verify(username, password, request.remoteAddress);
            if (verified.status != 200) {
                return page(200, "Quorvi - Invitation", inviteForm(ref, verified.message));
            }
            auto result = players.befriend(verified.playerId, ref);
            if (result.status != 200) {
                return page(200, "Quorvi - Invitation", inviteForm(ref, result.message));
            }
            return page(200, "Quorvi - Friends",
                        "<h1>Friends</h1><p>" + escapeHtml(result.message) +
                            ". Open Quorvi to see them in your friends list.</p>");
        },
        RouteLane::slow);
}

}  // namespace server
