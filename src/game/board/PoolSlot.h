#pragma once
// Marks one object of an ObjectPool. While it is live (its object active in the hierarchy) the
// object is certainly in use; when it stops being live it tells the pool, which then scans from
// that slot again. This keeps a request from rescanning the pool's busy prefix every time without
// changing which object a request returns.
#include <algorithm>
#include <cstddef>
#include <memory>

#include "engine/core/Component.h"

namespace Quillory {

// The pool's scan start: every slot below it was live when last looked at and has not stopped
// being live since.
struct PoolCursor {
    std::size_t firstCandidate = 0;
};

class PoolSlot : public engine::Component {
  public:
    PoolSlot(std::weak_ptr<PoolCursor> cursor, std::size_t index)
        : cursor_(std::move(cursor)), index_(index) {}

  protected:
    void onDisable() override {
        if (auto c = cursor_.lock())
            c->firstCandidate = std::min(c->firstCandidate, index_);
    }

  private:
    std::weak_ptr<PoolCursor> cursor_;
    std::size_t index_;
};

}  // namespace Quillory
