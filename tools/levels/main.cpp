// quillory-levels: the authoring tool of the level records.
//
// Exit codes: 0 done, 1 faults found (or no solution), 2 usage error.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "engine/core/JsonText.h"
#include "engine/core/Resources.h"
#include "game/authoring/BoardKey.h"
#include "game/authoring/BoardPreview.h"
#include "game/authoring/CameraFraming.h"
#include "game/authoring/DifficultyCurve.h"
#include "game/authoring/LevelDifficulty.h"
#include "game/authoring/LevelGenerator.h"
#include "game/authoring/LevelSolution.h"
#include "game/authoring/LevelSolver.h"
#include "game/authoring/LevelValidator.h"
#include "game/board/LevelJson.h"
#include "game/board/PuzzleEnumNames.h"
#include "game/progress/PlayerDataHandler.h"

namespace fs = std::filesystem;
using namespace Quillory;
using engine::Json;

namespace {

// Turns a command line into one of six jobs on the level records of a resource folder: making
// them, checking them, solving or drawing a single one, tabulating them, or rewriting the camera
// and tutorial files derived from them. main hands the words to Parse, and Run picks the command,
// which reads its own options. The commands meet in the files under Levels and Levels/Solutions:
// generate writes both, table reads both, and camera and validate read the levels. Each command
// returns its exit code, and a folder error thrown on the way becomes a fault in main.
constexpr int kOk = 0;
constexpr int kFaults = 1;
constexpr int kUsage = 2;

// Goes to the error stream after a usage error and to standard output for help. The defaults in it
// are typed by hand, such as seed 11 and bands of 50, so a change to them in Generate or Table has
// to be repeated here.
const char* kUsageText = R"(usage: quillory-levels <command> [options]

commands:
  generate [--resources DIR] [--seed N] [--first A] [--last B] [--pace S]
      Makes levels A..B (default 1..1000) from the difficulty curve, seeded (default seed 11), and
      writes DIR/Levels/Level_<n>.json with its solution in DIR/Levels/Solutions/Level_<n>.json.
      Every run then rewrites DIR/Config/CameraConfigs.json for the board sizes of the levels in
      DIR and DIR/Config/Tutorial.json for level 1 (as the camera command does).
  validate [--resources DIR] [--count N] [FILE...]
      Checks Level_1..Level_N (default: every level of DIR/Levels from 1 on) or the given files,
      and that no two of them are the same board up to mirroring. One line per fault.
  solve [--pace S] [--max-states N] [--no-tools] FILE
      Prints a cheapest solution (coins first, then moves), its length in drops, the states explored
      and the time taken.
  preview FILE
      Prints the board as text (piece letters with '#' locked, '*' frozen, '~' decaying; doors in
      lower case outside the border).
  table [--resources DIR] [--band N]
      Prints a Markdown table of the levels in DIR by bands of N (default 50): boards, colours,
      pieces, holes, doors, block states, the kept solutions' drops, tools and solver states, the
      difficulty (the band's mean, with its lowest and highest level), the coins a player earns
      (at the mean draw) and the kept solutions spend, and the balance after the band of a player
      who starts with the record's coins, draws the lowest reward for every piece and buys the
      solutions' tools.
  camera [--resources DIR]
      Rewrites DIR/Config/CameraConfigs.json for the board sizes the levels use, framed for the
      play scene's camera between the panels of DIR/UI/IngameView.json on each common phone and
      tablet screen, and the tutorial's texts and pieces in DIR/Config/Tutorial.json from the
      level 1 record (the levels themselves stay as they are).

options:
  --resources DIR   the resource folder (default: resources)
  --pace S          the human pace: seconds a player takes per move, a drop or a tool use
                    (default 3). Decaying blocks must leave before their countdown ends at this
                    pace; the clock and the star thresholds are set from it.
)";

// The command line split up but not yet judged. Options are kept as text under their name without
// the dashes, and each command looks up and checks the ones it uses.
struct Args {
    std::string command;
    std::map<std::string, std::string> options;
    std::vector<std::string> files;
    bool noTools = false;
};

// Returns nothing when the command is missing or an option at the end has no value. The first word
// is taken as the command whatever it looks like, which is how --help reaches Run.
std::optional<Args> Parse(int argc, char** argv) {
    if (argc < 2)
        return std::nullopt;
    Args args;
    args.command = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        // The one option without a value, so it must be tested before the general case, which
        // would take the next word as its value.
        if (a == "--no-tools") {
            args.noTools = true;
        } else if (a.rfind("--", 0) == 0) {
            if (i + 1 >= argc)
                return std::nullopt;
            // "--band 20" is stored as band = "20". The next word is taken even if it begins with
            // dashes, and a repeated option keeps its last value.
            args.options[a.substr(2)] = argv[++i];
        } else {
            args.files.push_back(a);
        }
    }
    return args;
}

// A real option: absent leaves `out` as it is; present, it must be a finite number in [lo, hi].
bool Number(const Args& args, const std::string& key, double& out, double lo, double hi) {
    const auto it = args.options.find(key);
    if (it == args.options.end())
        return true;
    // strtod stops at the first character it cannot use, so for "3s" the end pointer rests on the
    // s and the value is refused. It also reads "inf" and "nan", hence the finite check.
    char* end = nullptr;
    const double v = std::strtod(it->second.c_str(), &end);
    if (it->second.empty() || !end || *end != '\0' || !std::isfinite(v) || v < lo || v > hi) {
        std::cerr << fmt::format("--{} must be a number from {} to {}, got \"{}\"\n", key, lo, hi,
                                 it->second);
        return false;
    }
    out = v;
    return true;
}

// A whole-number option in [lo, hi].
template <class T>
bool Whole(const Args& args, const std::string& key, T& out, T lo, T hi) {
    const auto it = args.options.find(key);
    if (it == args.options.end())
        return true;
    T v{};
    const char* first = it->second.data();
    const char* last = first + it->second.size();
    // from_chars takes no leading space or plus sign, and no minus for an unsigned type, so
    // "--seed -1" is refused and does not wrap round. A number too large for T comes back as an
    // error, and "5x" fails because the end is not reached.
    const auto [end, ec] = std::from_chars(first, last, v);
    if (it->second.empty() || ec != std::errc() || end != last || v < lo || v > hi) {
        std::cerr << fmt::format("--{} must be a whole number from {} to {}, got \"{}\"\n", key, lo, hi,
                                 it->second);
        return false;
    }
    out = v;
    return true;
}

// Level files above the reader's limit are refused before they are read.
std::optional<std::string> ReadFile(const fs::path& path) {
    // With an error code the size query does not throw, so a missing file simply yields nothing.
    // Solutions and the play view are read through here too and share the level reader's limit.
    std::error_code ec;
    const auto bytes = fs::file_size(path, ec);
    if (ec || bytes > LevelJson::MaxTextBytes)
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Replaces the file, making its folder first. The folder's error code is not looked at, because
// the stream then fails to open and the result is false. Binary mode keeps line ends the same on
// all platforms.
bool WriteFile(const fs::path& path, const std::string& text) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

fs::path LevelPath(const fs::path& resources, int n) {
    return resources / "Levels" / fmt::format("Level_{}.json", n);
}

fs::path SolutionPath(const fs::path& resources, int n) {
    return resources / "Levels" / "Solutions" / fmt::format("Level_{}.json", n);
}

// On failure the result is empty and `error` holds a message ready to print. The path is handed to
// the parser along with the text.
std::optional<LevelData> LoadLevel(const fs::path& path, std::string& error) {
    const auto text = ReadFile(path);
    if (!text) {
        error = path.string() + ": cannot be read";
        return std::nullopt;
    }
    return LevelJson::ReadText(*text, path.string(), error);
}

// Every level found in the folder, in number order.
std::vector<LevelData> LoadAll(const fs::path& resources) {
    // Counts up from Level_1 and ends at the first number with no file, so a folder with levels 1,
    // 2 and 4 gives 1 and 2. A record that cannot be parsed ends the run as well, with its error
    // printed. The level at index i is therefore Level_<i+1>, which Table relies on.
    const fs::path folder = resources / "Levels";
    std::error_code ec;
    // Thrown and not returned, so that a bad folder is not taken for an empty one; main prints the
    // path and reports a fault. The error code can be empty when the path exists but is a file, so
    // one is supplied.
    if (!fs::is_directory(folder, ec))
        throw fs::filesystem_error("not a folder", folder,
                                   ec ? ec : std::make_error_code(std::errc::not_a_directory));
    // Listing it proves it can be read, which a check of its type does not.
    fs::directory_iterator{folder};
    std::vector<LevelData> levels;
    for (int n = 1;; ++n) {
        std::string error;
        if (!fs::exists(LevelPath(resources, n)))
            break;
        auto level = LoadLevel(LevelPath(resources, n), error);
        if (!level) {
            std::cerr << error << "\n";
            break;
        }
        levels.push_back(std::move(*level));
    }
    return levels;
}

// The shortest decimal text of a float, so 6.9f is written as 6.9.
Json Decimal(float v) {
    // Widening the float directly would carry its rounding into the JSON, 6.9f as
    // 6.900000095367432. The text gives the shortest digits that read back as the same float, and
    // strtod turns them into the nearest double.
    return std::strtod(fmt::format("{}", v).c_str(), nullptr);
}

// Declared ahead because WriteCameraConfigs calls it and its definition follows further down.
bool WriteTutorial(const fs::path& resources, const LevelData& level);

// Derives two files from the levels: the camera table first, then the tutorial. Nothing is written
// until the panels of the play view have been read, so a bad view leaves both files as they were.
int WriteCameraConfigs(const fs::path& resources) {
    // The set drops repeated sizes and sorts them by width, then height, so the rows come out in
    // the same order for the same levels.
    std::set<std::pair<int, int>> sizes;  // board width, height
    for (const LevelData& level : LoadAll(resources))
        sizes.insert({level.GetGridWidth(), level.GetGridHeight()});
    const fs::path viewPath = resources / "UI" / "IngameView.json";
    std::string error;
    // Stays empty when the view cannot be read, cannot be parsed or lacks what ReadHud needs;
    // `error` then holds the reason from whichever step failed.
    std::optional<CameraFraming::Hud> hud;
    if (const auto text = ReadFile(viewPath); !text)
        error = "cannot be read";
    else if (const auto view = engine::parseJson(*text, error))
        hud = CameraFraming::ReadHud(*view, error);
    if (!hud) {
        std::cerr << viewPath.string() << ": " << error << "\n";
        return kFaults;
    }
    Json rows = Json::array();
    Json ranges = Json::array();
    for (std::size_t i = 0; i < CameraFraming::kAspects.size(); ++i) {
        const auto [lo, hi] = CameraFraming::AspectRange(i);
        // Rounded to four decimals for the file, so 0.46153846 is written as 0.4615. The framing
        // further down uses the ranges unrounded.
        ranges.push_back(Json::array(
            {Decimal(std::round(lo * 10000.0f) / 10000.0f), Decimal(std::round(hi * 10000.0f) / 10000.0f)}));
    }
    for (const auto& [width, height] : sizes)
        for (std::size_t i = 0; i < CameraFraming::kAspects.size(); ++i) {
            const auto [lo, hi] = CameraFraming::AspectRange(i);
            // One row per size and aspect: three board sizes give three times as many rows as
            // there are aspects. The aspects run in the same order as in aspectRanges.
            const CameraFraming::Placement p = CameraFraming::Frame(width, height, *hud, lo, hi);
            rows.push_back(
                Json{{"gridWidth", width},
                     {"gridHeight", height},
                     {"aspect", Decimal(std::round(CameraFraming::kAspects[i] * 10000.0f) / 10000.0f)},
                     {"camYPos", Decimal(p.camYPos)},
                     {"camZPos", Decimal(p.camZPos)}});
        }
    Json panels = Json::array();
    for (const char* name : CameraFraming::kHudPanels)
        panels.push_back(name);
    Json doc{
        {"cameraConfigs", rows},
        {"framing", Json{{"pitchDegrees", CameraFraming::kPitchDegrees},
                         {"fieldOfViewDegrees", CameraFraming::kFieldOfViewDegrees},
                         {"rowsAre", "camera places of the play scene, one per board size and screen aspect"},
                         {"hud", "UI/IngameView"},
                         {"hudPanels", panels},
                         {"aspectRanges", ranges}}}};
    const fs::path path = resources / "Config" / "CameraConfigs.json";
    if (!WriteFile(path, doc.dump(2) + "\n")) {
        std::cerr << path.string() << ": cannot be written\n";
        return kFaults;
    }
    std::cout << "wrote " << path.string() << " (" << sizes.size() << " board sizes)\n";
    // Without a first level the tutorial file is left alone. The check for two blocks has to come
    // before WriteTutorial, which reads blocks 0 and 1.
    if (fs::exists(LevelPath(resources, 1))) {
        const auto first = LoadLevel(LevelPath(resources, 1), error);
        if (!first || first->blocks.size() < 2 || !WriteTutorial(resources, *first)) {
            std::cerr << (resources / "Config" / "Tutorial.json").string() << ": cannot be written " << error
                      << "\n";
            return kFaults;
        }
    }
    return kOk;
}

// The tutorial names level one's first two pieces by their colours, first the one the kept
// solution drops first; the hand finds each on the board by its colour.
bool WriteTutorial(const fs::path& resources, const LevelData& level) {
    auto lower = [](std::string s) {
        // The cast matters: tolower is undefined for a negative char.
        for (char& c : s)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    // The order is that of the blocks in the record, 0 then 1; the solution file is not read here,
    // so reordering the blocks changes the tutorial.
    const std::string first = std::string(ToString(level.blocks.at(0).color));
    const std::string second = std::string(ToString(level.blocks.at(1).color));
    // The sentences use the colour in lower case, while firstPiece and secondPiece keep the
    // spelling of ToString, since they are there to be matched and not read out.
    Json doc{{"levelNumber", level.levelNumber},
             {"firstInstruction",
              fmt::format("Drag the {0} piece out through the {0} door. Tap to continue.", lower(first))},
             {"secondInstruction",
              fmt::format("Then the {0} piece through the {0} door. Tap to continue.", lower(second))},
             {"firstPiece", first},
             {"secondPiece", second}};
    return WriteFile(resources / "Config" / "Tutorial.json", doc.dump(2) + "\n");
}

// Limits of the options: a human pace of up to an hour a move, a search of up to a billion states.
constexpr double kMaxPace = 3600.0;
constexpr std::size_t kMaxStates = 1000000000;
// Bounds both the number of levels validate looks at and the band size of table.
constexpr int kMaxLevelCount = 10000;

// Reads the options that generate and solve share, starting from the solver's own defaults. The
// caller must look at `ok` first: after a bad option the returned settings still hold defaults.
// The first bad option ends the checks, so one message is printed.
SolverSettings Settings(const Args& args, bool& ok) {
    SolverSettings s;
    double pace = s.secondsPerMove;
    std::size_t states = s.maxStates;
    ok = Number(args, "pace", pace, 0.01, kMaxPace) &&
         Whole<std::size_t>(args, "max-states", states, 1, kMaxStates);
    s.secondsPerMove = static_cast<float>(pace);
    s.maxStates = states;
    s.useTools = !args.noTools;
    return s;
}

// Makes the levels one by one, writing each with its solution before the next is begun. A level
// that cannot be made is counted and skipped, so the rest still get made; a file that cannot be
// written ends the run at once.
int Generate(const Args& args) {
    std::uint64_t seed = 11;
    int first = 1, last = DifficultyCurve::kPlannedLevels;
    bool ok = false;
    const SolverSettings settings = Settings(args, ok);
    // The seed is held in 64 bits but accepted up to the largest 32-bit value, 4294967295.
    if (!ok || !Whole<std::uint64_t>(args, "seed", seed, 0, std::numeric_limits<std::uint32_t>::max()) ||
        !Whole(args, "first", first, 1, DifficultyCurve::kPlannedLevels) ||
        !Whole(args, "last", last, 1, DifficultyCurve::kPlannedLevels) || first > last) {
        std::cerr << kUsageText;
        return kUsage;
    }
    const fs::path resources = args.options.count("resources") ? args.options.at("resources") : "resources";
    int failures = 0;
    for (int n = first; n <= last; ++n) {
        // The generator gets the level number, the seed and the settings, and nothing from the
        // levels before it, so a range such as 5 to 7 can be made by itself.
        LevelGenerator::Result made = LevelGenerator::ForLevel(n, seed, settings);
        if (!made.ok) {
            std::cerr << fmt::format("Level {}: {}\n", n, made.reason);
            ++failures;
            continue;
        }
        LevelData& level = made.level;
        LevelSolution& solution = made.solution;
        solution.levelNumber = n;
        if (!WriteFile(LevelPath(resources, n), LevelJson::WriteText(level)) ||
            !WriteFile(SolutionPath(resources, n), LevelSolution::Write(solution).dump(2) + "\n")) {
            std::cerr << fmt::format("Level {}: cannot write its files under {}\n", n, resources.string());
            return kFaults;
        }
        // Flushed so that the line shows as soon as its level is done, also when the output goes
        // to a pipe or file.
        std::cout << std::flush
                  << fmt::format("Level {:3}: {}x{} {} pieces, {} drops, {} tools ({} coins), {} states\n", n,
                                 level.GetGridWidth(), level.GetGridHeight(), level.blocks.size(),
                                 solution.drops, solution.toolUses, solution.coins, solution.statesExplored)
                  << std::flush;
    }
    // Covers the levels found in the folder and not just those made now, because sizes used by
    // older levels need their camera rows too.
    WriteCameraConfigs(resources);
    return failures ? kFaults : kOk;
}

// Works in two passes: first each file by itself, then the boards against one another. Faults are
// printed and counted without stopping, so one run shows them all.
int Validate(const Args& args) {
    const fs::path resources = args.options.count("resources") ? args.options.at("resources") : "resources";
    // By default every level of the folder's run from 1.
    int count = 0;
    // Ends at the first missing number or at the limit, whichever comes first.
    while (count < kMaxLevelCount && fs::exists(LevelPath(resources, count + 1)))
        ++count;
    // An empty folder still gets a count of 1, so Level_1 is reported as missing and the check
    // does not pass with nothing looked at.
    count = std::max(count, 1);
    // The number counted above is the default; --count replaces it, and asking for more than exist
    // reports the others as missing.
    if (!Whole(args, "count", count, 1, kMaxLevelCount)) {
        std::cerr << kUsageText;
        return kUsage;
    }
    std::vector<std::pair<fs::path, int>> files;
    if (!args.files.empty()) {
        for (const std::string& f : args.files) {
            // The number comes from the file name Level_<n>.json.
            const std::string stem = fs::path(f).stem().string();
            // For "Level_12.json" the stem is "Level_12" and the digits after the last underscore
            // give 12. A name without an underscore or a number there keeps 0.
            const auto under = stem.rfind('_');
            int n = 0;
            if (under != std::string::npos)
                std::from_chars(stem.data() + under + 1, stem.data() + stem.size(), n);
            files.emplace_back(f, n);
        }
    } else {
        for (int n = 1; n <= count; ++n)
            files.emplace_back(LevelPath(resources, n), n);
        // A notice, not a fault: it appears when a level file follows the last one checked, for
        // example with --count 10 in a folder of 20.
        if (fs::exists(LevelPath(resources, count + 1)))
            std::cout << fmt::format("{}: more levels than the {} the map shows\n", resources.string(),
                                     count);
    }
    int faults = 0;
    for (const auto& [path, n] : files) {
        const auto text = ReadFile(path);
        if (!text) {
            std::cout << fmt::format("Level {}: (file): {} is missing\n", n, path.string());
            ++faults;
            continue;
        }
        // The expected number is passed along with the text.
        for (const ValidationFault& f : LevelValidator::ValidateText(*text, n, path.string())) {
            std::cout << f.ToString() << "\n";
            ++faults;
        }
    }
    // No two levels may be the same board up to mirroring.
    std::map<std::string, int> boards;
    // Files that cannot be read or have no grid are passed over, as there is no board to compare.
    for (const auto& [path, n] : files) {
        std::string error;
        const auto level = LoadLevel(path, error);
        if (!level || !level->GridData())
            continue;
        // emplace keeps the first level that had a key. If levels 3, 8 and 9 share a board, 8 and
        // 9 are both reported against 3, which makes two faults.
        const auto [it, fresh] = boards.emplace(BoardKey::Of(*level), n);
        if (!fresh) {
            std::cout << fmt::format("Level {}: (board): the same board as level {} up to mirroring\n", n,
                                     it->second);
            ++faults;
        }
    }
    std::cout << fmt::format("{} level(s) checked, {} fault(s)\n", files.size(), faults);
    return faults ? kFaults : kOk;
}

// Writes one solution step for people: a drop with its start and path, or a tool with its cell. An
// empty path means the piece is dropped where it stands.
std::string StepText(const SolutionStep& s) {
    if (s.kind == SolutionStep::Kind::Drop)
        return fmt::format("drop piece {} from ({}, {}) along {}{}", s.blockID, s.cell.x, s.cell.y,
                           s.path.empty() ? "(in place)" : s.path, s.exits ? " -> leaves" : "");
    return fmt::format("{} on ({}, {}){}", ToString(s.tool), s.cell.x, s.cell.y, s.exits ? " -> leaves" : "");
}

// Takes exactly one file. Both the answer and the reason for having none go to standard output; a
// usage error goes to the error stream.
int Solve(const Args& args) {
    bool ok = false;
    const SolverSettings settings = Settings(args, ok);
    if (!ok || args.files.size() != 1) {
        std::cerr << kUsageText;
        return kUsage;
    }
    std::string error;
    const auto level = LoadLevel(args.files[0], error);
    if (!level) {
        std::cout << error << "\n";
        return kFaults;
    }
    const LevelSolver::Result r = LevelSolver::Solve(*level, settings);
    if (!r.solved) {
        std::cout << fmt::format("no solution: {} ({} states explored in {:.1f} ms)\n", r.reason,
                                 r.statesExplored, r.milliseconds);
        return kFaults;
    }
    for (std::size_t i = 0; i < r.solution.steps.size(); ++i)
        std::cout << fmt::format("{:3}. {}\n", i + 1, StepText(r.solution.steps[i]));
    std::cout << fmt::format(
        "{} drops, {} tool uses ({} coins), {:.0f} s at {} s per move; {} states explored in {:.1f} ms\n",
        r.solution.drops, r.solution.toolUses, r.solution.coins, r.solution.seconds, settings.secondsPerMove,
        r.statesExplored, r.milliseconds);
    // A solution can be found before the search is finished. It is printed and still counts as
    // done, with a note that a shorter one may exist.
    if (!r.complete)
        std::cout << "the search reached its state limit: this solution is not proven the shortest\n";
    return kOk;
}

// Draws the board as the record gives it, without running the validator over it.
int Preview(const Args& args) {
    if (args.files.size() != 1) {
        std::cerr << kUsageText;
        return kUsage;
    }
    std::string error;
    const auto level = LoadLevel(args.files[0], error);
    if (!level) {
        std::cout << error << "\n";
        return kFaults;
    }
    std::cout << fmt::format("Level {} ({} x {})\n", level->levelNumber, level->GetGridWidth(),
                             level->GetGridHeight())
              << BoardPreview::Render(*level);
    return kOk;
}

// The smallest and largest of some values of one column, as the table prints them ("-" for none).
template <class T>
struct Range {
    // Starts inside out, with the low end at the type's maximum and the high end at its lowest, so
    // the first value sets both. Still being inside out is how Text knows that nothing was added.
    // lowest() is needed for float, whose min() is a small positive number.
    T lo = std::numeric_limits<T>::max(), hi = std::numeric_limits<T>::lowest();
    void Add(T v) { lo = std::min(lo, v), hi = std::max(hi, v); }
    std::string Text() const {
        if (hi < lo)
            return "-";
        // Values 3 and 5 print as "3-5", while 4 and 4 print as "4".
        return lo == hi ? fmt::format("{}", lo) : fmt::format("{}-{}", lo, hi);
    }
};

// The kept solution of level n, or nothing when it is missing or unreadable.
std::optional<LevelSolution> LoadSolution(const fs::path& resources, int n) {
    // Messages are dropped here: the caller treats a level without a usable solution as one with
    // no figures for drops, tools and coins.
    std::string error;
    const auto text = ReadFile(SolutionPath(resources, n));
    const auto json = text ? engine::parseJson(*text, error) : std::nullopt;
    return json ? LevelSolution::Read(*json, "", error) : std::nullopt;
}

// Walks the levels in bands and prints one row for each, gathering ranges and sums afresh per
// band. Only the balance is carried from one row to the next.
int Table(const Args& args) {
    const fs::path resources = args.options.count("resources") ? args.options.at("resources") : "resources";
    int band = 50;
    if (!Whole(args, "band", band, 1, kMaxLevelCount)) {
        std::cerr << kUsageText;
        return kUsage;
    }
    // The header, the rule below it and the row format further down all have 15 columns and must
    // change together.
    std::cout << "| Levels | Boards | Colours | Pieces | Largest piece | Holes | Doors | Frozen / locked / "
                 "decaying | Drops | Tools | Clock (s) | Solver states | Difficulty | Coins earned / spent | "
                 "Balance |\n"
                 "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n";
    const std::vector<LevelData> levels = LoadAll(resources);
    // A player who starts with the record's coins, draws the lowest reward for every piece and buys
    // exactly the tools of each kept solution.
    std::int64_t balance = PlayerDataHandler::DefaultInitialCoins;
    // With 120 levels and bands of 50 the rows are 1-50, 51-100 and 101-120; the last one is cut
    // at the number of levels.
    for (std::size_t i = 0; i < levels.size(); i += static_cast<std::size_t>(band)) {
        Range<int> colours, pieces, largest, holes, doors, frozen, locked, decay, drops, tools;
        Range<std::uint64_t> explored;
        // The clock as read, which a level may set to any finite time: never narrowed to an int.
        Range<float> clock;
        double figureSum = 0.0;
        Range<int> figure;
        // `lowest` is a sum over the band, the coins from drawing the least for each piece, and
        // not a smallest value.
        std::int64_t earned = 0, spent = 0, lowest = 0;
        std::string boards;
        const std::size_t end = std::min(levels.size(), i + static_cast<std::size_t>(band));
        for (std::size_t j = i; j < end; ++j) {
            const LevelData& l = levels[j];
            const std::string b = fmt::format("{}x{}", l.GetGridWidth(), l.GetGridHeight());
            if (boards.find(b) == std::string::npos)
                boards += (boards.empty() ? "" : ", ") + b;
            std::vector<PuzzleColor> cs;
            int big = 0, f = 0, k = 0, d = 0;
            for (const BlockData& blk : l.blocks) {
                if (std::find(cs.begin(), cs.end(), blk.color) == cs.end())
                    cs.push_back(blk.color);
                big = std::max(big, blk.Size());
                // Counts cell states and not blocks, so a piece with two frozen cells adds 2. A
                // state that is neither frozen nor locked falls to the decaying count.
                for (const BlockCellState& s : blk.cellStates)
                    (s.state == BlockState::Frozen ? f : s.state == BlockState::Locked ? k : d) += 1;
            }
            int h = 0;
            // Holes are the cells of the grid that are not enabled.
            for (int y = 0; y < l.GetGridHeight(); ++y)
                for (int x = 0; x < l.GetGridWidth(); ++x)
                    h += l.GridData()->IsEnabled(x, y) ? 0 : 1;
            colours.Add(static_cast<int>(cs.size()));
            pieces.Add(static_cast<int>(l.blocks.size()));
            largest.Add(big);
            holes.Add(h);
            doors.Add(static_cast<int>(l.doors.size()));
            frozen.Add(f);
            locked.Add(k);
            decay.Add(d);
            clock.Add(l.totalLevelTime);
            const auto pieceCount = static_cast<std::int64_t>(l.blocks.size());
            // Four pieces paying 2 to 6 coins add 4 * 8 / 2 = 16 to the mean earnings and 4 * 2 =
            // 8 to the lowest.
            earned += pieceCount * (l.minCoinReward + l.maxCoinReward) / 2;
            lowest += pieceCount * l.minCoinReward;
            // Looked up by the number in the record. A level without a solution still counts in
            // the board columns but adds nothing to drops, tools or coins spent.
            if (const auto sol = LoadSolution(resources, l.levelNumber)) {
                drops.Add(sol->drops);
                tools.Add(sol->toolUses);
                explored.Add(sol->statesExplored);
                spent += sol->coins;
                const LevelDifficulty measure = LevelDifficulty::Of(l, *sol);
                figureSum += measure.figure;
                // The low and high ends are shown as whole numbers, while the mean beside them is
                // taken from the unrounded figures and printed to one decimal.
                figure.Add(static_cast<int>(std::lround(measure.figure)));
            }
        }
        // Uses the lowest draw and not the mean printed as earned. A balance of 100 with 80 drawn
        // and 30 spent goes on to the next band as 150; a negative figure means the player could
        // not afford the tools.
        balance += lowest - spent;
        std::cout << fmt::format(
            "| {}-{} | {} | {} | {} | {} | {} | {} | {} / {} / {} | {} | {} | {} | {} | {:.1f} ({}) | {} / "
            "{} | {} |\n",
            i + 1, end, boards, colours.Text(), pieces.Text(), largest.Text(), holes.Text(), doors.Text(),
            frozen.Text(), locked.Text(), decay.Text(), drops.Text(), tools.Text(), clock.Text(),
            explored.Text(), figureSum / static_cast<double>(end - i), figure.Text(), earned, spent, balance);
    }
    return kOk;
}

// Matches the command by its exact name. Help prints the usage and succeeds; an unknown command
// prints it as an error and returns the usage code.
int Run(const Args& args) {
    if (args.command == "generate")
        return Generate(args);
    if (args.command == "validate")
        return Validate(args);
    if (args.command == "solve")
        return Solve(args);
    if (args.command == "preview")
        return Preview(args);
    if (args.command == "table")
        return Table(args);
    if (args.command == "camera")
        return WriteCameraConfigs(args.options.count("resources") ? args.options.at("resources")
                                                                  : "resources");
    if (args.command == "help" || args.command == "--help" || args.command == "-h") {
        std::cout << kUsageText;
        return kOk;
    }
    std::cerr << kUsageText;
    return kUsage;
}

}  // namespace

// Every result leaves through here as an exit code. Besides the folder check in LoadAll, the
// fs::exists calls can throw a filesystem error, and both end in the same message.
int main(int argc, char** argv) {
    const std::optional<Args> args = Parse(argc, argv);
    if (!args) {
        std::cerr << kUsageText;
        return kUsage;
    }
    try {
        return Run(*args);
    } catch (const fs::filesystem_error& e) {
        // An unreadable or vanished folder is a fault of the input, reported with its path.
        std::cerr << fmt::format("{}: cannot be read: {}\n", e.path1().string(), e.code().message());
        return kFaults;
    }
}
