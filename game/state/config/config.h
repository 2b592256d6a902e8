// The settings that belong to a deployment rather than to the game: where the web API, the game
// server and the web site live, the support address, and the ids and keys of the outside
// services. Build-time defaults point at the local server on 127.0.0.1:8080; a settings.json
// beside the executable overrides any of them by field name, e.g.
//   {"mainUrl": "https://api.example.org/api", "supportEmail": "help@example.org"}
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace game {

struct Config {
    // Web API base: the endpoint path ("/hero") is appended directly, so no trailing "/".
    std::string mainUrl = "http://127.0.0.1:8080/api";
    std::string wsUrl = "ws://127.0.0.1:8080";
    std::string assetUrl = "http://127.0.0.1:8080/assets";
    std::string boosterPackId = "000000000000000000000001";
    // A page whose first 80 characters hold "schema.org/WebPage" when the internet works.
    std::string internetCheckUrl = "http://127.0.0.1:8080/";
    std::string supportEmail = "support@quorvi.example";
    // Scheme and host of the web site: legal pages and the friend invitation link.
    std::string webSiteUrl = "http://127.0.0.1:8080";
    std::string videoGameIdIos = "1000001";
    std::string videoGameIdAndroid = "1000002";
    // Keys of the outside services come only from settings.json: the desktop stand-ins need
    // none, and a real key never lives in the code.
    std::string attributionDevKey;
    std::string applicationId = "org.quorvi.game";
    std::string adNetworkKey;
    // For measuring on a device: a file to which every frame's times are written (empty: none).
    std::string frameTimeLog;

    // The settings in force for this run (the defaults until install()).
    static const Config& current();
    static void install(Config config);

    template <class Self, class F>
    static void fields(Self& s, F&& f) {
        f("mainUrl", s.mainUrl);
        f("wsUrl", s.wsUrl);
        f("assetUrl", s.assetUrl);
        f("boosterPackId", s.boosterPackId);
        f("internetCheckUrl", s.internetCheckUrl);
        f("supportEmail", s.supportEmail);
        f("webSiteUrl", s.webSiteUrl);
        f("videoGameIdIos", s.videoGameIdIos);
        f("videoGameIdAndroid", s.videoGameIdAndroid);
        f("attributionDevKey", s.attributionDevKey);
        f("applicationId", s.applicationId);
        f("adNetworkKey", s.adNetworkKey);
        f("frameTimeLog", s.frameTimeLog);
    }
};

struct ConfigLoad {
    Config config;
    // One line per thing that was wrong with the file; already logged as warnings.
    std::vector<std::string> problems;
};

// Defaults overridden by the file's keys. A missing file is no problem; an unreadable or
// malformed one leaves every default in place; a key of the wrong type or unknown name is
// skipped and reported, the other keys still apply.
ConfigLoad loadConfigFile(const std::filesystem::path& settingsJson);

// Reads settings.json from `directory` (the executable's) and installs the result.
void installConfigFrom(const std::filesystem::path& directory);

}  // namespace game
