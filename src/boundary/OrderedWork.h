// Work on a list of items spread over threads and taken back in the list's order: `prepare`
// runs for each item on a pool of workers, `take` on the calling thread for item 0, 1, 2, ... as
// each is ready. At most a few items are prepared ahead of the one taken next, so memory holds a
// few results, never all. A failure of `prepare` reaches the caller when its item's turn comes
// (as if the work had been done in order); a failure of `take` stops the workers and reaches the
// caller once they have stopped.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace sablewren {

// The workers a job may use: `asked` (0: one a core), at least one.
[[nodiscard]] inline unsigned WorkersFor(unsigned asked) {
  if (asked == 0) asked = std::thread::hardware_concurrency();
  return std::max(asked, 1u);
}

template <class Result, class Prepare, class Take>
void RunInOrder(std::size_t count, unsigned workers, Prepare prepare, Take take) {
  if (workers <= 1 || count <= 1) {  // no thread for one worker: the plain loop
    for (std::size_t i = 0; i < count; ++i) {
      Result result = prepare(i);
      take(i, result);
    }
    return;
  }
  const std::size_t ahead = std::size_t{2} * workers;  // prepared but not yet taken, at most
  struct Slot {
    std::optional<Result> result;
    std::exception_ptr failure;
    bool ready = false;
  };
  std::vector<Slot> slots(count);
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t next = 0, taken = 0;
  bool stop = false;
  auto work = [&] {
    for (;;) {
      std::size_t i;
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return stop || next >= count || next < taken + ahead; });
        if (stop || next >= count) return;
        i = next++;
      }
      Slot slot;
      try {
        slot.result.emplace(prepare(i));
      } catch (...) {
        slot.failure = std::current_exception();
      }
      slot.ready = true;
      {
        std::lock_guard lock(mutex);
        slots[i] = std::move(slot);
      }
      changed.notify_all();
    }
  };
  std::vector<std::thread> pool;
  auto stopAll = [&] {
    {
      std::lock_guard lock(mutex);
      stop = true;
    }
    changed.notify_all();
    for (std::thread& t : pool) t.join();
  };
  try {
    const auto started = std::min<std::size_t>(workers, count);
    pool.reserve(started);
    for (std::size_t k = 0; k < started; ++k) pool.emplace_back(work);
    for (std::size_t i = 0; i < count; ++i) {
      Slot slot;
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return slots[i].ready; });
        slot = std::move(slots[i]);
        slots[i] = Slot{};
        taken = i + 1;
      }
      changed.notify_all();
      if (slot.failure) std::rethrow_exception(slot.failure);
      take(i, *slot.result);
    }
  } catch (...) {
    stopAll();
    throw;
  }
  stopAll();
}

}  // namespace sablewren
