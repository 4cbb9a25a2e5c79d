/*
 * Finds a cheap sequence of moves that clears a level, with a best-first search (A*) over board
 * states. The level is first turned into per-piece tables and a root state of anchors and state
 * bits. The cheapest queued state is then expanded again and again: every child passes through one
 * gate that drops doomed, known or surplus states, then stores and queues the rest. When a popped
 * state has no piece left, the parent links are walked back and replayed into solution steps.
 * Occupancy and reach buffers are shared scratch, so occupancy must be worked out for a state
 * before anything asks where a piece can go.
 */
#include "game/authoring/LevelSolver.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <limits>
#include <optional>
#include <queue>
#include <vector>

namespace Quillory {

namespace {

// Takes the place of an anchor's cell index, so it works only while the board has fewer cells than
// this value.
constexpr std::uint16_t kGone = 0xFFFF;
constexpr std::uint32_t kEmpty = 0xFFFFFFFF;
// A filled slot holds a node number in its low half, and no node is numbered 0xFFFFFFFF, so a
// filled slot can't look like an empty one.
constexpr std::uint64_t kEmptySlot = 0xFFFFFFFFFFFFFFFFULL;
constexpr std::uint64_t kNodeBits = 0xFFFFFFFFULL;
// Cost = coins x kCoinWeight + moves, so fewer coins always wins and moves break the tie.
constexpr std::int64_t kCoinWeight = 1000;
// A quarter of the maximum leaves room to add a path's cost without overflow.
constexpr std::int64_t kUnsolvable = std::numeric_limits<std::int64_t>::max() / 4;
// Each state cell owns one bit of a 64-bit mask, so a 65th would have no bit to go to.
constexpr std::size_t kMaxStateCells = 64;
constexpr std::size_t kMaxPieces = 200;

// One search move may stand for several player moves: a Drop includes the keys used on the piece
// first, and HammerAtDoor includes a hammer for every frozen block of the piece.
enum class MoveKind : std::uint8_t { Root, Drop, HammerAtDoor, Cool, Magnet };

// The fixed facts of one piece, worked out once so that the search tests a placement by table
// lookup. The three bit sets select this piece's state cells in the state mask and don't overlap.
struct PieceInfo {
    std::int32_t blockID = 0;
    PuzzleColor color = PuzzleColor::Red;
    std::vector<CellCoord> offsets;    // from the piece's first cell
    std::vector<std::uint8_t> fits;    // per anchor cell: every cell inside the grid and enabled
    std::vector<std::uint8_t> atDoor;  // per anchor cell: a cell on a door of the piece's colour
    std::uint64_t lockedBits = 0, frozenBits = 0, decayBits = 0;
    std::uint64_t AllBits() const { return lockedBits | frozenBits | decayBits; }
};

// A cell that starts with a block state. Its index in stateCells_ is also its bit number in the
// mask, so the order must not change once bits have been handed out.
struct StateCell {
    std::size_t piece = 0;
    CellCoord offset;
    BlockState state = BlockState::None;
    float decayTime = 0.0f;
};

// How a state was reached most cheaply so far. A cheaper route overwrites the whole record in
// place, while the node number and the stored state stay the same.
struct Node {
    std::uint32_t parent = kEmpty;
    std::int64_t cost = 0;  // coins x kCoinWeight + moves
    std::int32_t moves = 0;
    std::int32_t coins = 0;
    MoveKind kind = MoveKind::Root;
    std::uint16_t piece = 0;
    std::uint16_t target = 0;  // Drop: anchor cell; Cool: state cell; Magnet: colour
};

// The standard priority queue puts the largest element on top, so the comparison is reversed for
// f: an entry with the smaller estimated total counts as greater.
struct QueueEntry {
    std::int64_t f;
    std::int64_t h;  // the heuristic part of f, so a stale entry is told without computing it again
    std::int32_t moves;
    std::uint32_t node;
    bool operator<(const QueueEntry& o) const {
        if (f != o.f)
            return f > o.f;
        return moves < o.moves;  // deeper first among equals: reaches a goal sooner
    }
};

// Holds everything for one solve. Preparation appends to the tables, so an object is good for a
// single run, and the level and settings are kept by reference and must outlive it.
class Search {
  public:
    Search(const LevelData& level, const SolverSettings& settings) : level_(level), settings_(settings) {}

    LevelSolver::Result Run();

  private:
    bool Prepare(std::string& reason);
    std::optional<std::int32_t> ToolCost(PowerUpType type) const;

    // --- States: piece anchors (kGone once the piece left) then the active state-cell bits.
    std::size_t Words() const { return pieces_.size() + 4; }
    // The pointer goes into the arena, so it is good only until the next Insert, which may move
    // the storage.
    const std::uint16_t* StateOf(std::uint32_t node) const { return &arena_[node * Words()]; }
    // Joins the four 16-bit words behind the n anchors, lowest first: state cell 17 is bit 1 of
    // the second word.
    static std::uint64_t MaskOf(const std::uint16_t* s, std::size_t n) {
        std::uint64_t m = 0;
        for (int i = 0; i < 4; ++i)
            m |= static_cast<std::uint64_t>(s[n + static_cast<std::size_t>(i)]) << (16 * i);
        return m;
    }
    static void SetMask(std::uint16_t* s, std::size_t n, std::uint64_t m) {
        for (int i = 0; i < 4; ++i)
            s[n + static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(m >> (16 * i));
    }
    std::uint64_t Hash(const std::uint16_t* s) const;
    // The node holding the state, or kEmpty.
    std::uint32_t Find(const std::uint16_t* s, std::uint64_t hash) const;
    // The state must not be in the table yet, as this isn't checked, and must not point into the
    // arena, which grows during the copy.
    std::uint32_t Insert(const std::uint16_t* s, std::uint64_t hash);
    void Grow();

    std::int64_t Heuristic(const std::uint16_t* s) const;
    bool DecayHolds(const std::uint16_t* s, std::int32_t moves) const;
    void Offer(std::uint32_t parent, const std::vector<std::uint16_t>& child, Node node);

    void Occupancy(const std::uint16_t* s);
    // Every anchor the piece can be carried to from where it stands, in the order first reached.
    void Reach(std::size_t piece, std::uint16_t from);
    bool FreeFor(std::size_t piece, std::uint16_t anchor) const;

    void Expand(std::uint32_t node);
    void Rebuild(std::uint32_t goal, LevelSolution& out);
    std::string PathTo(const std::uint16_t* s, std::size_t piece, std::uint16_t to);

    CellCoord CellAt(std::uint16_t index) const { return {index % width_, index / width_}; }

    const LevelData& level_;
    const SolverSettings& settings_;
    std::int32_t width_ = 0, height_ = 0;
    std::vector<PieceInfo> pieces_;
    std::vector<StateCell> stateCells_;
    std::vector<PuzzleColor> doorColor_;  // per cell: the colour of the first door record there
    std::uint64_t decayCells_ = 0;        // the state-cell bits of decaying blocks
    std::optional<std::int32_t> hammer_, key_, cooler_, magnet_;

    // States lie back to back, Words() entries each: with 3 pieces a state takes 7 entries and
    // node 2 starts at entry 14.
    std::vector<std::uint16_t> arena_;
    std::vector<Node> nodes_;
    std::vector<std::uint64_t> hashes_;  // per node, for growing the table
    // Open addressing: the node in the low half, the hash's high half above it, so most probes that
    // miss are told apart without reading the state.
    std::vector<std::uint64_t> table_;
    std::priority_queue<QueueEntry> open_;

    // The piece index on each cell, or -1 for none, as of the last Occupancy call.
    std::vector<std::int16_t> occupant_;
    std::vector<std::uint32_t> seen_;
    // Per cell, the anchor it was reached from. Only cells in the current reached_ list, other
    // than the start, hold a meaningful value.
    std::vector<std::uint16_t> cameFrom_;
    std::vector<std::uint16_t> reached_;
    std::vector<std::uint32_t> freeSeen_;  // per cell: the stamp at which freeFor_ was worked out
    std::vector<std::uint8_t> freeFor_;
    std::vector<std::int32_t> linear_;  // per piece, its offsets as steps in the cell index
    std::vector<std::size_t> linearFirst_;
    // Buffers reused from one expansion to the next, which saves an allocation per child.
    std::vector<std::uint16_t> expanded_, child_;
    // Goes up with every Reach, so marks of earlier calls go stale by themselves and the per-cell
    // arrays need no clearing. The arrays start at 0 and the first stamp used is 1.
    std::uint32_t stamp_ = 0;
    bool limitReached_ = false;
};

// An empty result means the tool can't be used at all, which differs from a price of 0, a free
// tool. A negative price is raised to 0, so a move never lowers the coins spent.
std::optional<std::int32_t> Search::ToolCost(PowerUpType type) const {
    if (!settings_.useTools)
        return std::nullopt;
    const PowerUpData* tool = level_.GetPowerUpData(type);
    if (!tool || tool->unlockLevel > level_.levelNumber)
        return std::nullopt;
    return std::max(0, tool->cost);
}

// Checks the level and builds the tables. Pieces are stored in the order of level_.blocks, which
// Run relies on when it reads the starting anchors by the same index.
bool Search::Prepare(std::string& reason) {
    const GridData* grid = level_.GridData();
    if (!grid) {
        reason = "the level has no grid";
        return false;
    }
    width_ = grid->width;
    height_ = grid->height;
    const std::size_t cells = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    if (level_.blocks.size() > kMaxPieces) {
        reason = "too many pieces for the solver";
        return false;
    }
    doorColor_.assign(cells, PuzzleColor::None);
    // Walking the doors backwards lets the first record for a cell be written last, so it wins
    // when two doors share a cell.
    for (auto it = level_.doors.rbegin(); it != level_.doors.rend(); ++it)
        if (grid->IsValidPosition(it->position))
            doorColor_[static_cast<std::size_t>(it->position.x + it->position.y * width_)] = it->color;
    hammer_ = ToolCost(PowerUpType::Hammer);
    key_ = ToolCost(PowerUpType::Key);
    cooler_ = ToolCost(PowerUpType::Cooler);
    magnet_ = ToolCost(PowerUpType::Magnet);

    std::vector<std::int16_t> taken(cells, -1);
    for (const BlockData& block : level_.blocks) {
        if (block.positions.empty()) {
            reason = "piece " + std::to_string(block.blockID) + " has no cells";
            return false;
        }
        PieceInfo info;
        info.blockID = block.blockID;
        info.color = block.color;
        const CellCoord first = block.positions.front();
        for (CellCoord c : block.positions) {
            if (!grid->IsEnabled(c)) {
                reason = "piece " + std::to_string(block.blockID) + " stands off the board";
                return false;
            }
            std::int16_t& t = taken[static_cast<std::size_t>(c.x + c.y * width_)];
            if (t >= 0) {
                reason = "two pieces share a cell";
                return false;
            }
            t = static_cast<std::int16_t>(pieces_.size());
            info.offsets.push_back({c.x - first.x, c.y - first.y});
        }
        for (CellCoord c : block.positions) {
            const BlockState state = block.GetCellState(c);
            if (state == BlockState::None)
                continue;
            if (stateCells_.size() >= kMaxStateCells) {
                reason = "too many state blocks for the solver";
                return false;
            }
            const std::uint64_t bit = std::uint64_t{1} << stateCells_.size();
            if (state == BlockState::Locked)
                info.lockedBits |= bit;
            else if (state == BlockState::Frozen)
                info.frozenBits |= bit;
            else
                info.decayBits |= bit, decayCells_ |= bit;
            // The piece joins pieces_ only at the end of the loop, so the current size is already
            // its index.
            stateCells_.push_back(
                {pieces_.size(), {c.x - first.x, c.y - first.y}, state, block.GetCellDecayTime(c)});
        }
        info.fits.assign(cells, 0);
        info.atDoor.assign(cells, 0);
        for (std::int32_t y = 0; y < height_; ++y)
            for (std::int32_t x = 0; x < width_; ++x) {
                bool fits = true, door = false;
                // One cell on a door of the right colour is enough for the piece to leave, but the
                // whole piece must fit on the board at that anchor.
                for (CellCoord o : info.offsets) {
                    const CellCoord c{x + o.x, y + o.y};
                    if (!grid->IsEnabled(c)) {
                        fits = false;
                        break;
                    }
                    door = door || doorColor_[static_cast<std::size_t>(c.x + c.y * width_)] == info.color;
                }
                const std::size_t a = static_cast<std::size_t>(x + y * width_);
                info.fits[a] = fits;
                info.atDoor[a] = fits && door;
            }
        pieces_.push_back(std::move(info));
    }
    occupant_.assign(cells, -1);
    seen_.assign(cells, 0);
    freeSeen_.assign(cells, 0);
    freeFor_.assign(cells, 0);
    cameFrom_.assign(cells, 0);
    // With width 5, offset (-1, 1) becomes 4, so anchor 7 at (2, 1) gives cell 11 at (1, 2). The
    // sum is right only where the piece fits; elsewhere it could wrap into another row.
    for (const PieceInfo& info : pieces_) {
        linearFirst_.push_back(linear_.size());
        for (CellCoord o : info.offsets)
            linear_.push_back(o.x + o.y * width_);
    }
    // The closing entry lets the last piece's range end at linearFirst_[piece + 1] like the
    // others.
    linearFirst_.push_back(linear_.size());
    // The size must stay a power of two, because probing wraps with a mask of size - 1.
    table_.assign(1 << 12, kEmptySlot);
    return true;
}

std::uint64_t Search::Hash(const std::uint16_t* s) const {
    std::uint64_t h = 0x9e3779b97f4a7c15ULL;
    for (std::size_t i = 0; i < Words(); ++i) {
        h ^= s[i];
        h *= 0xff51afd7ed558ccdULL;
        h ^= h >> 29;
    }
    return h;
}

// Linear probing from the hash's low bits. Insert keeps the table at most half full, so an empty
// slot is always met and the loop ends. Equal tags only suggest a match; the full state comparison
// decides.
std::uint32_t Search::Find(const std::uint16_t* s, std::uint64_t hash) const {
    const std::size_t mask = table_.size() - 1;
    const std::uint64_t tag = hash & ~kNodeBits;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const std::uint64_t slot = table_[i];
        if (slot == kEmptySlot)
            return kEmpty;
        const auto n = static_cast<std::uint32_t>(slot & kNodeBits);
        if ((slot & ~kNodeBits) == tag && std::equal(s, s + Words(), StateOf(n)))
            return n;
    }
}

std::uint32_t Search::Insert(const std::uint16_t* s, std::uint64_t hash) {
    // The first table of 4096 slots takes 2048 nodes, and the next one doubles it. Growing must
    // come before the slot is picked, since the mask changes with the size.
    if ((nodes_.size() + 1) * 2 > table_.size())
        Grow();
    const std::uint32_t n = static_cast<std::uint32_t>(nodes_.size());
    arena_.insert(arena_.end(), s, s + Words());
    nodes_.emplace_back();
    hashes_.push_back(hash);
    const std::size_t mask = table_.size() - 1;
    std::size_t i = hash & mask;
    while (table_[i] != kEmptySlot)
        i = (i + 1) & mask;
    table_[i] = (hash & ~kNodeBits) | n;
    return n;
}

// Places the nodes again from their kept hashes. Stored states all differ, so no comparison is
// needed, only the next empty slot.
void Search::Grow() {
    std::vector<std::uint64_t> bigger(table_.size() * 2, kEmptySlot);
    const std::size_t mask = bigger.size() - 1;
    for (std::uint32_t n = 0; n < nodes_.size(); ++n) {
        const std::uint64_t hash = hashes_[n];
        std::size_t i = hash & mask;
        while (bigger[i] != kEmptySlot)
            i = (i + 1) & mask;
        bigger[i] = (hash & ~kNodeBits) | n;
    }
    table_.swap(bigger);
}

// A lower bound of the cost still to pay: a drop per piece, a key per locked block of a piece that
// must be moved, a hammer per frozen block (a frozen piece may leave without another drop).
std::int64_t Search::Heuristic(const std::uint16_t* s) const {
    const std::size_t n = pieces_.size();
    const std::uint64_t mask = MaskOf(s, n);
    std::int64_t h = 0;
    for (std::size_t p = 0; p < n; ++p) {
        if (s[p] == kGone)
            continue;
        const PieceInfo& piece = pieces_[p];
        const std::int64_t frozen = std::popcount(mask & piece.frozenBits);
        const std::int64_t locked = std::popcount(mask & piece.lockedBits);
        if (frozen > 0) {
            if (!hammer_)
                return kUnsolvable;
            // Two frozen blocks and a hammer at 30 coins give 2 x (1 + 30000) = 60002.
            h += frozen * (1 + kCoinWeight * *hammer_);
        } else if (locked > 0) {
            if (!key_)
                return kUnsolvable;
            // Each key is a move of its own and the drop adds one more: two locked blocks at 20
            // coins a key give 2 x 20001 + 1 = 40003.
            h += locked * (1 + kCoinWeight * *key_) + 1;
        } else {
            h += 1;
        }
    }
    return h;
}

// Every decaying block still on the board must survive until the next move has been made.
bool Search::DecayHolds(const std::uint16_t* s, std::int32_t moves) const {
    const std::size_t n = pieces_.size();
    std::uint64_t mask = MaskOf(s, n) & decayCells_;
    // At 2 seconds a move and 3 moves made, the deadline is 8 seconds: a decay time of 8 still
    // passes and 7.5 fails.
    const float deadline = static_cast<float>(moves + 1) * settings_.secondsPerMove;
    while (mask) {
        const int bit = std::countr_zero(mask);
        mask &= mask - 1;
        const StateCell& cell = stateCells_[static_cast<std::size_t>(bit)];
        if (cell.state == BlockState::Decay && s[cell.piece] != kGone && cell.decayTime < deadline)
            return false;
    }
    return true;
}

// The single way into the queue for every child. It fills in the parent and cost itself, so
// callers give only the moves, coins and description of the move.
void Search::Offer(std::uint32_t parent, const std::vector<std::uint16_t>& child, Node node) {
    if (decayCells_ && !DecayHolds(child.data(), node.moves))
        return;
    node.parent = parent;
    node.cost = static_cast<std::int64_t>(node.coins) * kCoinWeight + node.moves;
    const std::uint64_t hash = Hash(child.data());
    std::uint32_t n = Find(child.data(), hash);
    // A state already kept passed the heuristic's test of solvability when it was first reached.
    if (n != kEmpty && nodes_[n].cost <= node.cost)
        return;
    const std::int64_t h = Heuristic(child.data());
    if (h >= kUnsolvable)
        return;
    if (n == kEmpty) {
        // The limit stops new states only. Known ones can still get a cheaper route, and the
        // search goes on with what is queued.
        if (nodes_.size() >= settings_.maxStates) {
            limitReached_ = true;
            return;
        }
        n = Insert(child.data(), hash);
    }
    // An earlier queue entry for this state stays in the queue. Its f no longer matches the lower
    // cost, and Run skips it for that reason.
    nodes_[n] = node;
    open_.push({node.cost + h, h, node.moves, n});
}

void Search::Occupancy(const std::uint16_t* s) {
    std::fill(occupant_.begin(), occupant_.end(), -1);
    for (std::size_t p = 0; p < pieces_.size(); ++p) {
        if (s[p] == kGone)
            continue;
        const CellCoord a = CellAt(s[p]);
        for (CellCoord o : pieces_[p].offsets)
            occupant_[static_cast<std::size_t>((a.x + o.x) + (a.y + o.y) * width_)] =
                static_cast<std::int16_t>(p);
    }
}

// Tells whether the piece could stand at the anchor, with its own present cells counted as free so
// that it can slide over itself. The fits test must come first, as it keeps the cell indices below
// in range.
bool Search::FreeFor(std::size_t piece, std::uint16_t anchor) const {
    if (!pieces_[piece].fits[anchor])
        return false;
    for (std::size_t i = linearFirst_[piece]; i < linearFirst_[piece + 1]; ++i) {
        const std::int16_t who = occupant_[static_cast<std::size_t>(anchor + linear_[i])];
        if (who >= 0 && static_cast<std::size_t>(who) != piece)
            return false;
    }
    return true;
}

// Breadth-first walk in single steps, with reached_ as both queue and result, so nearer anchors
// come first and cameFrom_ traces a shortest path. Needs Occupancy of the same state beforehand.
// The start is always in the list, even when no step is possible.
void Search::Reach(std::size_t piece, std::uint16_t from) {
    ++stamp_;
    reached_.clear();
    reached_.push_back(from);
    seen_[from] = stamp_;
    for (std::size_t i = 0; i < reached_.size(); ++i) {
        const std::uint16_t at = reached_[i];
        const CellCoord c = CellAt(at);
        const CellCoord steps[4] = {{c.x - 1, c.y}, {c.x + 1, c.y}, {c.x, c.y + 1}, {c.x, c.y - 1}};
        for (CellCoord next : steps) {
            // Tested on x and y, since a step past the right edge would otherwise become the first
            // cell of the next row.
            if (next.x < 0 || next.x >= width_ || next.y < 0 || next.y >= height_)
                continue;
            const auto n = static_cast<std::uint16_t>(next.x + next.y * width_);
            if (seen_[n] == stamp_)
                continue;
            // A cell turned down from one side is not worked out again from another.
            if (freeSeen_[n] != stamp_) {
                freeSeen_[n] = stamp_;
                freeFor_[n] = FreeFor(piece, n);
            }
            if (!freeFor_[n])
                continue;
            seen_[n] = stamp_;
            cameFrom_[n] = at;
            reached_.push_back(n);
        }
    }
}

// Offers every follow-up of a state. If a free piece can go out at once, that exit is the only
// child; otherwise come hammers, drops with their keys, coolers and magnets.
void Search::Expand(std::uint32_t index) {
    const std::size_t n = pieces_.size();
    // The state and its node are copied because Offer may insert, which can move both the arena
    // and the node list.
    expanded_.assign(StateOf(index), StateOf(index) + Words());
    const std::vector<std::uint16_t>& state = expanded_;
    const Node node = nodes_[index];
    const std::uint64_t mask = MaskOf(state.data(), n);
    Occupancy(state.data());

    std::uint64_t decaying = 0;  // pieces (by bit of index, first 64) with a running countdown
    std::size_t decayPieces = 0;
    for (std::size_t p = 0; p < n; ++p)
        if (state[p] != kGone && (mask & pieces_[p].decayBits)) {
            ++decayPieces;
            if (p < 64)
                decaying |= std::uint64_t{1} << p;
        }

    std::vector<std::uint16_t>& child = child_;
    // Also clears the piece's state bits, so that boards with the same pieces left compare equal
    // however the others went.
    auto leave = [&](std::size_t p) {
        child[p] = kGone;
        SetMask(child.data(), n, MaskOf(child.data(), n) & ~pieces_[p].AllBits());
    };

    // A free piece that can reach its door now leaves first: taking a piece off only frees cells,
    // and its drop is owed anyway. Not while another piece's countdown runs, where order matters.
    for (std::size_t p = 0; p < n; ++p) {
        if (state[p] == kGone || (mask & (pieces_[p].lockedBits | pieces_[p].frozenBits)))
            continue;
        const bool ownDecay = p < 64 && (decaying >> p & 1);
        // A piece's own countdown doesn't hold it back, but another's does. A decaying piece
        // numbered 64 or higher has no bit here, so it counts as another's and goes through the
        // full expansion.
        if (decayPieces > (ownDecay ? 1u : 0u))
            continue;
        Reach(p, state[p]);
        for (std::uint16_t a : reached_) {
            if (!pieces_[p].atDoor[a])
                continue;
            child = state;
            leave(p);
            Offer(index, child,
                  {.moves = node.moves + 1,
                   .coins = node.coins,
                   .kind = MoveKind::Drop,
                   .piece = static_cast<std::uint16_t>(p),
                   .target = a});
            // Siblings are skipped on purpose: they would only delay a drop that has to be made
            // anyway.
            return;
        }
    }

    for (std::size_t p = 0; p < n; ++p) {
        if (state[p] == kGone)
            continue;
        const PieceInfo& piece = pieces_[p];
        const std::uint64_t locked = mask & piece.lockedBits;
        const std::uint64_t frozen = mask & piece.frozenBits;
        // A frozen piece can be carried but doesn't leave by being dropped at a door. Standing
        // there, it goes with its last frozen block, so three of them cost three hammers and three
        // moves, with no drop after.
        if (frozen && hammer_ && piece.atDoor[state[p]]) {
            const int k = std::popcount(frozen);
            child = state;
            leave(p);
            Offer(index, child,
                  {.moves = node.moves + k,
                   .coins = node.coins + k * *hammer_,
                   .kind = MoveKind::HammerAtDoor,
                   .piece = static_cast<std::uint16_t>(p)});
        }
        // Without a key a locked piece can't be moved at all, so its reach isn't worked out.
        if (locked && !key_)
            continue;
        const int keys = std::popcount(locked);
        Reach(p, state[p]);
        for (std::uint16_t a : reached_) {
            const bool exits = piece.atDoor[a] && !frozen;
            // Dropping a piece where it stands counts only if it leaves from there; otherwise it
            // would be no move.
            if (a == state[p] && !exits)
                continue;
            child = state;
            if (exits) {
                leave(p);
            } else {
                child[p] = a;
                SetMask(child.data(), n, mask & ~locked);
            }
            // Two locked blocks at 20 coins a key make 3 moves and 40 coins. Several door anchors
            // all lead to the same child at the same cost, so the first one reached is kept and
            // the rest are turned down.
            Offer(index, child,
                  {.moves = node.moves + keys + 1,
                   .coins = node.coins + keys * key_.value_or(0),
                   .kind = MoveKind::Drop,
                   .piece = static_cast<std::uint16_t>(p),
                   .target = a});
        }
    }

    if (cooler_) {
        for (std::size_t i = 0; i < stateCells_.size(); ++i) {
            const StateCell& cell = stateCells_[i];
            // Cooling is offered block by block, and only while the block's bit is set, so a
            // cooled block isn't paid for twice.
            if (cell.state != BlockState::Decay || !(mask >> i & 1) || state[cell.piece] == kGone)
                continue;
            child = state;
            SetMask(child.data(), n, mask & ~(std::uint64_t{1} << i));
            Offer(index, child,
                  {.moves = node.moves + 1,
                   .coins = node.coins + *cooler_,
                   .kind = MoveKind::Cool,
                   .target = static_cast<std::uint16_t>(i)});
        }
    }

    if (magnet_) {
        std::vector<PuzzleColor> colours;
        for (const DoorData& door : level_.doors)
            if (std::find(colours.begin(), colours.end(), door.color) == colours.end())
                colours.push_back(door.color);
        for (PuzzleColor colour : colours) {
            child = state;
            bool any = false;
            // The magnet takes every piece of the colour that has no active block state, whether
            // or not it has a way to the door.
            for (std::size_t p = 0; p < n; ++p)
                if (state[p] != kGone && pieces_[p].color == colour && !(mask & pieces_[p].AllBits())) {
                    child[p] = kGone;
                    any = true;
                }
            if (!any)
                continue;
            Offer(index, child,
                  {.moves = node.moves + 1,
                   .coins = node.coins + *magnet_,
                   .kind = MoveKind::Magnet,
                   .target = static_cast<std::uint16_t>(static_cast<std::int32_t>(colour) + 1)});
        }
    }
}

// Repeats the walk Expand made from the same state, so the target is sure to be reached. The trail
// is read from the target back and then reversed: (1, 1) to (2, 2) on an open board gives "RU",
// with U meaning a larger y.
std::string Search::PathTo(const std::uint16_t* s, std::size_t piece, std::uint16_t to) {
    Occupancy(s);
    Reach(piece, s[piece]);
    std::string path;
    for (std::uint16_t at = to; at != s[piece]; at = cameFrom_[at]) {
        const CellCoord c = CellAt(at), b = CellAt(cameFrom_[at]);
        path.push_back(c.x < b.x ? 'L' : c.x > b.x ? 'R' : c.y > b.y ? 'U' : 'D');
    }
    std::reverse(path.begin(), path.end());
    return path;
}

// Turns the parent links into player steps in playing order. Each move is replayed against its
// parent's state, which still has the piece in its old place and the bits the tools are about to
// clear.
void Search::Rebuild(std::uint32_t goal, LevelSolution& out) {
    std::vector<std::uint32_t> chain;
    for (std::uint32_t n = goal; nodes_[n].kind != MoveKind::Root; n = nodes_[n].parent)
        chain.push_back(n);
    std::reverse(chain.begin(), chain.end());
    const std::size_t np = pieces_.size();
    for (std::uint32_t n : chain) {
        const Node& node = nodes_[n];
        const std::uint16_t* before = StateOf(node.parent);
        const std::uint64_t mask = MaskOf(before, np);
        // Cool and Magnet moves leave the piece number at 0, so this piece and its cell mean
        // nothing for them and aren't used there.
        const PieceInfo& piece = pieces_[node.piece];
        const CellCoord at = CellAt(before[node.piece]);
        // Writes one step per set bit, lowest first. With lastExits, only the final step is marked
        // as the one that takes the piece off.
        auto toolStep = [&](PowerUpType tool, std::uint64_t bits, bool lastExits) {
            while (bits) {
                const auto i = static_cast<std::size_t>(std::countr_zero(bits));
                bits &= bits - 1;
                const StateCell& cell = stateCells_[i];
                const CellCoord a = CellAt(before[cell.piece]);
                SolutionStep step;
                step.kind = SolutionStep::Kind::Tool;
                step.tool = tool;
                step.blockID = pieces_[cell.piece].blockID;
                step.cell = {a.x + cell.offset.x, a.y + cell.offset.y};
                step.exits = lastExits && bits == 0;
                out.steps.push_back(step);
            }
        };
        switch (node.kind) {
            case MoveKind::Drop: {
                // Keys come before the drop, because a locked piece can't be carried until they
                // are used.
                toolStep(PowerUpType::Key, mask & piece.lockedBits, false);
                SolutionStep step;
                step.blockID = piece.blockID;
                step.cell = at;
                step.path = PathTo(before, node.piece, node.target);
                step.exits = StateOf(n)[node.piece] == kGone;
                out.steps.push_back(step);
                break;
            }
            case MoveKind::HammerAtDoor:
                toolStep(PowerUpType::Hammer, mask & piece.frozenBits, true);
                break;
            case MoveKind::Cool:
                toolStep(PowerUpType::Cooler, std::uint64_t{1} << node.target, false);
                break;
            case MoveKind::Magnet: {
                SolutionStep step;
                step.kind = SolutionStep::Kind::Tool;
                step.tool = PowerUpType::Magnet;
                const auto colour = static_cast<PuzzleColor>(static_cast<std::int32_t>(node.target) - 1);
                // The magnet step points at the first door of its colour in the level's order.
                for (const DoorData& door : level_.doors)
                    if (door.color == colour) {
                        step.cell = door.position;
                        break;
                    }
                step.exits = true;
                out.steps.push_back(step);
                break;
            }
            case MoveKind::Root:
                break;
        }
    }
    for (const SolutionStep& step : out.steps)
        (step.kind == SolutionStep::Kind::Drop ? out.drops : out.toolUses) += 1;
    out.coins = nodes_[goal].coins;
    // Moves include each key, hammer, cooler and magnet, so tools take time at the same pace as
    // drops.
    out.seconds = static_cast<float>(nodes_[goal].moves) * settings_.secondsPerMove;
}

// Runs the search from the starting board. A level without pieces counts as solved at once, with
// no steps.
LevelSolver::Result Search::Run() {
    LevelSolver::Result result;
    result.solution.levelNumber = level_.levelNumber;
    if (!Prepare(result.reason))
        return result;
    std::vector<std::uint16_t> root(Words(), 0);
    std::uint64_t mask = 0;
    for (std::size_t p = 0; p < pieces_.size(); ++p) {
        const CellCoord first = level_.blocks[p].positions.front();
        root[p] = static_cast<std::uint16_t>(first.x + first.y * width_);
        mask |= pieces_[p].AllBits();
    }
    SetMask(root.data(), pieces_.size(), mask);
    // With 0 moves made, each decaying block must last through the first move, or no start is
    // possible.
    if (!DecayHolds(root.data(), 0) || Heuristic(root.data()) >= kUnsolvable) {
        result.reason = "a block cannot be cleared in time or without a tool the level lacks";
        return result;
    }
    // The new node keeps its defaults, cost 0 and kind Root, and that kind is where Rebuild stops.
    const std::uint32_t start = Insert(root.data(), Hash(root.data()));
    open_.push({Heuristic(root.data()), Heuristic(root.data()), 0, start});
    while (!open_.empty()) {
        const QueueEntry top = open_.top();
        open_.pop();
        const Node& node = nodes_[top.node];
        // A state queued with cost 5 and h 2 has f 7. If it is later reached at cost 4, the sum
        // here is 6 and the old entry is passed over.
        if (top.f != node.cost + top.h)
            continue;  // a cheaper way to this state was found after this entry was queued
        const std::uint16_t* s = StateOf(top.node);
        // Tested when the state is taken out, not when it is found, so a cheaper route to the
        // empty board can still replace the first one while it waits.
        if (std::all_of(s, s + pieces_.size(), [](std::uint16_t a) { return a == kGone; })) {
            result.solved = true;
            Rebuild(top.node, result.solution);
            break;
        }
        Expand(top.node);
    }
    if (!result.solved)
        result.reason =
            limitReached_ ? "the search reached its state limit" : "no sequence of moves clears the board";
    // Counts the distinct states kept, the starting one included, not the number expanded.
    result.statesExplored = nodes_.size();
    // A solved level can be incomplete too: a state refused at the limit might have led to a
    // cheaper solution.
    result.complete = !limitReached_;
    return result;
}

}  // namespace

// The time covers preparation as well as the search. The figures are copied into the solution even
// when none was found, so a failed solve still reports its effort.
LevelSolver::Result LevelSolver::Solve(const LevelData& level, const SolverSettings& settings) {
    const auto begin = std::chrono::steady_clock::now();
    Search search(level, settings);
    Result result = search.Run();
    result.milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    result.solution.statesExplored = result.statesExplored;
    result.solution.solveMilliseconds = result.milliseconds;
    return result;
}

}  // namespace Quillory
