// The desktop stand-ins' sheets drawn for real in the game window: the development store's
// purchase sheet and the development identity provider's account chooser, as Java asks for them.
#include <gtest/gtest.h>

#include "desktop/DesktopFixture.h"
#include "desktop/ScreenFacts.h"
#include "engine/core/Object.h"
#include "engine/java/DesktopSheets.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiRect.h"

namespace engine::testing {
namespace {

class StandInSheetsScreenshotTest : public DesktopFixture {
  protected:
    // Shows the sheet that Java's message describes and keeps a screenshot of it.
    Image showAndShoot(const char* method, const std::string& json, const std::string& name) {
        java::JavaMessagePump::install(world);
        java::DesktopSheetHost::ensure(world);
        java::messages::post({java::DesktopSheetHost::ObjectName, method, json});
        frames(3);
        return shoot(name);
    }
    // The pixel at the centre of an element of the sheet.
    // The sheet's card lies on the screen with each of its buttons inside it, none over another,
    // and every text of the card shown and fitting its box; returns the card.
    const Object* expectCardLaidOut(const Image& img) {
        const Object* card = world.find("DesktopStandInSheet/Card");
        EXPECT_NE(card, nullptr);
        if (!card)
            return nullptr;
        EXPECT_TRUE(OnScreen(*card, img));
        for (const ui::Button* button : card->getComponentsInChildren<ui::Button>())
            EXPECT_TRUE(Inside(button->object(), *card));
        EXPECT_TRUE(ControlsOnScreenApart(*card, img));
        for (const ui::Label* text : card->getComponentsInChildren<ui::Label>())
            EXPECT_TRUE(TextFits(*text));
        return card;
    }
    glm::ivec3 centreOf(const Image& img, const std::string& path) {
        Object* o = world.find("DesktopStandInSheet/" + path);
        EXPECT_NE(o, nullptr) << path;
        if (!o)
            return glm::ivec3(-1);
        const auto c = ui::UiRect::frameOf(*o).screenCorners();
        const glm::vec2 p = (c[0] + c[2]) * 0.5f;
        return pixel(img, p.x / static_cast<float>(img.width - 1),
                     1.0f - p.y / static_cast<float>(img.height - 1));
    }
};

TEST_F(StandInSheetsScreenshotTest, ThePurchaseSheet) {
    const Image img =
        showAndShoot("ShowPurchaseSheet",
                     R"({"request":"1","productId":"com.tessivane.gp499","title":"Bag of coins",)"
                     R"("description":"500 coins for the board","price":"$4.99"})",
                     "quillory-purchase-sheet");
    ASSERT_GT(img.width, 0);
    const glm::ivec3 buy = centreOf(img, "Card/BuyButton");
    EXPECT_GT(buy.z, 180) << "the Buy button is blue";
    EXPECT_LT(buy.x, 80);
    const glm::ivec3 card = centreOf(img, "Card/Grip");
    EXPECT_GT(card.x, 200) << "the card is light";
    const glm::ivec3 backdrop = pixel(img, 0.5f, 0.1f);
    EXPECT_LT(backdrop.x + backdrop.y + backdrop.z, 150) << "the game is dimmed behind the sheet";
    expectCardLaidOut(img);
}

TEST_F(StandInSheetsScreenshotTest, TheAccountChooser) {
    const Image img = showAndShoot("ShowAccountChooser",
                                   R"({"request":"2","accounts":[)"
                                   R"({"id":"dev-alice","email":"alice@dev.test","name":"Alice Dev"},)"
                                   R"({"id":"dev-bob","email":"bob@dev.test","name":"Bob Dev"},)"
                                   R"({"id":"dev-carol","email":"carol@dev.test","name":"Carol Dev"}]})",
                                   "quillory-account-chooser");
    ASSERT_GT(img.width, 0);
    EXPECT_NE(world.find("DesktopStandInSheet/Card/Alice DevButton"), nullptr);
    EXPECT_NE(world.find("DesktopStandInSheet/Card/Carol DevButton"), nullptr);
    const glm::ivec3 cancel = centreOf(img, "Card/CancelButton");
    EXPECT_GT(cancel.z, 180) << "Cancel is the one blue button";
    expectCardLaidOut(img);
}

}  // namespace
}  // namespace engine::testing
