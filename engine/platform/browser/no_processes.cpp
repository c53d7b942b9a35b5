// A page starts no processes. The desktop's way of opening addresses (xdg-open through
// posix_spawnp) is replaced by the browser host's opener; should anything still try to start a
// program, it fails the way a missing program does, and the caller's failure path logs it.
#include <spawn.h>

#include <cerrno>

extern "C" int posix_spawnp(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
                            char* const[], char* const[]) {
  return ENOSYS;
}
