/*
 * Counts live objects in one atomic; the release decrement pairs with the acquire load, so a
 * reader seeing the drop also sees the destruction before it.
 */
#include "framework/object/BaseObject.h"

#include <atomic>

namespace quenna {
namespace {
std::atomic<int32_t> liveObjects{0};
}

int32_t LiveObjectCount() { return liveObjects.load(std::memory_order_acquire); }

BaseObject::BaseObject() noexcept { liveObjects.fetch_add(1, std::memory_order_relaxed); }

BaseObject::~BaseObject() { liveObjects.fetch_sub(1, std::memory_order_release); }

}  // namespace quenna
