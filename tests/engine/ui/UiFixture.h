#pragma once
// A headless world with a screen, a scripted pointer, headless text input and one UI event
// dispatcher, plus helpers to build elements and read the quads of the last frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/ScriptedPointer.h"
#include "engine/render/Overlay.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventDispatcher.h"
#include "engine/ui/Picture.h"
#include "engine/ui/TextInput.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"
#include "support/SteppedWorld.h"

namespace engine::ui::testing {

class UiFixture : public ::testing::Test {
  protected:
    UiFixture() {
        auto p = std::make_unique<ScriptedPointer>();
        pointer = p.get();
        sw->services().set<PointerDevice>(std::move(p));
        auto t = std::make_unique<HeadlessTextInput>();
        text = t.get();
        sw->services().set<TextInput>(std::move(t));
        setScreen(540, 960);
        dispatcher = EventDispatcher::ensure(world(), false);
    }

    World& world() { return sw.world(); }
    void setScreen(int w, int h) {
        Screen& s = sw->services().get<Screen>();
        s.width = w;
        s.height = h;
    }

    // A canvas of one pixel per unit over the whole 540 x 960 screen.
    Canvas* canvas(int sortingOrder = 0, const std::string& name = "Canvas") {
        Object* o = world().createObject(name);
        rectOf(*o);
        auto* c = o->addComponent<Canvas>();
        c->sortingOrder = sortingOrder;
        return c;
    }
    // An element centred on its anchor point.
    Object* element(const std::string& name, Object* parent, glm::vec2 size, glm::vec2 position = {0, 0},
                    glm::vec2 anchor = {0.5f, 0.5f}) {
        Object* o = world().createObject(name, parent);
        UiRect& r = rectOf(*o);
        r.anchorMin = r.anchorMax = anchor;
        r.sizeDelta = size;
        r.anchoredPosition = position;
        return o;
    }
    Picture* picture(const std::string& name, Object* parent, glm::vec2 size, glm::vec2 position = {0, 0},
                     glm::vec4 color = glm::vec4(1.0f)) {
        auto* p = element(name, parent, size, position)->addComponent<Picture>();
        p->color = color;
        return p;
    }

    // Screen point of the centre of the screen plus an offset (pixels).
    static glm::vec2 centre(glm::vec2 offset = {0, 0}) { return glm::vec2(270.0f, 480.0f) + offset; }

    const std::vector<OverlayLayer>& layers() { return sw->services().get<OverlayQueue>().layers(); }
    std::vector<OverlayQuad> quads() {
        std::vector<OverlayQuad> out;
        for (const OverlayLayer& l : layers())
            out.insert(out.end(), l.quads.begin(), l.quads.end());
        return out;
    }
    std::vector<Object*> hits(glm::vec2 p) { return UiSystem::ensure(world()).raycastAll(p); }

    void press(glm::vec2 at) {
        pointer->press(at);
        sw.frame();
    }
    void moveTo(glm::vec2 to) {
        pointer->moveTo(to);
        sw.frame();
    }
    void release() {
        pointer->release();
        sw.frame();
    }
    void tap(glm::vec2 at) {
        press(at);
        release();
    }

    engine::testing::SteppedWorld sw;
    ScriptedPointer* pointer = nullptr;
    HeadlessTextInput* text = nullptr;
    EventDispatcher* dispatcher = nullptr;
};

}  // namespace engine::ui::testing
