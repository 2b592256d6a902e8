/*
 * Turns progress values, version replies and page text into results and popup texts, without state
 * or engine calls. FirstLoading and IntroController act on what is returned.
 */
#include "game/screens/startup/startup_rules.h"

#include <algorithm>
#include <cmath>

namespace game::startup {

// Progress 0.5 gives "25%", 0.8 gives "40%", and a negative value gives "0%". The text must begin
// with the number, because IntroController::show parses it to set the bar.
std::string loadingPercentText(float progress) {
    if (progress >= 0.9f) return "100%";
    const int shown = static_cast<int>(std::lround(std::max(0.0f, progress) * 100 * 0.5f));
    return std::to_string(shown) + "%";
}

VersionOutcome versionOutcome(const VersionCheckResponse& reply) {
    // Tested first, so the update and maintenance flags of a refused reply are not read. Only this
    // case fills logLine.
    if (!reply.ok()) return {VersionResult::Stop, softErrorPopup(reply.message), reply.message};
    if (reply.haveUpdate)
        return {
            VersionResult::Stop,
            PopupText{"New Update Available!", "Donwload the lastest Quorvi game from app store"},
            {}};
    if (reply.haveMaintenance)
        return {VersionResult::Stop,
                PopupText{"Maintenance Break!",
                          "Please Wait till we maintenance the game for better enjoyment"},
                {}};
    return {reply.isFirstTime ? VersionResult::FirstRun : VersionResult::Play, std::nullopt, {}};
}

// An empty page start contains no match and so counts as no internet.
bool pageProvesInternet(std::string_view pageStart) {
    return pageStart.find("schema.org/WebPage") != std::string_view::npos;
}

PopupText noInternetPopup() {
    return {"No Internet Connection!",
            "Please make sure that you are connected to wifi or mobile data"};
}

PopupText errorPopup(const std::string& supportEmail, const std::string& error) {
    return {"Something went wrong!", "Don't Worry just sending us a screenshot of this error to " +
                                         supportEmail + " ERROR: " + error};
}

PopupText softErrorPopup(const std::string& message) {
    return {"Something went wrong!", message};
}

}  // namespace game::startup
