#include "decodingthreads.h"

#include <windows.h>

#include <cstdlib>

namespace zin {
namespace extract {
namespace {

// Blocks decoded ahead may hold up to kMemoryBudget: with less, four cores
// wait on the budget.
constexpr unsigned kMaxThreads = 8;
constexpr size_t kMemoryBudget = size_t(96) << 20;

// Threads that write and close the new files while the calling thread
// creates the next ones (each close passes the virus scanner's filter on
// Windows); none on one processor. ZIN_FINISH_THREADS=n sets the number
// (0: every file on the calling thread).
constexpr unsigned kMaxFinishers = 4;
constexpr unsigned kDefaultFinishers = 2;

unsigned FinishingThreads(unsigned decoding) {
  wchar_t forced[16];
  DWORD n = ::GetEnvironmentVariableW(L"ZIN_FINISH_THREADS", forced, 16);
  if (n > 0 && n < 16) {
    unsigned k = static_cast<unsigned>(std::wcstoul(forced, nullptr, 10));
    return k < kMaxFinishers ? k : kMaxFinishers;
  }
  if (decoding <= 1) return 0;
  return decoding < kDefaultFinishers ? decoding : kDefaultFinishers;
}

}  // namespace

sevenz::ExtractOptions DecodingOptions() {
  sevenz::ExtractOptions o;
  unsigned threads = 0;
  wchar_t forced[16];
  DWORD n = ::GetEnvironmentVariableW(L"ZIN_EXTRACT_THREADS", forced, 16);
  if (n > 0 && n < 16) threads = static_cast<unsigned>(std::wcstoul(forced, nullptr, 10));
  if (threads == 0) {
    DWORD_PTR process = 0, system = 0;
    if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system))
      for (; process; process &= process - 1) ++threads;
    if (threads == 0) threads = 1;
  }
  if (threads > kMaxThreads) threads = kMaxThreads;
  o.memory_budget = kMemoryBudget;
  MEMORYSTATUSEX mem = {sizeof mem};
  if (::GlobalMemoryStatusEx(&mem) && mem.ullAvailPhys / 4 < o.memory_budget) {
    o.memory_budget = static_cast<size_t>(mem.ullAvailPhys / 4);
    if (o.memory_budget < (size_t(16) << 20)) threads = 1;
  }
  // The calling thread writes the files and decodes when nobody is ahead.
  o.workers = threads > 1 ? threads : 0;
  o.finishers = FinishingThreads(threads);
  // Below the window's thread, so that the window stays responsive.
  o.on_worker_start = [] { ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL); };
  return o;
}

}  // namespace extract
}  // namespace zin
