/*
 * Builds the web site's pages as strings and registers the routes that serve them: home, terms,
 * privacy, two pictures and the friend invitation. Small helpers make the pieces (card, field,
 * notice) and page() puts them in the common frame with the protective headers. The invitation's
 * handlers read the form, ask the limits and the services in a fixed order, and turn each refusal
 * into a page the visitor can act on. Text from outside must be escaped exactly once on its way
 * into a page: page() escapes its title but takes the body as finished HTML.
 */
#include "server/site/web_site.h"

#include "game/state/records/request_bodies.h"
#include "server/http/router.h"
#include "server/service/account_service.h"
#include "server/service/invitation_limits.h"
#include "server/service/player_service.h"
#include "server/site/site_art.h"

#include <memory>

namespace server {
namespace {

constexpr const char* kTooManyViews =
    "Too many invitations opened from this address. Try again in a minute";
constexpr const char* kTooManyFriendships = "Too many new friends for now. Try again later";

// The game's look on a phone's browser: its sky, its cream panels with dark outlines, its
// chunky green and blue buttons. Everything is inline or served by this server.
constexpr const char* kStyle =
    "*{box-sizing:border-box}"
    "html{background:#6ad0ff}"
    "body{margin:0;min-height:100vh;font-family:'DejaVu Sans',Verdana,sans-serif;font-size:18px;"
    "line-height:1.5;color:#8a5a2b;background:linear-gradient(#6ad0ff,#d8f4ff 70%)}"
    "header{text-align:center;padding:18px 12px 0}"
    "header img{width:min(420px,86vw);height:auto}"
    "main{max-width:560px;margin:0 auto;padding:0 14px}"
    ".card{background:linear-gradient(#fffaf0,#ffe8c4);border:5px solid #2b1b2f;"
    "border-radius:28px;box-shadow:0 9px 0 #c89a6a;padding:20px 22px 24px;margin:16px 0 30px}"
    "h1{color:#6b3510;font-size:30px;line-height:1.2;margin:0 0 10px;font-weight:800}"
    "h2{color:#6b3510;font-size:23px;line-height:1.2;margin:0 0 6px}"
    "p{margin:0 0 10px}"
    ".hero{display:block;margin:-34px auto 4px;width:140px;height:auto}"
    "label{display:block;font-weight:bold;margin:12px 0 4px}"
    "input{display:block;width:100%;min-height:56px;font:inherit;font-size:20px;color:#4a2a10;"
    "background:#fff;border:4px solid #2b1b2f;border-radius:18px;padding:8px 14px}"
    ".btn{display:block;width:100%;min-height:64px;margin-top:20px;padding:0 12px;font:inherit;"
    "font-size:24px;font-weight:800;line-height:56px;color:#fff;text-align:center;"
    "text-decoration:none;text-shadow:0 3px 0 #1e6a16;background:linear-gradient(#8cf05a,#3ab82a);"
    "border:4px solid #2b1b2f;border-radius:22px;box-shadow:0 7px 0 #1e7a1a;cursor:pointer}"
    ".btn.blue{text-shadow:0 3px 0 #14488a;background:linear-gradient(#6ad0ff,#2a8ae8);"
    "box-shadow:0 7px 0 #1a58a8}"
    ".notice{border:3px solid #b83a2a;background:#ffe0d8;color:#7a1a10;border-radius:16px;"
    "padding:10px 14px;font-weight:bold}"
    ".notice.good{border-color:#2a9a22;background:#dcf8cc;color:#1e5a12}"
    "nav{display:flex;flex-wrap:wrap;justify-content:center;gap:12px;padding:0 12px 34px}"
    "nav a{display:inline-block;min-height:52px;line-height:44px;padding:0 22px;"
    "border:4px solid #2b1b2f;border-radius:26px;background:linear-gradient(#fff08a,#ffb81a);"
    "box-shadow:0 5px 0 #c2780e;color:#5a2e0c;font-weight:bold;text-decoration:none}";

// The pages hold password forms: no other site may frame them (clickjacking), they load and
// post to nothing but this server, and no browser guesses another type for what it serves.
void secure(HttpResponse& response) {
    // This assignment replaces whatever headers the response had, so call secure() before adding
    // others. The policy starts from nothing and allows what the pages use: pictures from this
    // server, the inline style sheet and forms that post back here. Scripts stay forbidden, so a
    // page that needs one needs a change here too.
    response.headers = {
        {"Content-Security-Policy",
         "default-src 'none'; img-src 'self'; style-src 'unsafe-inline'; form-action 'self'; "
         "frame-ancestors 'none'; base-uri 'none'"},
        {"X-Frame-Options", "DENY"},
        {"X-Content-Type-Options", "nosniff"},
    };
}

// The title is plain text and is escaped here; the body goes in as it is, so callers must have
// escaped every outside value in it. Passing an escaped title would show the visitor the entities.
HttpResponse page(int status, const std::string& title, const std::string& body) {
    HttpResponse response;
    response.status = status;
    response.contentType = "text/html; charset=utf-8";
    secure(response);
    // The schema.org type stays within the first 80 characters: the game's internet check
    // looks for it there.
    response.body =
        "<!DOCTYPE html><html itemscope itemtype=\"https://schema.org/WebPage\" lang=\"en\">"
        "<head><meta charset=\"utf-8\"><meta name=\"viewport\" "
        "content=\"width=device-width, initial-scale=1\"><title>" +
        escapeHtml(title) + "</title><style>" + kStyle +
        "</style></head><body><header><a href=\"/\"><img src=\"/art/logo.svg\" "
        "alt=\"Quorvi\"></a></header><main>" +
        body +
        "</main><nav><a href=\"/\">Home</a><a href=\"/terms/\">Terms</a><a "
        "href=\"/privacy/\">Privacy</a></nav></body></html>";
    return response;
}

std::string card(const std::string& inner) {
    return "<section class=\"card\">" + inner + "</section>";
}

std::string hero() {
    return "<img class=\"hero\" src=\"/art/hero.svg\" alt=\"\">";
}

// Takes plain text and escapes it, so service messages that contain user names can be passed
// straight in. With good set, the class becomes "notice good", which the style sheet turns from
// red to green.
std::string notice(const std::string& text, bool good = false) {
    // No text means no box at all. The invitation relies on this: it always asks for both notices,
    // and at most one of them has text.
    if (text.empty()) return "";
    return std::string("<p class=\"notice") + (good ? " good" : "") + "\">" + escapeHtml(text) +
           "</p>";
}

// siteUrl is the only value on this page that is not fixed text, and it is escaped where it goes
// in.
HttpResponse homePage(const std::string& siteUrl) {
    return page(
        200, "Quorvi",
        card(hero() + "<h1>Pull the rope to your side!</h1><p>Quorvi is a tug-of-war for two "
                      "players. Tap to pull, use boosters at the right moment, and win the match "
                      "before the 30 seconds run out.</p><p>Play online against other players, "
                      "against a bot, or in the training match. Collect seven heroes and make "
                      "them stronger.</p>") +
            card("<h2>This server</h2><p>You are on the Quorvi server at " + escapeHtml(siteUrl) +
                 ".</p>"));
}

HttpResponse termsPage() {
    return page(
        200, "Quorvi - Terms of use",
        card("<h1>Terms of use</h1>"
             "<p>Quorvi is a game. Play fair: one account per person, no automated play, no "
             "attempts to disturb the service or other players.</p>"
             "<p>Gold, gems, heroes and boosters exist only inside the game. They have no value "
             "outside it and cannot be exchanged for money.</p>"
             "<p>An account that breaks these terms may be closed. The game is offered as it "
             "is, without any promise that it is always available.</p>"));
}

HttpResponse privacyPage() {
    return page(
        200, "Quorvi - Privacy",
        card("<h1>Privacy</h1>"
             "<p>The server keeps your user name, your e-mail address if you gave one, a hash of "
             "your password (never the password itself), an identifier of your device, your "
             "progress in the game and your friends list.</p>"
             "<p>It uses them only to run the game: to log you in, to keep your progress, to "
             "show the ranking and your friends. Nothing is sold or shared.</p>"
             "<p>Your user name, level, experience and match totals are visible to other "
             "players in the ranking and on profiles; your gold and gems are not.</p>"));
}

// What a visitor typed, given back to the form that refused it (never the password).
struct Typed {
    std::string username;
    std::string email;
};

// Only the value is escaped. Label, name, type and autocomplete go into the markup as they are, so
// they must be fixed text from this code. The name is also the key under which the POST handlers
// look the value up with formValue.
std::string field(const std::string& label, const std::string& name, const std::string& type,
                  const std::string& autocomplete, const std::string& value, bool required) {
    return "<label>" + label + "<input name=\"" + name + "\" type=\"" + type +
           "\" autocomplete=\"" + autocomplete + "\" value=\"" + escapeHtml(value) + "\"" +
           (required ? " required" : "") + "></label>";
}

// The game itself, in the visitor's browser, served by this server under /play/.
constexpr const char* kPlayNow = "<a class=\"btn\" href=\"/play/\">Play now in your browser</a>";

// The invitation: who invited, a new account with the inviter as referrer, or a sign-in with
// an existing one. A refusal shows above the form that was sent.
std::string invitation(const std::string& ref, const std::string& registerNotice,
                       const std::string& signInNotice, const Typed& typed) {
    // Escaped once here and then used both in text and inside the quoted value of the hidden
    // input, which works because escapeHtml covers quotes as well. The browser decodes the
    // entities, so the form sends back the original name.
    const std::string name = escapeHtml(ref);
    // Both forms carry the inviter's name this way, as nothing about the invitation is remembered
    // on the server between the page and the POST.
    const std::string hiddenRef = "<input type=\"hidden\" name=\"ref\" value=\"" + name + "\">";
    return card(hero() + "<h1>" + name + " invited you</h1><p>Be friends with " + name +
                " in Quorvi, the tug-of-war for two. Friends see each other in the game's "
                "friends list.</p>" +
                kPlayNow) +
           card("<h2>New to Quorvi?</h2><p>Make an account: you and " + name +
                " become friends at once.</p>" + notice(registerNotice) +
                "<form method=\"post\" action=\"/friends/register\">" + hiddenRef +
                field("User name", "username", "text", "username", typed.username, true) +
                field("Password (6 or more characters)", "password", "password", "new-password", "",
                      true) +
                field("E-mail (optional)", "email", "email", "email", typed.email, false) +
                "<button class=\"btn\" type=\"submit\">Create account</button></form>") +
           card("<h2>Already playing?</h2><p>Sign in with your own Quorvi account to accept.</p>" +
                notice(signInNotice) + "<form method=\"post\" action=\"/friends/add\">" +
                hiddenRef + field("User name", "username", "text", "username", "", true) +
                field("Password", "password", "password", "current-password", "", true) +
                "<button class=\"btn blue\" type=\"submit\">Sign in and be friends</button>"
                "</form>");
}

// The defaults give the first view of the invitation, without notices or typed text. After a
// refusal the handler passes one notice, and its place decides which of the two forms shows it.
HttpResponse invitationPage(const std::string& ref, const std::string& registerNotice = "",
                            const std::string& signInNotice = "", const Typed& typed = {}) {
    // The title gets ref unescaped because page() escapes it; invitation() escapes its own copy
    // for the body. The status is 200 even when the page carries a refusal.
    return page(200, "Quorvi - " + ref + " invited you",
                invitation(ref, registerNotice, signInNotice, typed));
}

HttpResponse incompleteInvitation() {
    return page(400, "Quorvi - Invitation",
                card("<h1>Invitation</h1><p>This invitation link is incomplete. Ask your friend "
                     "to share it again from the game.</p>"));
}

// ref is the name as the visitor's form sent it, so it is escaped for the body like any other
// input.
HttpResponse noSuchPlayer(const std::string& ref) {
    return page(404, "Quorvi - No such player",
                card("<h1>No such player</h1><p>There is no player called " + escapeHtml(ref) +
                     " in Quorvi. Check the link you were sent, or ask your friend to share it "
                     "again from the game.</p><a class=\"btn\" href=\"/\">To Quorvi</a>"));
}

HttpResponse tooMany(const std::string& message) {
    return page(429, "Quorvi - Invitation", card("<h1>Invitation</h1>" + notice(message)));
}

// visitor and message are both plain text: notice() escapes the message and the visitor is escaped
// below. An empty visitor only drops the words about logging in.
HttpResponse friendsNow(const std::string& visitor, const std::string& message) {
    return page(200, "Quorvi - Friends",
                card(hero() + "<h1>Friends!</h1>" + notice(message, true) + "<p>Open Quorvi" +
                     (visitor.empty() ? "" : " and log in as " + escapeHtml(visitor)) +
                     " to see them in your friends list.</p>" + kPlayNow));
}

// The pictures get the same headers as the pages, because an SVG opened by itself is a document
// that could otherwise run scripts.
HttpResponse svg(std::string_view text) {
    HttpResponse response;
    response.contentType = "image/svg+xml";
    secure(response);
    response.body = std::string(text);
    return response;
}

}  // namespace

// Makes text fit for HTML content and for quoted attribute values. It is not enough for an
// unquoted attribute, a script or a style sheet. Escaping twice shows: R&D becomes R&amp;D, and a
// second pass would make that R&amp;amp;D.
std::string escapeHtml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // One pass over the input means the ampersands of the entities just written are not escaped
    // again. The five characters are ASCII, so the bytes of a multi-byte UTF-8 character pass
    // through unchanged.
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

// The handlers keep references to accounts and players, so both services must outlive the router.
// limits is shared by the three invitation handlers, which therefore draw on the same counts;
// siteUrl is copied into its handler.
void addWebSiteRoutes(Router& router, AccountService& accounts, PlayerService& players,
                      std::string siteUrl, std::shared_ptr<InvitationLimits> limits) {
    router.add("GET", "/",
               [siteUrl](const HttpRequest&, const PathParams&) { return homePage(siteUrl); });
    // Each page is registered with and without the final slash, so both spellings answer directly
    // instead of one redirecting to the other.
    for (const char* path : {"/terms", "/terms/"}) {
        router.add("GET", path, [](const HttpRequest&, const PathParams&) { return termsPage(); });
    }
    for (const char* path : {"/privacy", "/privacy/"}) {
        router.add("GET", path,
                   [](const HttpRequest&, const PathParams&) { return privacyPage(); });
    }
    router.add("GET", "/art/logo.svg",
               [](const HttpRequest&, const PathParams&) { return svg(site_art::logoSvg()); });
    router.add("GET", "/art/hero.svg",
               [](const HttpRequest&, const PathParams&) { return svg(site_art::heroSvg()); });

    // The inviter's name as the account spells it; empty when there is no such player.
    auto inviter = [&players](const std::string& name) {
        // Any status but 200 gives an empty name, not only a 404, so callers treat every failed
        // lookup as an unknown player.
        auto reply = players.profileByName(name);
        return reply.status == 200 ? reply.player.username : std::string();
    };
    // The invitation looks the same for a name with an account and one without, so that the
    // page tells nobody which names exist; whether the inviter exists shows only once the
    // visitor signs in or makes an account.
    router.add("GET", "/friends/add", [limits](const HttpRequest& request, const PathParams&) {
        std::string ref = request.queryValue("ref");
        // Checked before the limit, so a link without a name does not reach the view counter.
        if (ref.empty()) return incompleteInvitation();
        if (!limits->view(request.remoteAddress)) return tooMany(kTooManyViews);
        return invitationPage(ref);
    });
    router.add(
        "POST", "/friends/add",
        [&accounts, &players, limits](const HttpRequest& request, const PathParams&) {
            std::string ref = formValue(request.body, "ref");
            std::string username = formValue(request.body, "username");
            std::string password = formValue(request.body, "password");
            if (ref.empty()) return incompleteInvitation();
            // The password is checked before anything is done with ref, so a visitor who fails to
            // sign in learns nothing about the inviter. The message goes back above the sign-in
            // form, with the name shown as it was sent.
            auto verified = accounts.verify(username, password, request.remoteAddress);
            if (verified.status != 200) return invitationPage(ref, "", verified.message);
            // This limit needs the player's id, so it can only come after the sign-in. It stands
            // before befriend, so a visitor over the limit causes no lookup of the inviter and no
            // write.
            if (!limits->befriend(verified.playerId, request.remoteAddress))
                return tooMany(kTooManyFriendships);
            auto result = players.befriend(verified.playerId, ref);
            // An unknown inviter gets a page of its own, since trying the form again cannot help.
            // The other refusals, such as inviting oneself (400) or a full friends list (409),
            // return to the form with their message. Being friends already is a 200 and ends on
            // the success page.
            if (result.status == 404) return noSuchPlayer(ref);
            if (result.status != 200) return invitationPage(ref, "", result.message);
            return friendsNow(username, result.message);
        },
        RouteLane::slow);
    // A new account made from the invitation has the inviter as its referrer, which makes the
    // two friends as the registration does for a referrer typed in the game.
    router.add(
        "POST", "/friends/register",
        [&accounts, inviter, limits](const HttpRequest& request, const PathParams&) {
            std::string sent = formValue(request.body, "ref");
            // The password is left out of Typed on purpose: this is what gets written back into
            // the form after a refusal.
            Typed typed{formValue(request.body, "username"), formValue(request.body, "email")};
            if (sent.empty()) return incompleteInvitation();
            // Stands before the lookup, whose 404 shows whether a name exists, so that the limit
            // on opening invitations also bounds how many names one address can try here.
            if (!limits->view(request.remoteAddress)) return tooMany(kTooManyViews);
            std::string ref = inviter(sent);
            // ref is empty at this point, so the page has to show the name as it was sent.
            if (ref.empty()) return noSuchPlayer(sent);
            game::registeredUser body;
            body.username = typed.username;
            body.password = formValue(request.body, "password");
            body.email = typed.email;
            // The referrer is the spelling found in the profile, not the one from the form; the
            // pages below show that spelling too.
            body.referrer = ref;
            auto reply = accounts.registerAccount(body, request.remoteAddress);
            // A refused registration returns to the first form with its message and the typed user
            // name and e-mail, so only the password has to be entered again.
            if (reply.status != 200) return invitationPage(ref, reply.message, "", typed);
            return friendsNow(typed.username, "You are now friends with " + ref);
        },
        RouteLane::slowLater);
}

}  // namespace server
