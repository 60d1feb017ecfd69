// A small pool of worker threads that runs queued tasks first in, first out.
// Every worker initialises COM (single-threaded apartment) and OLE for itself.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zin {

class IThreadPool;

// A unit of work shared between the queue and the worker that runs it.
class IThreadTask {
 public:
  // Records the pool the task was posted to.
  virtual void SetPool(IThreadPool* pool) = 0;
  // Called during shutdown on each task that is running at that moment.
  virtual void Cancel() {}
  // Does the work; called once, on a worker thread.
  virtual void Run() = 0;
  virtual ~IThreadTask() = default;
};

// The task for a closure with no arguments and no result.
class EasyTask0 : public IThreadTask {
 public:
  EasyTask0() = default;
  explicit EasyTask0(std::function<void()> fn) : fn_(std::move(fn)) {}
  void SetPool(IThreadPool* pool) override { pool_ = pool; }
  void Cancel() override {}
  // An empty callable raises std::bad_function_call.
  void Run() override { fn_(); }
  IThreadPool* Pool() const { return pool_; }

 private:
  IThreadPool* pool_ = nullptr;
  std::function<void()> fn_;
};

class IThreadPool {
 public:
  // True when the pool is not running (before Start and after Stop).
  virtual bool IsStopped() = 0;
  virtual ~IThreadPool() = default;
};

class ThreadPoolImpl : public IThreadPool {
 public:
  ThreadPoolImpl() = default;
  ~ThreadPoolImpl() override;
  ThreadPoolImpl(const ThreadPoolImpl&) = delete;
  ThreadPoolImpl& operator=(const ThreadPoolImpl&) = delete;

  bool IsStopped() override { return !running_.load(); }

  // Creates the worker threads; does nothing on a running pool.
  void Start();
  // Queues a task; it runs once the pool is (or becomes) running. Always true.
  bool AddTask(std::shared_ptr<IThreadTask> task);
  // Cancels running tasks, waits for the workers and discards queued tasks.
  // Does nothing on a pool that is not running. Never call it from a worker.
  void Stop();

 private:
  void WorkerLoop();

  std::list<std::shared_ptr<IThreadTask>> running_tasks_;
  std::mutex running_mutex_;
  std::list<std::shared_ptr<IThreadTask>> pending_;
  std::mutex pending_mutex_;
  std::mutex wait_mutex_;
  std::vector<std::thread> workers_;
  std::atomic<bool> running_{false};
  std::condition_variable cond_;
  int32_t thread_count_ = 1;
};

}  // namespace zin
