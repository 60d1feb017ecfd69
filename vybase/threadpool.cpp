/*
 * Runs queued tasks on a fixed number of worker threads. AddTask appends to the pending queue and
 * wakes a worker, which moves the task to the running list, runs it without holding a pool lock
 * and takes it off again. Stop wakes the workers, cancels the tasks on the running list, joins the
 * threads and drops what is still pending.
 */
#include "threadpool.h"

#include <windows.h>

#include "winhandles.h"

namespace zin {

ThreadPoolImpl::~ThreadPoolImpl() { Stop(); }

void ThreadPoolImpl::Start() {
  bool expected = false;
  // Set before the threads exist, because WorkerLoop leaves at once when it finds the flag false.
  if (!running_.compare_exchange_strong(expected, true)) return;
  for (int32_t i = 0; i < thread_count_; ++i) workers_.emplace_back([this] { WorkerLoop(); });
}

bool ThreadPoolImpl::AddTask(std::shared_ptr<IThreadTask> task) {
  if (!task) return true;
  task->SetPool(this);
  {
    std::lock_guard<std::mutex> lock(pending_mutex_);
    pending_.push_back(std::move(task));
  }
  // A worker checks the queue under this mutex and gives it up only by waiting, so the
  // notification cannot fall between its check and its wait.
  std::lock_guard<std::mutex> wait(wait_mutex_);
  cond_.notify_one();
  return true;
}

void ThreadPoolImpl::Stop() {
  bool expected = true;
  // Only the caller that flips the flag does the work; another returns at once without waiting for
  // the joins. A task must not call this, since its worker would join itself.
  if (!running_.compare_exchange_strong(expected, false)) return;
  {
    std::lock_guard<std::mutex> wait(wait_mutex_);
    cond_.notify_all();
  }
  {
    std::lock_guard<std::mutex> lock(running_mutex_);
    for (const std::shared_ptr<IThreadTask>& t : running_tasks_) {
      std::shared_ptr<IThreadTask> hold = t;
      hold->Cancel();
    }
  }
  for (std::thread& w : workers_) {
    if (w.joinable()) w.join();
  }
  {
    std::lock_guard<std::mutex> lock(pending_mutex_);
    pending_.clear();
  }
  workers_.clear();
}

void ThreadPoolImpl::WorkerLoop() {
  // Declared in this order so that OLE ends before COM.
  const UniqueInit com = InitCom();
  const UniqueInit ole = InitOle();
  while (running_.load()) {
    {
      std::unique_lock<std::mutex> wait(wait_mutex_);
      auto empty = [this] {
        std::lock_guard<std::mutex> lock(pending_mutex_);
        return pending_.empty();
      };
      while (empty() && running_.load()) cond_.wait(wait);
    }
    if (!running_.load()) break;
    std::shared_ptr<IThreadTask> task;
    {
      std::lock_guard<std::mutex> lock(pending_mutex_);
      // Another worker may have taken the task since the wait ended.
      if (pending_.empty()) continue;
      task = std::move(pending_.front());
      pending_.pop_front();
    }
    {
      std::lock_guard<std::mutex> lock(running_mutex_);
      running_tasks_.push_back(task);
    }
    task->Run();
    {
      std::lock_guard<std::mutex> lock(running_mutex_);
      for (auto it = running_tasks_.begin(); it != running_tasks_.end(); ++it) {
        // Compares pointers, and the break removes a single entry, so a task queued twice keeps
        // its other one.
        if (*it == task) {
          running_tasks_.erase(it);
          break;
        }
      }
    }
    task.reset();
  }
}

}  // namespace zin
