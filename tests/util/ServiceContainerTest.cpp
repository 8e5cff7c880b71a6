// The dependency-injection container: lifetimes, registration rules, failed
// resolutions and the order in which it lets go of what it holds.

#include "util/ServiceContainer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Notes the order in which instances go.
std::vector<std::string>* goneLog = nullptr;

// The virtual destructor is what lets the container's default deleter destroy a Clock through an
// IClock pointer.
struct IClock {
    virtual ~IClock() = default;
    virtual int Now() = 0;
};

struct Clock final : IClock {
    explicit Clock(int start = 0) : start(start) {}
    // Clocks are destroyed in nearly every test here, but the log is set only in the one on
    // release order, hence the null check.
    ~Clock() override {
        if (goneLog != nullptr) goneLog->push_back("clock");
    }
    int Now() override { return start; }
    int start;
};

// Shares ownership of its clock, so a clock passed in lives at least as long as the scheduler.
struct Scheduler {
    explicit Scheduler(std::shared_ptr<IClock> clock) : clock(std::move(clock)) {}
    ~Scheduler() {
        if (goneLog != nullptr) goneLog->push_back("scheduler");
    }
    std::shared_ptr<IClock> clock;
};

// An interface whose objects the container cannot delete by itself.
struct ICounted {
    virtual void Release() = 0;

protected:
    // Protected and not virtual, this makes std::is_destructible_v false for ICounted, which is
    // the condition Register tests when no deleter is given.
    ~ICounted() = default;
};

struct Counted final : ICounted {
    // Objects must come from new, and nothing may touch them after this call.
    void Release() override { delete this; }
};

class Container final : public util::ServiceContainer {};

TEST(ServiceContainer, ASingletonIsMadeOnceAndATransientOnEveryResolve) {
    Container container;
    int clocksMade = 0;
    int transientsDeleted = 0;
    ASSERT_TRUE(container.Register<IClock>(util::ServiceContainer::Singleton, [&](util::ServiceContainer&) {
        ++clocksMade;
        return new Clock(7);
    }));
    // Registrations are keyed by the exact type, so Clock does not collide with the IClock
    // registered above.
    ASSERT_TRUE(container.Register<Clock>(
        util::ServiceContainer::Transient, [](util::ServiceContainer&) { return new Clock(1); },
        [&](Clock* clock) {
            ++transientsDeleted;
            delete clock;
        }));

    const std::shared_ptr<IClock> first = container.Resolve<IClock>();
    const std::shared_ptr<IClock> second = container.Resolve<IClock>();
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(1, clocksMade);

    std::shared_ptr<Clock> one = container.Resolve<Clock>();
    std::shared_ptr<Clock> two = container.Resolve<Clock>();
    // Both instances are still held here, so differing addresses do prove two objects; a freed
    // address could have been reused.
    EXPECT_NE(one.get(), two.get());
    one.reset();
    // The container keeps no reference to a transient, so dropping the last outside pointer runs
    // the registered deleter at once.
    EXPECT_EQ(1, transientsDeleted);
    two.reset();
    EXPECT_EQ(2, transientsDeleted);
}

TEST(ServiceContainer, AFactoryResolvesItsCollaboratorsOnTheSameThread) {
    Container container;
    container.Register<IClock>(util::ServiceContainer::Singleton, [](util::ServiceContainer&) { return new Clock(3); });
    // This factory runs while the outer Resolve holds the container's lock, and its own Resolve
    // takes that lock again on the same thread. It works only because the mutex is recursive.
    container.Register<Scheduler>(util::ServiceContainer::Singleton, [](util::ServiceContainer& owner) {
        return new Scheduler(owner.Resolve<IClock>());
    });
    const std::shared_ptr<Scheduler> scheduler = container.Resolve<Scheduler>();
    EXPECT_EQ(container.Resolve<IClock>().get(), scheduler->clock.get());
}

TEST(ServiceContainer, RegistrationRules) {
    Container container;
    EXPECT_THROW(
        {
            try {
                // 2 is the first value above Singleton. The inner catch checks the message, then
                // rethrows so that EXPECT_THROW still sees the exception type.
                container.Register<IClock>(2, [](util::ServiceContainer&) { return new Clock(); });
            } catch (const std::invalid_argument& error) {
                EXPECT_STREQ("\"lifeTime\" argument is invalid.", error.what());
                throw;
            }
        },
        std::invalid_argument);
    // Register compares the lifetime as unsigned, so -1 becomes 4294967295 and fails the same
    // single check as 2.
    EXPECT_THROW(container.Register<IClock>(-1, [](util::ServiceContainer&) { return new Clock(); }),
                 std::invalid_argument);
    // Nothing was stored by the refused registrations.
    EXPECT_THROW(container.Resolve<IClock>(), std::runtime_error);

    EXPECT_TRUE(container.Register<IClock>(util::ServiceContainer::Transient,
                                           [](util::ServiceContainer&) { return new Clock(1); }));
    // The refused call must change neither factory nor lifetime: below, Now() still gives 1 rather
    // than 2, and two resolves still give different objects.
    EXPECT_FALSE(container.Register<IClock>(util::ServiceContainer::Singleton,
                                            [](util::ServiceContainer&) { return new Clock(2); }));
    EXPECT_EQ(1, container.Resolve<IClock>()->Now());
    EXPECT_NE(container.Resolve<IClock>().get(), container.Resolve<IClock>().get());

    // A type that plain delete cannot dispose of needs its deleter.
    EXPECT_THROW(container.Register<ICounted>(util::ServiceContainer::Transient,
                                              [](util::ServiceContainer&) -> ICounted* { return new Counted(); }),
                 std::invalid_argument);
    EXPECT_TRUE(container.Register<ICounted>(
        util::ServiceContainer::Transient, [](util::ServiceContainer&) -> ICounted* { return new Counted(); },
        [](ICounted* counted) { counted->Release(); }));
    // The temporary pointer ends with this statement, so Release runs here through the registered
    // deleter.
    EXPECT_TRUE(container.Resolve<ICounted>());
}

TEST(ServiceContainer, AFailedResolveCachesNothingAndIsTriedAgain) {
    Container container;
    int calls = 0;
    // Call 1 returns null, call 2 throws and call 3 succeeds, so one registration goes through
    // both kinds of failure before an instance is cached.
    container.Register<IClock>(util::ServiceContainer::Singleton, [&](util::ServiceContainer&) -> IClock* {
        ++calls;
        if (calls == 1) return nullptr;
        if (calls == 2) throw std::logic_error("factory failed");
        return new Clock(5);
    });
    try {
        container.Resolve<IClock>();
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ("The instanse creation function returned null.", error.what());
    }
    EXPECT_THROW(container.Resolve<IClock>(), std::logic_error);
    EXPECT_EQ(5, container.Resolve<IClock>()->Now());
    // Served from the cache, which is why the count below stops at 3 after four resolves.
    EXPECT_EQ(5, container.Resolve<IClock>()->Now());
    EXPECT_EQ(3, calls);

    try {
        container.Resolve<Scheduler>();
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ("Not found type.", error.what());
    }
}

TEST(ServiceContainer, LetsGoOfSingletonsLatestRegistrationFirst) {
    std::vector<std::string> gone;
    goneLog = &gone;
    {
        // The inner block destroys the container while the log is still set and the vector still
        // exists.
        Container container;
        container.Register<IClock>(util::ServiceContainer::Singleton,
                                   [](util::ServiceContainer&) { return new Clock(); });
        // Made from the clock, without holding it.
        container.Register<Scheduler>(util::ServiceContainer::Singleton, [](util::ServiceContainer& owner) {
            // The result can be dropped because the container caches the singleton; the call only
            // makes the scheduler depend on the clock being registered.
            owner.Resolve<IClock>();
            // If the scheduler held the clock, the clock would outlive it whatever order the
            // container used, and the check below would prove nothing. With null, the order comes
            // from the container alone.
            return new Scheduler(nullptr);
        });
        // The returned pointer is not kept, so the container is the only owner and its destruction
        // ends both objects.
        container.Resolve<Scheduler>();
    }
    // Must be reset before the local vector goes, or clocks destroyed in later tests would write
    // through a dangling pointer.
    goneLog = nullptr;
    EXPECT_EQ((std::vector<std::string>{"scheduler", "clock"}), gone);
}

TEST(ServiceContainer, ConcurrentResolvesOfASingletonShareOneInstance) {
    Container container;
    std::atomic<int> made{0};
    container.Register<IClock>(util::ServiceContainer::Singleton, [&](util::ServiceContainer&) {
        ++made;
        return new Clock();
    });
    std::vector<std::thread> threads;
    // Sized before the threads start, so each writes its own element without a lock and the vector
    // never reallocates under them.
    std::vector<IClock*> seen(8);
    for (size_t t = 0; t < seen.size(); ++t) {
        // The index is captured by value because the loop goes on changing it. The raw pointers
        // stay valid after the shared ones go, as the container holds the singleton until the test
        // ends.
        threads.emplace_back([&, t] { seen[t] = container.Resolve<IClock>().get(); });
    }
    // Joining first makes every write to the vector visible to the checks below.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(1, made.load());
    for (IClock* clock : seen) EXPECT_EQ(seen.front(), clock);
}

}  // namespace
