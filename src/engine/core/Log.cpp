/*
 * Sends each log line to a console logger made on first use, to a file logger once one has been
 * opened, and to every live LogCapture. All lines pass through write(), and one shared State with
 * its mutex guards the loggers and the list of captures. Each capture has a mutex of its own,
 * which write() takes while it holds the shared one, so code that holds a capture's mutex must not
 * call into the log.
 */
#include "engine/core/Log.h"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>

namespace engine::log {
namespace {

struct State {
    std::mutex mutex;
    std::shared_ptr<spdlog::logger> console;
    std::shared_ptr<spdlog::logger> file;
    std::vector<LogCapture*> captures;
};

// A local static is built on the first call, so a line logged while other globals are still being
// initialised finds it ready.
State& state() {
    static State s;
    return s;
}

spdlog::level::level_enum toSpd(Level level) {
    switch (level) {
        case Level::Info:
            return spdlog::level::info;
        case Level::Warning:
            return spdlog::level::warn;
        case Level::Error:
            return spdlog::level::err;
    }
    return spdlog::level::info;
}

// The caller must hold s.mutex, since the first call creates the logger and stores it.
std::shared_ptr<spdlog::logger> consoleLogger(State& s) {
    if (!s.console) {
        s.console = std::make_shared<spdlog::logger>("quillory",
                                                     std::make_shared<spdlog::sinks::stdout_color_sink_mt>());
        s.console->set_pattern("%H:%M:%S.%e %^%l%$ %v");
        s.console->set_level(spdlog::level::info);
    }
    return s.console;
}

}  // namespace

void write(Level level, std::string_view text) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    // The text is passed as an argument, so braces in it are printed and not parsed as a format.
    consoleLogger(s)->log(toSpd(level), "{}", text);
    if (s.file) {
        s.file->log(toSpd(level), "{}", text);
        if (level != Level::Info)
            s.file->flush();
    }
    for (LogCapture* c : s.captures)
        c->append(level, text);
}

bool openFile(const std::string& path) {
    State& s = state();
    try {
        auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(path, false);
        // Locked only after the sink is built, and released by unwinding before the handler runs:
        // write() takes the same mutex, which one thread cannot lock twice.
        std::lock_guard lock(s.mutex);
        s.file = std::make_shared<spdlog::logger>("quillory-file", sink);
        s.file->set_pattern("%Y-%m-%d %H:%M:%S.%e %l %v");
        s.file->flush_on(spdlog::level::warn);
    } catch (const std::exception& e) {
        write(Level::Error, fmt::format("Log: cannot open the log file. path={} error={}", path, e.what()));
        return false;
    }
    return true;
}

void silenceConsole() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    consoleLogger(s)->set_level(spdlog::level::off);
}

void setConsoleLevel(Level level) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    // Sets the same level as silenceConsole(), so a later call here makes the console print again.
    consoleLogger(s)->set_level(toSpd(level));
}

LogCapture::LogCapture() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.captures.push_back(this);
}

LogCapture::~LogCapture() {
    State& s = state();
    // Waiting here lets a write() on another thread finish with this capture before its members
    // go.
    std::lock_guard lock(s.mutex);
    std::erase(s.captures, this);
}

void LogCapture::append(Level level, std::string_view text) {
    std::lock_guard lock(mutex_);
    lines_.push_back({level, std::string(text)});
}

std::vector<Line> LogCapture::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

bool LogCapture::contains(std::string_view text) const {
    std::lock_guard lock(mutex_);
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const Line& l) { return l.text.find(text) != std::string::npos; });
}

bool LogCapture::contains(Level level, std::string_view text) const {
    std::lock_guard lock(mutex_);
    return std::any_of(lines_.begin(), lines_.end(), [&](const Line& l) {
        return l.level == level && l.text.find(text) != std::string::npos;
    });
}

void LogCapture::clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

}  // namespace engine::log
