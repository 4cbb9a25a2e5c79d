#pragma once
// Opens a link with the system's handler (the browser, the mail program). Only web and mail links
// are handed on (http, https, mailto); anything else is refused, so text from outside can never
// start another kind of program.
//
// Backends: RecordingLinkOpener (headless default; keeps what it was asked to open) and the SDL
// backend of the desktop build.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class LinkOpener {
  public:
    virtual ~LinkOpener() = default;
    // True when the link was handed to the system.
    virtual bool openUrl(std::string_view url) = 0;

    static bool isAllowedUrl(std::string_view url);
    static std::unique_ptr<LinkOpener> createDefault();
};

class RecordingLinkOpener final : public LinkOpener {
  public:
    bool openUrl(std::string_view url) override {
        if (!isAllowedUrl(url))
            return false;
        opened_.emplace_back(url);
        return true;
    }
    const std::vector<std::string>& opened() const { return opened_; }

  private:
    std::vector<std::string> opened_;
};

}  // namespace engine
