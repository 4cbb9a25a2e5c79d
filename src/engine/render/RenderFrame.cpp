/*
 * Answers questions about a finished frame by walking its batch lists: its draw calls, its mesh
 * instances and where an object was drawn.
 */
#include "engine/render/RenderFrame.h"

namespace engine {

int RenderFrame::drawCalls() const {
    int calls = hasGradient ? 1 : 0;
    calls += static_cast<int>(opaque.size() + transparent.size() + quads.size());
    // Layers without quads are skipped: layers of 3, 0 and 5 quads add 2.
    for (const OverlayLayer& layer : overlay)
        if (!layer.quads.empty())
            ++calls;
    return calls;
}

std::size_t RenderFrame::meshInstanceCount() const {
    std::size_t n = 0;
    for (const MeshBatch& b : opaque)
        n += b.instances.size();
    for (const MeshBatch& b : transparent)
        n += b.instances.size();
    return n;
}

// Opaque batches are searched first; the pointer holds only while the frame's lists stay
// unchanged.
const MeshBatch* RenderFrame::batchOf(const Object* object) const {
    for (const auto* list : {&opaque, &transparent})
        for (const MeshBatch& b : *list)
            for (const DrawInstance& i : b.instances)
                if (i.object == object)
                    return &b;
    return nullptr;
}

const DrawInstance* RenderFrame::instanceOf(const Object* object) const {
    if (const MeshBatch* b = batchOf(object))
        for (const DrawInstance& i : b->instances)
            if (i.object == object)
                return &i;
    return nullptr;
}

}  // namespace engine
