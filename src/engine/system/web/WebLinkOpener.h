#pragma once
// Opens a link in a new tab of the browser (web and mail links only, as LinkOpener allows).
#include "engine/system/LinkOpener.h"

namespace engine {

class WebLinkOpener final : public LinkOpener {
  public:
    bool openUrl(std::string_view url) override;
};

}  // namespace engine
