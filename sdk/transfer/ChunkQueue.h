#pragma once

// What a resumable download has received and its write-file thread has not
// written yet. The HTTP client's network thread pushes the received bytes,
// the download thread pushes a restart mark and ends the queue, and the
// write-file thread takes the items in order. Any thread; no operation
// calls out while it holds the queue's lock.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace Corvane::SDK {

class ChunkQueue {
public:
    struct Item {
        std::vector<uint8_t> bytes;
        // The file starts again from byte 0 here (bytes is empty).
        bool restart = false;
    };

    enum class Next {
        Item,       // an item was taken
        Finished,   // everything was taken and nothing more comes
        Abandoned,  // what is left is dropped
    };

    // Empties the queue and opens it again, for a new download.
    void Reset();
    // The bytes queued afterwards; an item pushed after the queue was ended
    // is dropped.
    int64_t Push(Item item);
    // Waits for the next item or the end.
    Next Pop(Item& item);
    // Nothing more comes; the items queued are still taken.
    void Finish();
    // Nothing more comes, and the items queued are dropped.
    void Abandon();

    int64_t Bytes() const;
    // The most bytes queued at once since the last Reset.
    int64_t PeakBytes() const;

private:
    enum class End { Open, Finished, Abandoned };

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Item> items_;
    int64_t bytes_ = 0;
    int64_t peakBytes_ = 0;
    End end_ = End::Open;
};

}  // namespace Corvane::SDK
