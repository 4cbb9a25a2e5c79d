/*
 * Draws a modal sheet over the game for a request from Java and sends the player's choice back. A
 * message enters at onJavaMessage, which parses the JSON and lets one of two builders fill a card
 * with labels and buttons. A press ends in choose, which closes the sheet and then calls Java with
 * the request's id and the choice. That id, kept in between, marks a sheet that is still owed an
 * answer.
 */
#include "engine/java/DesktopSheets.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/java/JavaObject.h"
#include "engine/java/Jvm.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Label.h"
#include "engine/ui/Picture.h"
#include "engine/ui/UiRect.h"

namespace engine::java {

namespace {

constexpr glm::vec4 Backdrop{0.0f, 0.0f, 0.0f, 0.55f};
constexpr glm::vec4 CardColour{0.98f, 0.98f, 0.99f, 1.0f};
constexpr glm::vec4 Ink{0.13f, 0.14f, 0.16f, 1.0f};
constexpr glm::vec4 Muted{0.38f, 0.40f, 0.44f, 1.0f};
constexpr glm::vec4 Primary{0.10f, 0.45f, 0.91f, 1.0f};
constexpr glm::vec4 Secondary{0.89f, 0.90f, 0.92f, 1.0f};
constexpr float Width = 540.0f;

ui::UiRect* place(Object* o, glm::vec2 anchor, glm::vec2 pivot, glm::vec2 position, glm::vec2 size) {
    auto* r = o->addComponent<ui::UiRect>();
    r->anchorMin = r->anchorMax = anchor;
    r->pivot = pivot;
    r->anchoredPosition = position;
    r->sizeDelta = size;
    return r;
}

// Here y is the distance down from the parent's top edge, hence the minus sign: y = 70 gives a
// position of -70. Rich text is off so that markup in the JSON's texts shows as plain characters.
// The label takes no raycasts, because it can lie on a button whose press it would catch.
ui::Label* text(World& world, Object* parent, const std::string& name, const std::string& value, float y,
                float height, float size, glm::vec4 colour, bool bold,
                ui::TextAlignment align = ui::TextAlignment::MiddleLeft) {
    Object* o = world.createObject(name, parent);
    place(o, {0.5f, 1.0f}, {0.5f, 1.0f}, {0.0f, -y}, {Width - 64.0f, height});
    auto* l = o->addComponent<ui::Label>();
    l->text = value;
    l->fontSize = size;
    l->bold = bold;
    l->color = colour;
    l->alignment = align;
    l->richText = false;
    l->raycastTarget = false;
    return l;
}

// A missing key and a value that is not a string both give an empty string, so a numeric id counts
// as absent and get does not throw on a wrong type.
std::string field(const nlohmann::json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

DesktopSheetHost& DesktopSheetHost::ensure(World& world) {
    if (Object* o = world.find(ObjectName))
        if (auto* host = o->getComponent<DesktopSheetHost>())
            return *host;
    Object* o = world.createObject(ObjectName);
    o->setPersistent(true);
    return *o->addComponent<DesktopSheetHost>();
}

// True means the method name belongs to this host, even when the sheet itself is refused; false
// leaves the name to other receivers.
bool DesktopSheetHost::onJavaMessage(const std::string& method, const std::string& text) {
    if (method != "ShowPurchaseSheet" && method != "ShowAccountChooser")
        return false;
    // With exceptions off, broken JSON gives a discarded value, which fails the is_object test
    // below.
    const nlohmann::json sheet = nlohmann::json::parse(text, nullptr, false);
    if (!sheet.is_object() || field(sheet, "request").empty()) {
        log::warning("DesktopSheetHost: a sheet request that is not a sheet was ignored. method={}", method);
        return true;
    }
    // The old request must be answered before request_ is overwritten: choose reads it and close
    // clears it.
    if (showing())
        choose("cancel");
    request_ = field(sheet, "request");
    kind_ = method;
    if (method == "ShowPurchaseSheet")
        showPurchase(sheet);
    else
        showAccounts(sheet);
    return true;
}

Object* DesktopSheetHost::openCard(float height) {
    World& w = world();
    ui::Canvas* canvas =
        ui::Canvas::createOverlay(w, "DesktopStandInSheet", SortingOrder, {Width, 960.0f}, 0.5f, true);
    // Everything is parented below the canvas object, so destroying this one object in close takes
    // the sheet down.
    sheet_ = &canvas->object();
    Object* backdrop = w.createObject("Backdrop", &canvas->object());
    ui::rectOf(*backdrop).stretchToParent();
    backdrop->addComponent<ui::Picture>()->color = Backdrop;  // catches every press outside the card
    Object* card = w.createObject("Card", &canvas->object());
    auto* r = card->addComponent<ui::UiRect>();
    r->anchorMin = {0.0f, 0.0f};
    r->anchorMax = {1.0f, 0.0f};
    r->pivot = {0.5f, 0.0f};
    r->sizeDelta = {0.0f, height};
    card->addComponent<ui::Picture>()->color = CardColour;
    Object* grip = w.createObject("Grip", card);
    place(grip, {0.5f, 1.0f}, {0.5f, 1.0f}, {0.0f, -12.0f}, {64.0f, 6.0f});
    grip->addComponent<ui::Picture>()->color = Secondary;
    return card;
}

// label is both the text shown and the key that button() looks up; choice is the word Java gets. x
// is measured from the middle of the parent.
void DesktopSheetHost::addButton(Object* parent, const std::string& label, const std::string& choice, float y,
                                 float x, float width, bool primary) {
    World& w = world();
    Object* o = w.createObject(label + "Button", parent);
    place(o, {0.5f, 1.0f}, {0.5f, 1.0f}, {x, -y}, {width, 64.0f});
    o->addComponent<ui::Picture>()->color = primary ? Primary : Secondary;
    auto* b = o->addComponent<ui::Button>();
    Object* t = w.createObject("Text", o);
    ui::rectOf(*t).stretchToParent();
    auto* l = t->addComponent<ui::Label>();
    l->text = label;
    l->fontSize = 24.0f;
    l->bold = true;
    l->richText = false;
    l->alignment = ui::TextAlignment::MiddleCenter;
    l->color = primary ? glm::vec4(1.0f) : Ink;
    l->raycastTarget = false;
    // choice is captured by value because the parameter is a reference that may not outlive this
    // call.
    b->onClick.add([this, choice] { choose(choice); });
    buttons_.emplace_back(label, b);
}

void DesktopSheetHost::showPurchase(const nlohmann::json& sheet) {
    World& w = world();
    Object* card = openCard(430.0f);
    text(w, card, "Store", "Development store", 36.0f, 28.0f, 18.0f, Muted, false);
    text(w, card, "Title", field(sheet, "title").empty() ? field(sheet, "productId") : field(sheet, "title"),
         70.0f, 44.0f, 30.0f, Ink, true);
    text(w, card, "Description", field(sheet, "description"), 118.0f, 56.0f, 20.0f, Muted, false);
    text(w, card, "Price", field(sheet, "price"), 70.0f, 44.0f, 30.0f, Ink, true,
         ui::TextAlignment::MiddleRight);
    text(w, card, "ProductId", field(sheet, "productId"), 176.0f, 24.0f, 16.0f, Muted, false);
    addButton(card, "Buy", "approve", 220.0f, 0.0f, Width - 64.0f, true);
    // Three buttons with two gaps of 16: (540 - 64 - 32) / 3 = 148. The outer centres sit 164 to
    // either side, so their edges reach 238, half of the 476 wide Buy button.
    const float third = (Width - 64.0f - 32.0f) / 3.0f;
    addButton(card, "Cancel", "cancel", 304.0f, -(third + 16.0f), third, false);
    addButton(card, "Pending", "pending", 304.0f, 0.0f, third, false);
    addButton(card, "Error", "error", 304.0f, third + 16.0f, third, false);
}

void DesktopSheetHost::showAccounts(const nlohmann::json& sheet) {
    World& w = world();
    std::vector<nlohmann::json> accounts;
    if (auto it = sheet.find("accounts"); it != sheet.end() && it->is_array())
        for (const auto& a : *it)
            if (a.is_object() && !field(a, "id").empty())
                accounts.push_back(a);
    const float rows = static_cast<float>(accounts.size());
    // Two accounts give 224 + 168 = 392. Cancel then starts at 124 + 168 = 292 and ends at 356,
    // which leaves 36 below it, whatever the number of rows.
    Object* card = openCard(224.0f + rows * 84.0f);
    text(w, card, "Heading", "Choose an account", 36.0f, 40.0f, 28.0f, Ink, true);
    text(w, card, "Subheading", "to continue to Quillory (development sign-in)", 78.0f, 28.0f, 18.0f, Muted,
         false);
    float y = 124.0f;
    for (const auto& a : accounts) {
        const std::string name = field(a, "name").empty() ? field(a, "id") : field(a, "name");
        addButton(card, name, field(a, "id"), y, 0.0f, Width - 64.0f, false);
        // Relies on addButton having just appended this account's button, so back() must be read
        // before another is added. The email covers 34 to 58 of the 64 high button, and the name
        // moves to the top to make room.
        text(w, buttons_.back().second->object().find("Text"), "Email", field(a, "email"), 34.0f, 24.0f,
             16.0f, Muted, false, ui::TextAlignment::MiddleCenter);
        auto* label = buttons_.back().second->object().find("Text")->getComponent<ui::Label>();
        label->alignment = ui::TextAlignment::UpperCenter;
        y += 84.0f;
    }
    addButton(card, "Cancel", "cancel", y, 0.0f, Width - 64.0f, true);
}

ui::Button* DesktopSheetHost::button(const std::string& label) const {
    for (const auto& [l, b] : buttons_)
        if (l == label)
            return b.get();
    return nullptr;
}

std::vector<std::string> DesktopSheetHost::buttonLabels() const {
    std::vector<std::string> out;
    for (const auto& b : buttons_)
        out.push_back(b.first);
    return out;
}

void DesktopSheetHost::choose(const std::string& choice) {
    // A copy, because close clears request_. An empty id means no sheet is waiting, so a repeated
    // call ends without a message to Java.
    const std::string request = request_;
    close();
    if (request.empty() || !Jvm::running())
        return;  // without a VM the sheet was not asked for by Java
    // The bool from Java is not used; what counts is whether the call went through. The sheet is
    // already closed, so a failure is logged and not retried.
    auto answered = callStatic<bool>("com.quillory.desktop.DesktopSheets", "answer", request, choice);
    if (!answered)
        log::warning("DesktopSheetHost: the choice could not be handed to Java. error={}", answered.error());
}

void DesktopSheetHost::close() {
    if (Object* o = sheet_.get())
        o->destroy();
    sheet_ = nullptr;
    buttons_.clear();
    request_.clear();
    kind_.clear();
}

void DesktopSheetHost::onDestroy() {
    // A sheet the player never answered must not leave Java waiting.
    if (!request_.empty())
        choose("cancel");
}

void attachWorld(World& world) {
    JavaMessagePump::install(world);
    if (Jvm::desktopEnabled())
        DesktopSheetHost::ensure(world);
}

}  // namespace engine::java
