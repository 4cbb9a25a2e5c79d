#pragma once
// Per-object shader values laid over a renderer's shared material. Renderers copy a block when it is
// set (setPropertyBlock), so one block object can be filled and handed to any number of renderers in
// turn — the board colours every block, cup and door this way while they all keep one material, and
// the renderer still draws them together (the colour travels per instance).
#include <glm/vec4.hpp>

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class MaterialPropertyBlock {
  public:
    void setColor(std::string_view name, const glm::vec4& color) { colors_[std::string(name)] = color; }
    std::optional<glm::vec4> getColor(std::string_view name) const {
        auto it = colors_.find(name);
        if (it == colors_.end())
            return std::nullopt;
        return it->second;
    }
    bool hasColor(std::string_view name) const { return colors_.find(name) != colors_.end(); }
    bool isEmpty() const { return colors_.empty(); }
    void clear() { colors_.clear(); }
    const std::map<std::string, glm::vec4, std::less<>>& colors() const { return colors_; }

    bool operator==(const MaterialPropertyBlock&) const = default;

  private:
    std::map<std::string, glm::vec4, std::less<>> colors_;
};

}  // namespace engine
