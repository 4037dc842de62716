// Work spread over threads and taken back in order: the order, the bound on what is prepared
// ahead, failures on either side, and threads the system does not give.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "commands/OrderedWork.h"

using namespace sablewren;

TEST(OrderedWork, ResultsAreTakenInOrderWithFewPreparedAhead) {
  for (const unsigned workers : {1u, 3u, 8u}) {
    SCOPED_TRACE(workers);
    std::atomic<int> inFlight{0}, most{0};
    std::vector<std::size_t> taken;
    RunInOrder<std::string>(
        200, workers,
        [&](std::size_t i) {
          const int now = ++inFlight;
          for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {}
          return std::to_string(i * i);
        },
        [&](std::size_t i, std::string& result) {
          EXPECT_EQ(result, std::to_string(i * i));
          taken.push_back(i);
          --inFlight;
        });
    ASSERT_EQ(taken.size(), 200u);
    for (std::size_t i = 0; i < taken.size(); ++i) EXPECT_EQ(taken[i], i);
    // Prepared and not yet taken: never more than twice the workers (one, without threads).
    EXPECT_LE(most.load(), static_cast<int>(workers == 1 ? 1 : 2 * workers + 1));
  }
}

TEST(OrderedWork, AFailureReachesTheCallerAtItsTurnAndStopsTheWork) {
  for (const unsigned workers : {1u, 4u}) {
    SCOPED_TRACE(workers);
    std::vector<std::size_t> taken;
    EXPECT_THROW(RunInOrder<int>(
                     100, workers,
                     [](std::size_t i) {
                       if (i == 40) throw std::runtime_error("bad item");
                       return static_cast<int>(i);
                     },
                     [&](std::size_t i, int&) { taken.push_back(i); }),
                 std::runtime_error);
    EXPECT_EQ(taken.size(), 40u);  // every item before the failing one, none after

    taken.clear();
    EXPECT_THROW((RunInOrder<std::size_t, std::size_t>(
                     100, workers,
                     [](std::size_t i) {
                       if (i == 30) throw std::runtime_error("unreadable item");
                       return i;
                     },
                     [](std::size_t i) { return i; }, [&](std::size_t i, std::size_t&) { taken.push_back(i); })),
                 std::runtime_error);
    EXPECT_EQ(taken.size(), 30u);  // a failure to read comes at its turn too

    std::atomic<int> prepared{0};
    EXPECT_THROW(RunInOrder<int>(
                     1000, workers, [&](std::size_t i) { ++prepared; return static_cast<int>(i); },
                     [](std::size_t i, int&) {
                       if (i == 3) throw std::runtime_error("refused");
                     }),
                 std::runtime_error);
    EXPECT_LT(prepared.load(), 100);  // the workers stopped soon after
  }
}

TEST(OrderedWork, WorkersThatCannotBeStartedLeaveTheWorkToThoseThatCouldBe) {
  const struct {
    unsigned canStart;  // threads the system gives
    bool told;          // whether fewer than wanted is told
  } cases[] = {{0, true}, {1, true}, {3, true}, {8, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.canStart);
    unsigned startedCount = 0;
    std::vector<std::pair<unsigned, unsigned>> told;
    ThreadStart threads;
    threads.start = [&](std::function<void()> work) {
      if (startedCount == c.canStart) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      ++startedCount;
      return std::thread(std::move(work));
    };
    threads.fewer = [&](unsigned started, unsigned wanted) { told.emplace_back(started, wanted); };
    const std::thread::id caller = std::this_thread::get_id();
    std::mutex mutex;
    std::set<std::thread::id> preparedOn;
    std::vector<std::size_t> taken;
    RunInOrder<std::string>(
        100, 8,
        [&](std::size_t i) {
          const std::lock_guard lock(mutex);
          preparedOn.insert(std::this_thread::get_id());
          return std::to_string(i * i);
        },
        [&](std::size_t i, std::string& result) {
          EXPECT_EQ(result, std::to_string(i * i));
          taken.push_back(i);
        },
        threads);
    ASSERT_EQ(taken.size(), 100u);
    for (std::size_t i = 0; i < taken.size(); ++i) EXPECT_EQ(taken[i], i);
    if (c.told) {
      EXPECT_EQ(told, (std::vector<std::pair<unsigned, unsigned>>{{c.canStart, 8}}));  // once
    } else {
      EXPECT_TRUE(told.empty());
    }
    // None started: the calling thread prepares every item; else only the workers started do.
    if (c.canStart == 0) {
      EXPECT_EQ(preparedOn, std::set<std::thread::id>{caller});
    } else {
      EXPECT_EQ(preparedOn.count(caller), 0u);
      EXPECT_LE(preparedOn.size(), c.canStart);
    }
  }
}
