#pragma once
// Which locale the legal documents are asked for in.
#include <string>

namespace online {

class ILegalLocaleProvider {
  public:
    virtual ~ILegalLocaleProvider() = default;
    virtual std::string GetLegalLocale() const = 0;
};

// The game ships in English only, so its documents are always asked for in American English.
class MireloLegalLocaleProvider : public ILegalLocaleProvider {
  public:
    std::string GetLegalLocale() const override { return "en-US"; }
};

}  // namespace online
