/*
 * Sends each line through one shared logger to two sinks, coloured stderr and a sink that copies
 * it into the live captures. A LogCapture registers its storage on construction and takes it out
 * on destruction. Logging threads and readers meet at that storage, so it carries its own mutex.
 */
#include "engine/log.h"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <mutex>

namespace engine {

struct LogCapture::Impl {
    mutable std::mutex mutex;
    std::vector<LogLine> lines;
};

namespace {

// Hands every line to the captures alive at the time.
class CaptureSink : public spdlog::sinks::base_sink<std::mutex> {
public:
    void add(const std::shared_ptr<LogCapture::Impl>& capture) {
        std::lock_guard lock(capturesMutex_);
        captures_.push_back(capture);
    }
    void remove(const LogCapture::Impl* capture) {
        std::lock_guard lock(capturesMutex_);
        // Matched by address, so nested captures can end in any order.
        std::erase_if(captures_, [&](const auto& c) { return c.get() == capture; });
    }

protected:
    // The base class already holds its own mutex here, but add and remove do not take that one, so
    // the list needs capturesMutex_. The order is the list's lock, then a capture's; readers take
    // just the second, so the two cannot deadlock.
    void sink_it_(const spdlog::details::log_msg& msg) override {
        // Critical counts as Error, and whatever ranks below a warning as Info.
        LogLevel level = msg.level >= spdlog::level::err    ? LogLevel::Error
                         : msg.level == spdlog::level::warn ? LogLevel::Warning
                                                            : LogLevel::Info;
        // The payload is a view that ends with the call, hence the copy. It holds the bare
        // message, without the time and level that the console pattern adds.
        std::string text(msg.payload.data(), msg.payload.size());
        std::lock_guard lock(capturesMutex_);
        for (const auto& c : captures_) {
            std::lock_guard lineLock(c->mutex);
            c->lines.push_back({level, text});
        }
    }
    void flush_() override {}

private:
    std::mutex capturesMutex_;
    std::vector<std::shared_ptr<LogCapture::Impl>> captures_;
};

struct Loggers {
    std::shared_ptr<CaptureSink> capture = std::make_shared<CaptureSink>();
    std::shared_ptr<spdlog::logger> logger;
    Loggers() {
        auto console = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
        logger =
            std::make_shared<spdlog::logger>("quorvi", spdlog::sinks_init_list{console, capture});
        logger->set_pattern("[%H:%M:%S.%e] [%^%l%$] %v");
        logger->set_level(spdlog::level::info);
    }
};

// Built on first use, so code that logs during static initialisation finds it ready.
Loggers& loggers() {
    static Loggers instance;
    return instance;
}

}  // namespace

void log(LogLevel level, std::string_view line) {
    auto& logger = *loggers().logger;
    switch (level) {
        case LogLevel::Info:
            // Passed as an argument, not as the format, so braces in a line are printed as they
            // are.
            logger.info("{}", line);
            break;
        case LogLevel::Warning:
            logger.warn("{}", line);
            break;
        case LogLevel::Error:
            logger.error("{}", line);
            break;
    }
}
void logInfo(std::string_view line) {
    log(LogLevel::Info, line);
}
void logWarning(std::string_view line) {
    log(LogLevel::Warning, line);
}
void logError(std::string_view line) {
    log(LogLevel::Error, line);
}

LogCapture::LogCapture() : impl_(std::make_shared<Impl>()) {
    loggers().capture->add(impl_);
}
LogCapture::~LogCapture() {
    loggers().capture->remove(impl_.get());
}

// Returns a copy, which the caller can walk while other threads go on logging.
std::vector<LogLine> LogCapture::lines() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->lines;
}

// An empty fragment matches any line, but with no lines the answer is false.
bool LogCapture::contains(std::string_view fragment) const {
    std::lock_guard lock(impl_->mutex);
    return std::any_of(impl_->lines.begin(), impl_->lines.end(), [&](const LogLine& l) {
        return l.text.find(fragment) != std::string::npos;
    });
}

bool LogCapture::contains(LogLevel level, std::string_view fragment) const {
    std::lock_guard lock(impl_->mutex);
    return std::any_of(impl_->lines.begin(), impl_->lines.end(), [&](const LogLine& l) {
        return l.level == level && l.text.find(fragment) != std::string::npos;
    });
}

std::size_t LogCapture::count(LogLevel level) const {
    std::lock_guard lock(impl_->mutex);
    return std::count_if(impl_->lines.begin(), impl_->lines.end(),
                         [&](const LogLine& l) { return l.level == level; });
}

void LogCapture::clear() {
    std::lock_guard lock(impl_->mutex);
    impl_->lines.clear();
}

}  // namespace engine
