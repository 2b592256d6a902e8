// The decisions of start-up as plain functions: what the loading screen shows, what a version
// reply means, when a page proves the internet works, and the texts of start-up's popups.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "game/state/records/player.h"
#include "game/state/records/responses.h"

namespace game::startup {

// The loading screen's number: half the load progress until 0.9, then "100%" (0 to 45, then
// straight to 100).
std::string loadingPercentText(float progress);

// The three results of the version check.
enum class VersionResult { Play = 200, FirstRun = 100, Stop = 500 };

struct PopupText {
    std::string title;
    std::string message;
};

struct VersionOutcome {
    VersionResult result = VersionResult::Stop;
    // The popup to show (only with Stop).
    std::optional<PopupText> popup;
    // A refusal's message, for the log.
    std::string logLine;
};

// An update wins over a maintenance break; a refusal shows the server's message.
VersionOutcome versionOutcome(const VersionCheckResponse& reply);

// The internet check: the start of a well-known page holds this text.
bool pageProvesInternet(std::string_view pageStart);

PopupText noInternetPopup();
// A failed request (no reply); `supportEmail` is the deployment's support address.
PopupText errorPopup(const std::string& supportEmail, const std::string& error);
// A reply that refused (its own message).
PopupText softErrorPopup(const std::string& message);

}  // namespace game::startup
