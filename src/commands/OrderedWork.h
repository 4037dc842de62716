// Work on a list of items spread over threads and taken back in the list's order: `read` runs
// on the calling thread for item 0, 1, 2, ... (what must not run beside other work: reading a
// map's image, say), `prepare` on a pool of workers, `take` on the calling thread in the list's
// order as each item is ready. At most twice the workers' count of items are read ahead of the
// one taken next, so memory holds a few results, never all. A failure of `read` or `prepare`
// reaches the caller when its item's turn comes (as if the work had been done in order); a
// failure of `take` stops the workers and reaches the caller once they have stopped. A worker
// that cannot be started (too many threads for the system) leaves the work to those that could
// be, or to the calling thread alone.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace sablewren {

// The workers a job may use: `asked` (0: one a core), at least one.
[[nodiscard]] inline unsigned WorkersFor(unsigned asked) {
  if (asked == 0) asked = std::thread::hardware_concurrency();
  return std::max(asked, 1u);
}

// How a pool starts its workers, and who hears that fewer could be started than it wanted.
struct ThreadStart {
  // Starts a thread running `work`; std::system_error when none can be had. None: std::thread.
  std::function<std::thread(std::function<void()> work)> start;
  // Told once, before any item is prepared, that only `started` of the `wanted` workers run.
  std::function<void(unsigned started, unsigned wanted)> fewer;
};

template <class Input, class Result, class Read, class Prepare, class Take>
void RunInOrder(std::size_t count, unsigned workers, Read read, Prepare prepare, Take take, const ThreadStart& threads = {}) {
  auto plainLoop = [&] {
    for (std::size_t i = 0; i < count; ++i) {
      Result result = prepare(read(i));
      take(i, result);
    }
  };
  if (workers <= 1 || count <= 1) {  // no thread for one worker
    plainLoop();
    return;
  }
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
    const auto wanted = static_cast<unsigned>(std::min<std::size_t>(workers, count));
    pool.reserve(wanted);
    try {
      while (pool.size() < wanted) pool.push_back(threads.start ? threads.start(work) : std::thread(work));
    } catch (const std::system_error&) {  // no more threads to be had: the ones started do the work
    }
    if (pool.size() < wanted && threads.fewer) threads.fewer(static_cast<unsigned>(pool.size()), wanted);
    if (pool.empty()) {
      plainLoop();
      return;
    }
    const std::size_t ahead = std::size_t{2} * pool.size();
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
void RunInOrder(std::size_t count, unsigned workers, Prepare prepare, Take take, const ThreadStart& threads = {}) {
  RunInOrder<std::size_t, Result>(
      count, workers, [](std::size_t i) { return i; }, [&](std::size_t i) { return prepare(i); }, take, threads);
}

}  // namespace sablewren
