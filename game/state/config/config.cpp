#include "game/state/config/config.h"

#include <fstream>
#include <set>
#include <sstream>

#include <spdlog/spdlog.h>
#include <nlohmann/json.hpp>

#include "game/state/records/json_depth.h"

namespace game {

namespace {

Config& installed() {
    static Config config;
    return config;
}

}  // namespace

const Config& Config::current() {
    return installed();
}

void Config::install(Config config) {
    installed() = std::move(config);
}

ConfigLoad loadConfigFile(const std::filesystem::path& settingsJson) {
    ConfigLoad result;
    auto problem = [&](std::string line) {
        spdlog::warn("settings: {}", line);
        result.problems.push_back(std::move(line));
    };

    std::error_code ec;
    if (!std::filesystem::exists(settingsJson, ec)) return result;
    std::ifstream in(settingsJson, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) {
        problem(settingsJson.string() + " cannot be read; using the built-in settings");
        return result;
    }
    if (auto nesting = game::jsonNestingProblem(text.str())) {
        problem(settingsJson.string() + " is " + *nesting + "; using the built-in settings");
        return result;
    }
    nlohmann::json j = nlohmann::json::parse(text.str(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        problem(settingsJson.string() + " is not a JSON object; using the built-in settings");
        return result;
    }

    std::set<std::string> known;
    Config::fields(result.config, [&](const char* key, std::string& value) {
        known.insert(key);
        auto it = j.find(key);
        if (it == j.end()) return;
        if (!it->is_string()) {
            problem(std::string(key) + " must be a text; keeping its built-in value");
            return;
        }
        value = it->get<std::string>();
    });
    // Paths are appended directly to these two, so a trailing "/" would double up.
    for (std::string* base : {&result.config.mainUrl, &result.config.webSiteUrl}) {
        while (!base->empty() && base->back() == '/')
            base->pop_back();
    }
    for (const auto& [key, value] : j.items()) {
        if (!known.contains(key)) problem("unknown setting " + key + " ignored");
    }
    return result;
}

void installConfigFrom(const std::filesystem::path& directory) {
    auto load = loadConfigFile(directory / "settings.json");
    Config::install(std::move(load.config));
}

}  // namespace game
