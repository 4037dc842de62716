// Work on a list of items spread over threads and taken back in the list's order: `read` runs
// on the calling thread for item 0, 1, 2, ... (what must not run beside other work: reading a
// map's image, say), `prepare` on a pool of workers, `take` on the calling thread in the list's
// order as each item is ready. At most twice the workers' count of items are read ahead of the
// one taken next, so memory holds a few results, never all. A failure of `read` or `prepare`
// reaches the caller when its item's turn comes (as if the work had been done in order); a
// failure of `take` stops the workers and reaches the caller once they have stopped.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace sablewren {

// The workers a job may use: `asked` (0: one a core), at least one.
[[nodiscard]] inline unsigned WorkersFor(unsigned asked) {
  if (asked == 0) asked = std::thread::hardware_concurrency();
  return std::max(asked, 1u);
}

template <class Input, class Result, class Read, class Prepare, class Take>
void RunInOrder(std::size_t count, unsigned workers, Read read, Prepare prepare, Take take) {
  if (workers <= 1 || count <= 1) {  // no thread for one worker: the plain loop
    for (std::size_t i = 0; i < count; ++i) {
      Result result = prepare(read(i));
      take(i, result);
    }
    return;
  }
  const std::size_t ahead = std::size_t{2} * workers;
  struct Slot {
    std::optional<Result> result;
    std::exception_ptr failure;
    bool ready = false;
  };
  std::vector<Slot> slots(count);
  std::deque<std::pair<std::size_t, Input>> todo;
  std::mutex mutex;
  std::condition_variable toDo;  // an item to prepare, or the stop: for the workers
  std::condition_variable done;  // an item prepared: for the calling thread
  bool stop = false;
  auto work = [&] {
    for (;;) {
      std::pair<std::size_t, Input> item;
      {
        std::unique_lock lock(mutex);
        toDo.wait(lock, [&] { return stop || !todo.empty(); });
        if (todo.empty()) return;  // stopped
        item = std::move(todo.front());
        todo.pop_front();
      }
      Slot slot;
      try {
        slot.result.emplace(prepare(std::move(item.second)));
      } catch (...) {
        slot.failure = std::current_exception();
      }
      slot.ready = true;
      {
        std::lock_guard lock(mutex);
        slots[item.first] = std::move(slot);
      }
      done.notify_one();
    }
  };
  std::vector<std::thread> pool;
  auto stopAll = [&] {
    {
      std::lock_guard lock(mutex);
      stop = true;
      todo.clear();
    }
    toDo.notify_all();
    for (std::thread& t : pool) t.join();
  };
  try {
    const auto started = std::min<std::size_t>(workers, count);
    pool.reserve(started);
    for (std::size_t k = 0; k < started; ++k) pool.emplace_back(work);
    std::size_t handedOut = 0;
    for (std::size_t i = 0; i < count; ++i) {
      for (; handedOut < count && handedOut < i + ahead; ++handedOut) {
        try {
          Input input = read(handedOut);
          {
            std::lock_guard lock(mutex);
            todo.emplace_back(handedOut, std::move(input));
          }
          toDo.notify_one();
        } catch (...) {  // its turn comes after the items before it
          std::lock_guard lock(mutex);
          slots[handedOut].failure = std::current_exception();
          slots[handedOut].ready = true;
        }
      }
      Slot slot;
      {
        std::unique_lock lock(mutex);
        done.wait(lock, [&] { return slots[i].ready; });
        slot = std::move(slots[i]);
        slots[i] = Slot{};
      }
      if (slot.failure) std::rethrow_exception(slot.failure);
      take(i, *slot.result);
    }
  } catch (...) {
    stopAll();
    throw;
  }
  stopAll();
}

// The same with nothing to read first: `prepare(i)` on the workers.
template <class Result, class Prepare, class Take>
void RunInOrder(std::size_t count, unsigned workers, Prepare prepare, Take take) {
  RunInOrder<std::size_t, Result>(
      count, workers, [](std::size_t i) { return i; }, [&](std::size_t i) { return prepare(i); }, take);
}

}  // namespace sablewren
