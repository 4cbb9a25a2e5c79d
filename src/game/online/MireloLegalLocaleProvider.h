#pragma once
// The locale the game asks its legal documents in. The game ships in English only, so its documents
// are always asked for in American English.
#include <string>

#include "online/application/login/ILegalLocaleProvider.h"

namespace Quillory {

class MireloLegalLocaleProvider : public online::ILegalLocaleProvider {
  public:
    static constexpr const char* Locale = "en-US";

    std::string GetLegalLocale() const override { return Locale; }
};

}  // namespace Quillory
