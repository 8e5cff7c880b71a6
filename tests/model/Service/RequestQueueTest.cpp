// Request queues: sequences of pushes and pops with their results and the
// order left behind, for the download queues' records.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "model/Service/DownloadRequests.h"
#include "model/Service/RequestQueue.h"

namespace {

using namespace Corvane::Model::Service;

enum class Op { Push, PushToFront, PushOrMoveToBack, Pop, Search };

// One operation on a queue of shot requests: the request, and what the
// operation answers (the popped key, or -1 for nothing; 1/0 for true/false).
struct ShotOp {
    // The request is read differently by operation: pushes use all of it, Search uses only its
    // shotKey, and Pop ignores it, which is why the table gives {} there.
    Op op;
    ShotDownloadRequest request;
    int64_t answer;
};

// A sequence starts on an empty queue, and what its operations leave behind must match in order
// and in each field.
struct ShotSequence {
    const char* name;
    std::vector<ShotOp> ops;
    std::vector<ShotDownloadRequest> left;  // front first
};

// GoogleTest finds this overload through the argument's type and prints the case's name instead of
// the raw bytes of the structure.
void PrintTo(const ShotSequence& c, std::ostream* out) { *out << c.name; }

// Builds a request from its key, with the other fields at defaults, so that a row of the table
// spells out only what matters to it.
ShotDownloadRequest Shot(int64_t key, bool resume = false, bool priority = false, int32_t clips = 0) {
    return {key, resume, priority, clips};
}

// Requests count as the same shot by key alone: a second push of 10 with other flags is refused. A
// search turns the queue round up to its match: 1 2 3 4 5 searched for 3 becomes 4 5 1 2 3. Moving
// to the back keeps the fields already waiting: 1 with resume, pushed again with priority, goes
// behind 2 still with resume and without priority.
const ShotSequence ShotSequences[] = {
    {"ASecondPushOfAShotIsRefusedAndTheFirstFlagsStay",
     {{Op::Push, Shot(10, false, false), 1}, {Op::Push, Shot(20), 1}, {Op::Push, Shot(10, true, true, 4), 0}},
     {Shot(10, false, false), Shot(20)}},
    {"PopTakesTheOldestAndAnEmptyQueueGivesNothing",
     {{Op::Push, Shot(1), 1}, {Op::Push, Shot(2), 1}, {Op::Pop, {}, 1}, {Op::Push, Shot(1), 1},
      {Op::Pop, {}, 2}, {Op::Pop, {}, 1}, {Op::Pop, {}, -1}},
     {}},
    {"SearchAndRestoreMovesTheMatchAndThoseBeforeItToTheBack",
     {{Op::Push, Shot(1), 1}, {Op::Push, Shot(2), 1}, {Op::Push, Shot(3, true), 1}, {Op::Push, Shot(4), 1},
      {Op::Push, Shot(5), 1}, {Op::Search, Shot(3), 1}},
     {Shot(4), Shot(5), Shot(1), Shot(2), Shot(3, true)}},
    {"ASearchThatFindsNothingKeepsTheOrder",
     {{Op::Push, Shot(1), 1}, {Op::Push, Shot(2), 1}, {Op::Search, Shot(9), 0}},
     {Shot(1), Shot(2)}},
    {"MoveToBackKeepsTheWaitingRequestsFields",
     {{Op::Push, Shot(1, true), 1}, {Op::Push, Shot(2), 1}, {Op::PushOrMoveToBack, Shot(1, false, true), 1},
      {Op::PushOrMoveToBack, Shot(3), 1}},
     {Shot(2), Shot(1, true), Shot(3)}},
};

// Writes the fields as text so that a failed comparison shows both orders at a glance. Shot(10,
// true, true, 4) becomes "10rp/4 ", with a space after each request, the last included.
std::string Describe(const std::vector<ShotDownloadRequest>& requests) {
    std::string text;
    for (const ShotDownloadRequest& r : requests) {
        text += std::to_string(r.shotKey) + (r.resume ? "r" : "") + (r.priority ? "p" : "") + "/" +
                std::to_string(r.clipCount) + " ";
    }
    return text;
}

// Reads the order by popping until the queue answers with no value, so the queue is empty
// afterwards and anything else about it has to be checked before.
template <class T>
std::vector<T> Drain(RequestQueue<T>& queue) {
    std::vector<T> left;
    while (std::optional<T> request = queue.PopFront()) left.push_back(*request);
    return left;
}

class ShotQueue : public ::testing::TestWithParam<ShotSequence> {};

TEST_P(ShotQueue, AnswersEachOperationAndLeavesItsOrder) {
    RequestQueue<ShotDownloadRequest> queue;
    int step = 0;
    for (const ShotOp& o : GetParam().ops) {
        // Adds the operation's number, counted from 1, to each failure in this round of the loop,
        // since all sequences share the same lines of code.
        SCOPED_TRACE("operation " + std::to_string(++step));
        switch (o.op) {
            case Op::Push: EXPECT_EQ(o.answer == 1, queue.Push(o.request)); break;
            case Op::PushToFront: EXPECT_EQ(o.answer == 1, queue.PushToFront(o.request)); break;
            case Op::PushOrMoveToBack: EXPECT_EQ(o.answer == 1, queue.PushOrMoveToBack(o.request)); break;
            case Op::Search: {
                const int64_t key = o.request.shotKey;
                EXPECT_EQ(o.answer == 1, queue.SearchAndRestore([key](const ShotDownloadRequest& waiting) {
                    return waiting.shotKey == key;
                }));
                break;
            }
            case Op::Pop: {
                const std::optional<ShotDownloadRequest> popped = queue.PopFront();
                // An empty queue is turned into -1, so no sequence may use -1 as a real shot key.
                EXPECT_EQ(o.answer, popped ? popped->shotKey : -1);
                break;
            }
        }
    }
    // The count has to be read before Drain empties the queue.
    EXPECT_EQ(GetParam().left.size(), queue.Count());
    EXPECT_EQ(Describe(GetParam().left), Describe(Drain(queue)));
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Sequences, ShotQueue, ::testing::ValuesIn(ShotSequences),
                         [](const auto& info) { return std::string(info.param.name); });

// The form for clips is shot, dot, clip and an r for resume: {1, 11, true} becomes "1.11r ".
std::string Describe(const std::vector<ClipDownloadRequest>& requests) {
    std::string text;
    for (const ClipDownloadRequest& r : requests) {
        text += std::to_string(r.shotId) + "." + std::to_string(r.clipId) + (r.resume ? "r" : "") + " ";
    }
    return text;
}

// The four accepted pushes leave 1.10 1.11 1.11r 2.10, and the repeated 1.10 is refused. Pushing
// 1.11 to the front lifts it out of second place, and 3.30 then goes before it.
TEST(ClipQueue, ClipsDifferingInAnyFieldAreDifferentRequestsAndPriorityGoesToTheFront) {
    RequestQueue<ClipDownloadRequest> queue;
    EXPECT_TRUE(queue.Push({1, 10, false}));
    EXPECT_TRUE(queue.Push({1, 11, false}));
    EXPECT_TRUE(queue.Push({1, 11, true}));  // differs only in resume
    EXPECT_TRUE(queue.Push({2, 10, false}));  // another shot
    EXPECT_FALSE(queue.Push({1, 10, false}));
    // A priority push of a waiting clip moves it to the front without a copy;
    // of several priority pushes the last is taken first.
    EXPECT_TRUE(queue.PushToFront({1, 11, false}));
    EXPECT_TRUE(queue.PushToFront({3, 30, false}));
    EXPECT_EQ("3.30 1.11 1.10 1.11r 2.10 ", Describe(Drain(queue)));
}

TEST(ClipQueue, APriorityShotPutsItsClipsInFrontInReverseOrder) {
    RequestQueue<ClipDownloadRequest> queue;
    queue.Push({1, 10, false});
    // Each push goes before the one made just earlier, so 20, 21, 22 come out as 22, 21, 20, all
    // ahead of the clip that was already waiting.
    for (int64_t clip : {20, 21, 22}) queue.PushToFront({2, clip, false});
    EXPECT_EQ("2.22 2.21 2.20 1.10 ", Describe(Drain(queue)));
}

// Four threads push the same 200 keys, 800 pushes in all. If the check for a waiting key and the
// insertion were not one step, two threads could both add a key and the count would pass 200.
TEST(RequestQueue, PushesFromSeveralThreadsKeepOneRequestPerShot) {
    RequestQueue<ShotDownloadRequest> queue;
    std::vector<std::thread> pushers;
    for (int t = 0; t < 4; ++t) {
        pushers.emplace_back([&queue] {
            for (int64_t key = 0; key < 200; ++key) queue.Push(Shot(key));
        });
    }
    // The count is settled only once all the threads have ended, and a std::thread destroyed
    // without a join would end the program.
    for (std::thread& pusher : pushers) pusher.join();
    EXPECT_EQ(200u, queue.Count());
    queue.Clear();
    EXPECT_EQ(0u, queue.Count());
    EXPECT_FALSE(queue.PopFront());
}

}  // namespace
