#include "common/worker_pool.h"

#include <algorithm>
#include <csignal>
#include <utility>
#if !defined(_WIN32)
#include <pthread.h>
#include <sched.h>
#endif

namespace zelvan {

WorkerPool::WorkerPool(unsigned threads) {
#if defined(_WIN32)
  // Windows delivers no signals to threads: its console events come on a thread of their own.
  for (unsigned t = 1; t < threads; ++t) workers_.emplace_back([this, t] { work(t); });
#else
  // Threads inherit the creator's signal mask: block the three stop signals around their
  // creation, then restore the caller's mask.
  sigset_t stop_signals, previous;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &stop_signals, &previous);
  for (unsigned t = 1; t < threads; ++t) workers_.emplace_back([this, t] { work(t); });
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
#endif
}

WorkerPool::~WorkerPool() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& worker : workers_) worker.join();
}

void WorkerPool::run(std::size_t bands, const Task& task) {
  {
    const std::lock_guard lock(mutex_);
    task_ = &task;
    bands_ = bands;
    next_ = 0;
    finished_ = 0;
    failure_ = nullptr;
    ++job_;
  }
  wake_.notify_all();
  take_bands(0);
  std::unique_lock lock(mutex_);
  done_.wait(lock, [&] { return finished_ == bands_; });
  task_ = nullptr;
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void WorkerPool::take_bands(unsigned thread) {
  std::unique_lock lock(mutex_);
  while (task_ != nullptr && next_ < bands_) {
    const std::size_t band = next_++;
    const Task& task = *task_;
    lock.unlock();
    std::exception_ptr failure;
    try {
      task(band, thread);
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    if (failure && !failure_) failure_ = failure;
    if (++finished_ == bands_) done_.notify_one();
  }
}

void WorkerPool::work(unsigned thread) {
  std::size_t seen = 0;
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || (job_ != seen && task_ != nullptr); });
      if (stopping_) return;
      seen = job_;
    }
    take_bands(thread);
  }
}

unsigned usable_processors() {
#ifdef __linux__
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
    return static_cast<unsigned>(CPU_COUNT(&set));
  }
#endif
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace zelvan
