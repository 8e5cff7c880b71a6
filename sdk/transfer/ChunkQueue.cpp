#include "sdk/transfer/ChunkQueue.h"

#include <algorithm>
#include <utility>

namespace Corvane::SDK {

void ChunkQueue::Reset() {
    std::deque<Item> dropped;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        dropped.swap(items_);
        bytes_ = 0;
        peakBytes_ = 0;
        end_ = End::Open;
    }
}

int64_t ChunkQueue::Push(Item item) {
    int64_t bytes = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (end_ != End::Open) return bytes_;
        bytes_ += static_cast<int64_t>(item.bytes.size());
        peakBytes_ = std::max(peakBytes_, bytes_);
        items_.push_back(std::move(item));
        bytes = bytes_;
    }
    changed_.notify_one();
    return bytes;
}

ChunkQueue::Next ChunkQueue::Pop(Item& item) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !items_.empty() || end_ != End::Open; });
    if (end_ == End::Abandoned) return Next::Abandoned;
    if (items_.empty()) return Next::Finished;
    item = std::move(items_.front());
    items_.pop_front();
    bytes_ -= static_cast<int64_t>(item.bytes.size());
    return Next::Item;
}

void ChunkQueue::Finish() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (end_ == End::Open) end_ = End::Finished;
    }
    changed_.notify_all();
}

void ChunkQueue::Abandon() {
    std::deque<Item> dropped;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        end_ = End::Abandoned;
        dropped.swap(items_);
        bytes_ = 0;
    }
    changed_.notify_all();
}

int64_t ChunkQueue::Bytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return bytes_;
}

int64_t ChunkQueue::PeakBytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return peakBytes_;
}

}  // namespace Corvane::SDK
