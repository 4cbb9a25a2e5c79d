#pragma once
// The UI event system as input sees it: every UI element under a screen point, topmost first.
// The UI toolkit installs the real one; without it there is no UI event system (createDefault gives
// one that reports itself absent and hits nothing).
#include <glm/vec2.hpp>

#include <memory>
#include <vector>

namespace engine {

class Object;

class UiRaycaster {
  public:
    virtual ~UiRaycaster() = default;
    virtual bool present() const { return true; }
    virtual std::vector<Object*> raycastAll(glm::vec2 screenPoint) = 0;

    static std::unique_ptr<UiRaycaster> createDefault();
};

class NoUiRaycaster final : public UiRaycaster {
  public:
    bool present() const override { return false; }
    std::vector<Object*> raycastAll(glm::vec2) override { return {}; }
};

inline std::unique_ptr<UiRaycaster> UiRaycaster::createDefault() {
    return std::make_unique<NoUiRaycaster>();
}

}  // namespace engine
