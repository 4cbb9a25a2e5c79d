// Opening a long legal document in the sign-in screen's pop-up: the content is rebuilt (one element
// per paragraph, list item and heading) and laid out at once, so the cost grows with the document.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "online/application/login/LoginGateway.h"
#include "online/ui/OnlineViewLayer.h"

namespace {

// Each section adds three blocks: a heading, a paragraph of three runs and a list of three items.
// So 100 sections make 300 blocks, and the size grows in direct proportion to the argument.
online::LoginLegalDocumentData LongDocument(int sections) {
    online::LoginLegalDocumentData d;
    d.document_type = "terms_of_service";
    d.title = "Terms of Service";
    // The block, run and item lists are optionals, so each must be given a value before anything
    // is pushed through `->`.
    d.blocks.emplace();
    for (int i = 0; i < sections; ++i) {
        online::LoginLegalBlockData heading;
        heading.type = "heading";
        heading.level = 2;
        heading.text = "Section " + std::to_string(i);
        d.blocks->emplace_back(heading);
        online::LoginLegalBlockData paragraph;
        paragraph.type = "paragraph";
        paragraph.runs.emplace();
        paragraph.runs->push_back(
            online::LoginLegalInlineRunData{"You agree to the ", false, false, false, ""});
        paragraph.runs->push_back(
            online::LoginLegalInlineRunData{"terms &amp; rules", true, false, false, ""});
        paragraph.runs->push_back(online::LoginLegalInlineRunData{
            " below, which apply whenever you play the game.", false, false, false, ""});
        d.blocks->emplace_back(paragraph);
        online::LoginLegalBlockData list;
        list.type = "list";
        list.items.emplace();
        for (const char* item : {"one rule", "another rule", "a last rule"})
            list.items->push_back(online::LoginLegalListItemData{item, std::nullopt});
        d.blocks->emplace_back(list);
    }
    return d;
}

void BM_OpenLegalDocument(benchmark::State& state) {
    // Keeps messages below warning level off the console, so printing them doesn't add to the
    // measured time.
    engine::log::setConsoleLevel(engine::log::Level::Warning);
    engine::World world;
    online::LoginGateway* gateway = online::LoginGateway::EnsureInstance();
    if (!gateway) {
        state.SkipWithError("no sign-in view");
        return;
    }
    // The view is shown once, outside the loop, so its first set-up isn't counted.
    gateway->Show({}, "");
    // Built once and handed over by address, so it has to outlive the loop.
    const online::LoginLegalDocumentData document = LongDocument(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        gateway->OpenLegalDocument(&document);
        world.step(1.0 / 60.0);  // releases the elements of the previous opening
    }
    // Items are sections: 50 iterations at 100 sections count as 5000, which makes the rates of
    // the two sizes comparable.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
    // Closed while the world still exists, as the world is destroyed when this function returns.
    online::OnlineViewLayer::CloseView(online::LoginGateway::viewObject());
}
BENCHMARK(BM_OpenLegalDocument)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
