/*
 * Names the calling thread and runs the host's hooks on it, loading each pointer once so that the
 * test and the call agree.
 */
#include "runtime/thread_hooks.h"

#include <pthread.h>

namespace velmora {

ThreadRegistration::ThreadRegistration(const char* name) {
  pthread_setname_np(pthread_self(), name);
  if (const auto hook = thread_init.load()) hook();
}

ThreadRegistration::~ThreadRegistration() {
  if (const auto hook = thread_deinit.load()) hook();
}

}  // namespace velmora
