/*
 * Checks a level record against the shipping rules and gathers the broken ones as faults, without
 * stopping at the first, so one run shows an author what has to change. A text goes through the
 * game's reader before anything else, and only a record that reads back reaches the checks. One
 * Checker serves one run: its check methods append to a shared fault list in the order they are
 * called, and the list is moved out at the end. Piece and door checks need the grid and are
 * skipped without one; clock, rewards and tools are judged either way.
 */
#include "game/authoring/LevelValidator.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

#include <fmt/format.h>

#include "game/board/LevelJson.h"
#include "game/board/PuzzleEnumNames.h"

namespace Quillory {

namespace {

std::string Cell(CellCoord c) {
    return fmt::format("({}, {})", c.x, c.y);
}

// Holds the level by reference, so the level must outlive the checker. Run empties the fault list
// into its result, which makes a checker good for a single run.
class Checker {
  public:
    Checker(const LevelData& level, std::int32_t number) : level_(level), number_(number) {}

    std::vector<ValidationFault> Run() {
        if (level_.levelNumber != number_)
            Fault("levelNumber", fmt::format("is {} in the record of level {}", level_.levelNumber, number_));
        const GridData* grid = level_.GridData();
        // Pieces and Doors take the grid by reference and ask it about cells, so they must not be
        // reached with a null grid.
        if (!grid) {
            Fault("gridData", "is missing: the level has no board");
        } else {
            Pieces(*grid);
            Doors(*grid);
        }
        Clock();
        Rewards();
        Tools();
        return std::move(faults_);
    }

  private:
    // Files the fault under the number the caller gave, even when the record carries another one.
    void Fault(std::string field, std::string message) {
        faults_.push_back({number_, std::move(field), std::move(message)});
    }

    void Pieces(const GridData& grid) {
        if (level_.blocks.empty())
            Fault("blocks", "is empty: there is nothing to play");
        // Maps a cell to the index of the first piece that listed it. It is shared by all pieces,
        // so overlaps show up in one pass.
        std::unordered_map<CellCoord, std::size_t> owner;
        for (std::size_t i = 0; i < level_.blocks.size(); ++i) {
            const BlockData& b = level_.blocks[i];
            const std::string at = fmt::format("blocks[{}]", i);
            if (b.color == PuzzleColor::None)
                Fault(at + ".color", "is None: a piece needs a colour");
            if (b.positions.empty())
                Fault(at + ".positions", "is empty");
            for (std::size_t j = 0; j < b.positions.size(); ++j) {
                const CellCoord c = b.positions[j];
                const std::string field = fmt::format("{}.positions[{}]", at, j);
                if (!grid.IsEnabled(c))
                    Fault(field, fmt::format("{} is {}", Cell(c),
                                             grid.IsValidPosition(c) ? "a hole" : "outside the grid"));
                // emplace leaves an existing entry alone, so it->second stays the first owner. If
                // blocks[0] and blocks[2] both list (1, 2), the fault lands on blocks[2] and names
                // blocks[0]; if the owner is i itself, the piece repeats its own cell.
                const auto [it, added] = owner.emplace(c, i);
                if (!added)
                    Fault(field, it->second == i
                                     ? fmt::format("{} is listed twice in the piece", Cell(c))
                                     : fmt::format("{} is also a cell of blocks[{}]", Cell(c), it->second));
            }
            if (!Connected(b))
                Fault(at + ".positions", "the cells do not form one piece (they must touch side by side)");
            for (std::size_t j = 0; j < b.cellStates.size(); ++j) {
                const BlockCellState& s = b.cellStates[j];
                const std::string field = fmt::format("{}.cellStates[{}]", at, j);
                if (!b.ContainsPosition(s.position))
                    Fault(field + ".position",
                          fmt::format("{} is not a cell of the piece", Cell(s.position)));
                // Written as a negation so that NaN fails too. Only Decay cells are tested, since
                // cells in other states may carry a time of 0.
                if (s.state == BlockState::Decay && !(s.decayTime > 0.0f))
                    Fault(field + ".decayTime",
                          fmt::format("is {}: a countdown must be positive", s.decayTime));
            }
            // A piece without a colour already has its own fault, so it is not also reported as
            // lacking a door.
            if (b.color != PuzzleColor::None && !HasDoor(b.color))
                Fault(at + ".color", fmt::format("no door is {}", ToString(b.color)));
        }
    }

    static bool Connected(const BlockData& b) {
        // An empty piece counts as connected because its missing cells are reported separately.
        if (b.positions.empty())
            return true;
        // Serves as both the result and the work queue of a flood fill. It grows while the outer
        // loop walks it, hence the index: push_back may invalidate iterators.
        std::vector<CellCoord> reached{b.positions.front()};
        // A distance of 1 in x and y together means a shared side. From (0, 0), the cell (1, 0) is
        // reached, but (1, 1) gives 2 and does not join directly.
        for (std::size_t i = 0; i < reached.size(); ++i)
            for (CellCoord c : b.positions)
                if (std::find(reached.begin(), reached.end(), c) == reached.end() &&
                    std::abs(c.x - reached[i].x) + std::abs(c.y - reached[i].y) == 1)
                    reached.push_back(c);
        for (CellCoord c : b.positions)
            if (std::find(reached.begin(), reached.end(), c) == reached.end())
                return false;
        return true;
    }

    bool HasDoor(PuzzleColor color) const {
        for (const DoorData& d : level_.doors)
            if (d.color == color)
                return true;
        return false;
    }

    void Doors(const GridData& grid) {
        if (level_.doors.empty())
            Fault("doors", "is empty: no piece can leave");
        for (std::size_t i = 0; i < level_.doors.size(); ++i) {
            const DoorData& d = level_.doors[i];
            const std::string at = fmt::format("doors[{}]", i);
            const CellCoord c = d.position;
            // Bounds come first, then the border, then holes, so a door gets at most one fault
            // from this chain. On a board 5 wide and 7 high, (4, 3) is on the border and (2, 3) is
            // not.
            if (!grid.IsValidPosition(c))
                Fault(at + ".position", fmt::format("{} is outside the grid", Cell(c)));
            else if (c.x != 0 && c.x != grid.width - 1 && c.y != 0 && c.y != grid.height - 1)
                Fault(at + ".position", fmt::format("{} is not on the border of the board", Cell(c)));
            else if (!grid.IsEnabled(c))
                Fault(at + ".position", fmt::format("{} is a hole", Cell(c)));
            if (d.color == PuzzleColor::None)
                Fault(at + ".color", "is None: a door needs a colour");
            // Looks only at earlier doors, so a shared cell is reported once per pair, on the
            // later door.
            for (std::size_t j = 0; j < i; ++j)
                if (level_.doors[j].position == c)
                    Fault(at + ".position", fmt::format("{} already has doors[{}]", Cell(c), j));
        }
    }

    void Clock() {
        if (!(level_.totalLevelTime > 0.0f))
            Fault("totalLevelTime", fmt::format("is {}: the clock must be positive", level_.totalLevelTime));
        // The thresholds must satisfy 0 < one < two < three < 100, each compared with its
        // neighbour only. With 30, 20 and 25, just twoStarPercent is at fault, because 25 is above
        // 20.
        const float one = level_.oneStarPercent, two = level_.twoStarPercent, three = level_.threeStarPercent;
        if (!(one > 0.0f))
            Fault("oneStarPercent", fmt::format("is {}: it must be positive", one));
        if (!(two > one))
            Fault("twoStarPercent", fmt::format("is {}: it must be above oneStarPercent ({})", two, one));
        if (!(three > two))
            Fault("threeStarPercent", fmt::format("is {}: it must be above twoStarPercent ({})", three, two));
        if (!(three < 100.0f))
            Fault("threeStarPercent", fmt::format("is {}: it must stay below 100", three));
    }

    void Rewards() {
        if (level_.minCoinReward <= 0)
            Fault("minCoinReward", fmt::format("is {}: it must be positive", level_.minCoinReward));
        // Equal bounds pass, which gives a fixed reward.
        if (level_.maxCoinReward < level_.minCoinReward)
            Fault("maxCoinReward", fmt::format("is {}: it must not be below minCoinReward ({})",
                                               level_.maxCoinReward, level_.minCoinReward));
    }

    void Tools() {
        if (level_.powerUps.empty()) {
            Fault("powerUps", "is empty: the tool table is missing");
            // Going on would add a missing-entry fault for each of the five tools on top of this
            // one.
            return;
        }
        for (PowerUpType type : {PowerUpType::Saw, PowerUpType::Hammer, PowerUpType::Key, PowerUpType::Cooler,
                                 PowerUpType::Magnet})
            if (!level_.GetPowerUpData(type))
                Fault("powerUps", fmt::format("has no {} entry", ToString(type)));
        for (std::size_t i = 0; i < level_.powerUps.size(); ++i) {
            const PowerUpData& p = level_.powerUps[i];
            if (p.cost <= 0)
                Fault(fmt::format("powerUps[{}].cost", i),
                      fmt::format("is {}: a price must be positive", p.cost));
            if (p.unlockLevel < 1)
                Fault(fmt::format("powerUps[{}].unlockLevel", i),
                      fmt::format("is {}: it must be 1 or more", p.unlockLevel));
            for (std::size_t j = 0; j < i; ++j)
                if (level_.powerUps[j].powerUpType == p.powerUpType)
                    Fault(fmt::format("powerUps[{}].powerUpType", i),
                          fmt::format("{} is listed twice", ToString(p.powerUpType)));
        }
    }

    const LevelData& level_;
    std::int32_t number_;
    std::vector<ValidationFault> faults_;
};

}  // namespace

std::vector<ValidationFault> LevelValidator::Validate(const LevelData& level, std::int32_t levelNumber) {
    return Checker(level, levelNumber).Run();
}

std::vector<ValidationFault> LevelValidator::ValidateText(std::string_view text, std::int32_t levelNumber,
                                                          std::string_view source) {
    std::string error;
    const std::optional<LevelData> level = LevelJson::ReadText(text, source, error);
    // With no record there is nothing to check, so the reader's error becomes the only fault,
    // under a field name that is no real member.
    if (!level)
        return {{levelNumber, "(record)", "does not read back with the game's reader: " + error}};
    return Validate(*level, levelNumber);
}

}  // namespace Quillory
