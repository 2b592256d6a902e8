// The game's log: plain text lines at three levels, written through spdlog.
//
// Tests read what was logged with a LogCapture, which collects every line logged while it
// lives (from any thread). spdlog stays out of this header so that every file may include it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

void logInfo(std::string_view line);
void logWarning(std::string_view line);
void logError(std::string_view line);
void log(LogLevel level, std::string_view line);

struct LogLine {
    LogLevel level;
    std::string text;
};

// Collects the lines logged while it lives. Captures nest: each sees every line.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogLine> lines() const;
    // Whether some line (of the level, when given) contains `fragment`.
    bool contains(std::string_view fragment) const;
    bool contains(LogLevel level, std::string_view fragment) const;
    std::size_t count(LogLevel level) const;
    void clear();

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace engine
