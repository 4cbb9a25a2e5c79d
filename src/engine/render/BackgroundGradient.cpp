/*
 * Creates the gradient's unlit material with a light blue top and a pale lilac bottom.
 */
#include "engine/render/BackgroundGradient.h"

namespace engine {

BackgroundGradient::BackgroundGradient() : material(Material::create("BackgroundGradient", Shading::Unlit)) {
    material->setColor("_TopColor", {0.56f, 0.78f, 0.96f, 1.0f});
    material->setColor("_BottomColor", {0.93f, 0.86f, 0.98f, 1.0f});
}

}  // namespace engine
