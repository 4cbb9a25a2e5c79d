#pragma once
// Which locale the legal documents are asked for in; the game answers for itself.
#include <string>

namespace online {

class ILegalLocaleProvider {
  public:
    virtual ~ILegalLocaleProvider() = default;
    virtual std::string GetLegalLocale() const = 0;
};

}  // namespace online
