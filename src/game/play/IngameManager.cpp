#include "game/play/IngameManager.h"

#include <algorithm>

#include <fmt/format.h>

#include "engine/core/Object.h"
#include "engine/core/Prefab.h"
#include "engine/core/World.h"
#include "game/board/BoardColors.h"
#include "game/board/PuzzleEnumNames.h"

namespace Quillory {

namespace {

const bool registered = [] {
    engine::ComponentRegistry::add<IngameManager>("IngameManager");
    return true;
}();

}  // namespace

void IngameManager::awake() {
    IngameManager* older = Instance();
    Singleton::awake();
    BoardColors::SetLookup([this](PuzzleColor c) { return GetColor(c); });
    if (older && older != this && &older->object() != &object())
        older->object().destroy();
}

void IngameManager::onDestroy() {
    if (Instance() == this)
        BoardColors::SetLookup(nullptr);
    Singleton::onDestroy();
}

glm::vec4 IngameManager::GetColor(PuzzleColor color) const {
    for (const PuzzleColorConfig& entry : puzzleColorConfigs)
        if (entry.PuzzleColor() == color)
            return entry.Color();
    return puzzleColorConfigs.empty() ? glm::vec4(1.0f) : puzzleColorConfigs.front().Color();
}

engine::MaterialPropertyBlock& IngameManager::MPB() {
    if (!propertyBlock)
        propertyBlock = std::make_unique<engine::MaterialPropertyBlock>();
    return *propertyBlock;
}

void IngameManager::SetLevelData(::Quillory::LevelData data) {
    levelData = std::make_unique<::Quillory::LevelData>(std::move(data));
}

std::int32_t IngameManager::CoinReward() {
    return levelData ? levelData->GetCoinReward(world().random()) : 0;
}

void IngameManager::AllPiecesFinished() {
    stopControl = true;
    if (onAllPiecesFinished)
        onAllPiecesFinished();
}

void IngameManager::CreateCoinEffect(const glm::vec3& worldPos, std::int32_t amount) {
    if (onCreateCoinEffect)
        onCreateCoinEffect(worldPos, amount);
}

bool IngameManager::loadProperties(const nlohmann::ordered_json& props, std::string& error) {
    auto it = props.find("puzzleColorConfigs");
    if (it == props.end())
        return true;
    if (!it->is_array()) {
        error = "\"puzzleColorConfigs\" must be an array";
        return false;
    }
    std::vector<PuzzleColorConfig> table;
    for (std::size_t i = 0; i < it->size(); ++i) {
        const auto& row = (*it)[i];
        const auto pc = row.is_object() && row.contains("puzzleColor") ? ParsePuzzleColor(row["puzzleColor"])
                                                                       : std::nullopt;
        if (!pc) {
            error = fmt::format("\"puzzleColorConfigs\"[{}] needs a known \"puzzleColor\"", i);
            return false;
        }
        const auto c = row.find("color");
        if (c == row.end() || !c->is_array() || c->size() != 4 ||
            !std::all_of(c->begin(), c->end(), [](const auto& v) { return v.is_number(); })) {
            error = fmt::format("\"puzzleColorConfigs\"[{}] needs a \"color\" of four numbers", i);
            return false;
        }
        table.emplace_back(*pc, glm::vec4((*c)[0].get<float>(), (*c)[1].get<float>(), (*c)[2].get<float>(),
                                          (*c)[3].get<float>()));
    }
    puzzleColorConfigs = std::move(table);
    return true;
}

}  // namespace Quillory
