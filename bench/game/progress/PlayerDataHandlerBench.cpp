// Reads and one-field updates of the player record when it has grown large: 1,000 completed levels
// and 100 purchased products. Every read parses the whole stored text, every update also writes it.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/storage/MemoryPreferences.h"
#include "game/progress/PlayerDataHandler.h"

namespace {

using Quillory::PlayerData;
using Quillory::PlayerDataHandler;

class LargeRecord : public benchmark::Fixture {
  public:
    void SetUp(benchmark::State&) override {
        PlayerDataHandler::SetStore(&prefs);
        PlayerData d = PlayerDataHandler::FirstRunData(500);
        for (int level = 1; level <= 1000; ++level)
            d.ListStarData.emplace_back(level, level % 4);
        for (int i = 0; i < 100; ++i)
            d.ListPurchasedProduct.push_back("product_" + std::to_string(i));
        PlayerDataHandler::SaveData(d);
    }
    void TearDown(benchmark::State&) override { PlayerDataHandler::SetStore(nullptr); }

    engine::MemoryPreferences prefs;
};

BENCHMARK_F(LargeRecord, GetCurrentLevel)(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(PlayerDataHandler::GetCurrentLevel());
}

BENCHMARK_F(LargeRecord, GetStarOfTheLastLevel)(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(PlayerDataHandler::GetStar(1000));
}

BENCHMARK_F(LargeRecord, IsPurchasedProductMissing)(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(PlayerDataHandler::IsPurchasedProduct("not_bought"));
}

BENCHMARK_F(LargeRecord, GetTotalCoinCached)(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(PlayerDataHandler::GetTotalCoin());
}

BENCHMARK_F(LargeRecord, UpdateSawCount)(benchmark::State& state) {
    for (auto _ : state)
        PlayerDataHandler::UpdateSawCount(1);
}

BENCHMARK_F(LargeRecord, UpdateStarBetter)(benchmark::State& state) {
    int star = 0;
    for (auto _ : state) {
        // Each call raises the rating of some level, so every call writes.
        PlayerDataHandler::UpdateStar(1 + (star % 1000), 100 + star);
        ++star;
    }
}

BENCHMARK_F(LargeRecord, UpdateTotalCoin)(benchmark::State& state) {
    int coins = 0;
    for (auto _ : state)
        PlayerDataHandler::UpdateTotalCoin(++coins);
}

}  // namespace
