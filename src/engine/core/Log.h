#pragma once
// One line per event with the levels information, warning and error, written to the console and,
// once openFile() is called, to a log file. Tests read what was logged through LogCapture.
#include <fmt/format.h>

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine::log {

enum class Level { Info, Warning, Error };

struct Line {
    Level level;
    std::string text;
};

void write(Level level, std::string_view text);

template <class... A>
void info(fmt::format_string<A...> f, A&&... args) {
    write(Level::Info, fmt::format(f, std::forward<A>(args)...));
}
template <class... A>
void warning(fmt::format_string<A...> f, A&&... args) {
    write(Level::Warning, fmt::format(f, std::forward<A>(args)...));
}
template <class... A>
void error(fmt::format_string<A...> f, A&&... args) {
    write(Level::Error, fmt::format(f, std::forward<A>(args)...));
}

// Adds a log file beside the console. Returns false (and logs why) when it cannot be opened.
bool openFile(const std::string& path);
// Lines below this level are not printed on the console; files and captures still get them.
void setConsoleLevel(Level level);
// No line reaches the console any more (fuzzing and soak drivers, whose inputs are refused loudly).
void silenceConsole();

// Collects every line logged while it lives. Several may be alive at once.
class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Line> lines() const;
    // Whether any line of this level (or of any level when none is given) contains the text.
    bool contains(std::string_view text) const;
    bool contains(Level level, std::string_view text) const;
    void clear();

    void append(Level level, std::string_view text);

  private:
    mutable std::mutex mutex_;
    std::vector<Line> lines_;
};

}  // namespace engine::log
