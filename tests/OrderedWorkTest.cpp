// Work spread over threads and taken back in order: the order, the bound on what is prepared
// ahead, and failures on either side.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include "boundary/OrderedWork.h"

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
