// A page built without threads (threads in wasm need cross-origin isolation that a plain static
// host does not give). Work handed to a thread, such as an export, runs to its end at once on the
// calling thread instead, and joining it finds it done: slower for the frame it runs in, but the
// same result, where the C library would refuse the thread and end the program.
#include <pthread.h>

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t*, void* (*start)(void*), void* arg) {
  static unsigned long next = 1;
  if (thread) *thread = reinterpret_cast<pthread_t>(next++);
  start(arg);
  return 0;
}

extern "C" int pthread_join(pthread_t, void** result) {
  if (result) *result = nullptr;
  return 0;
}

extern "C" int pthread_detach(pthread_t) { return 0; }
