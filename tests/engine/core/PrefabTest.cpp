/*
 * Checks how prefab descriptions in JSON become objects with components, and how faulty ones are
 * turned away. Assets are supplied as overrides in a world's resources, loaded by path, and then
 * looked at through the resulting tree or the captured log. A load that fails must return null,
 * name the place of the fault and leave no objects behind. The Label component stands for a type
 * with properties of its own; it has to be registered under its name before a prefab can mention
 * it.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Prefab.h"
#include "support/SteppedWorld.h"

using namespace engine;
using engine::testing::SteppedWorld;

namespace {
struct Label : Component {
    std::string text;
    int awakeCount = 0;
    bool parentExistedAtAwake = false;
    void awake() override {
        ++awakeCount;
        // In the test prefab "Sibling" comes after the object holding this label, so finding it
        // here shows that the whole tree was built before anything woke.
        parentExistedAtAwake = object().parent() && object().parent()->find("Sibling");
    }
    // Returning false with a message makes the whole prefab fail, and the loader puts the path to
    // the element in front of it. A missing "text" is no fault and gives an empty string.
    bool loadProperties(const Json& p, std::string& error) override {
        if (p.contains("text") && !p["text"].is_string()) {
            error = "\"text\" must be a string";
            return false;
        }
        text = p.value("text", "");
        return true;
    }
};

// The variable exists for its initialiser, which registers the type during static initialisation,
// before the tests run.
const bool registered = [] {
    ComponentRegistry::add<Label>("Label");
    return true;
}();
}  // namespace

TEST(PrefabTest, InstantiatesAWholeTreeBeforeAnythingWakes) {
    SteppedWorld sw;
    sw->resources().addOverride("UI/Card", R"({"name": "Card", "children": [
        {"name": "Title", "components": [{"type": "Label", "text": "Hello"}]},
        {"name": "Sibling"}]})");
    Object* card = prefab::load(sw.world(), "UI/Card");
    ASSERT_NE(card, nullptr);
    auto* label = card->find("Title")->getComponent<Label>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text, "Hello");
    EXPECT_EQ(label->awakeCount, 1);
    EXPECT_TRUE(label->parentExistedAtAwake);
    // The children hang below Card and must not be counted as roots, even though they were created
    // along with it.
    EXPECT_EQ(sw->roots().size(), 1u);
}

TEST(PrefabTest, AFaultyPrefabNamesFileAndElementAndLeavesNothing) {
    struct Case {
        const char* json;
        const char* expected;
    };
    const Case cases[] = {
        {R"({"name": "Card", "children": [{"name": "Title", "components": [{"type": "Label", "text": 5}]}]})",
         "UI/Bad: Card/Title: Label: \"text\" must be a string"},
        {R"({"name": "Card", "children": [{"name": "Icon", "components": [{"type": "Nope"}]}]})",
         "UI/Bad: Card/Icon: unknown component type \"Nope\""},
        {R"({"name": "Card", "position": [1, 2]})",
         "UI/Bad: Card: \"position\" must be an array of three numbers"},
        {R"({"name": "Card", "children": {}})", "UI/Bad: Card: \"children\" must be an array"},
        {R"({"name": "Card", )", "malformed JSON in UI/Bad"},
    };
    // A fresh world for each row means that the object count at the end speaks for that row alone.
    for (const Case& c : cases) {
        SteppedWorld sw;
        log::LogCapture logs;
        sw->resources().addOverride("UI/Bad", c.json);
        EXPECT_EQ(prefab::load(sw.world(), "UI/Bad"), nullptr) << c.json;
        EXPECT_TRUE(logs.contains(log::Level::Error, c.expected)) << c.expected;
        // Destroyed objects are released at the end of a frame, so the count is read after one.
        sw.frame();
        EXPECT_EQ(sw->objectCount(), 0u) << c.json;
    }
}

TEST(PrefabTest, AMissingPrefabIsAbsent) {
    SteppedWorld sw;
    log::LogCapture logs;
    EXPECT_EQ(prefab::load(sw.world(), "UI/DoesNotExist"), nullptr);
    EXPECT_TRUE(logs.contains(log::Level::Error, "UI/DoesNotExist"));
}

TEST(PrefabTest, TreesNestedTooDeeplyAreRefusedWhetherReadOrBuiltInCode) {
    SteppedWorld sw;
    // In code: a chain of children deeper than any asset needs.
    Json root = {{"name", "N"}};
    // Each pass wraps the tree in one more parent, giving a line of 41 objects. No text is parsed
    // on this route, so the limit on JSON text cannot help and the builder has to stop by itself.
    for (int i = 0; i < 40; ++i)
        root = Json{{"name", "N"}, {"children", Json::array({std::move(root)})}};
    std::string error;
    // instantiate reports through the error string, whereas load writes to the log. Even the upper
    // levels of the refused tree must be gone, as the search for "N" shows.
    EXPECT_EQ(prefab::instantiate(sw.world(), root, nullptr, "Code", error), nullptr);
    EXPECT_NE(error.find("nested deeper than"), std::string::npos) << error;
    EXPECT_EQ(sw->find("N"), nullptr);

    // From text: 20,000 nested children never reach the builder.
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += R"({"name": "N", "children": [)";
    for (int i = 0; i < 20000; ++i)
        text += "]}";
    sw->resources().addOverride("UI/Deep", text);
    log::LogCapture log;
    EXPECT_EQ(prefab::load(sw.world(), "UI/Deep", nullptr), nullptr);
    EXPECT_TRUE(log.contains(log::Level::Error, "nested deeper"));
}
