// How the run time's threads make themselves known to the host.
#pragma once

#include <atomic>

namespace velmora {

/// Run by every worker and every blocking-pool thread when it starts and when it stops, if set by then.
inline std::atomic<void (*)()> thread_init = nullptr;
inline std::atomic<void (*)()> thread_deinit = nullptr;

/// Lives as long as its thread: names it and runs the two hooks.
class ThreadRegistration {
 public:
  explicit ThreadRegistration(const char* name);
  ThreadRegistration(const ThreadRegistration&) = delete;
  ThreadRegistration& operator=(const ThreadRegistration&) = delete;
  ~ThreadRegistration();
};

}  // namespace velmora
