/*
 * Picks SDL's software or accelerated renderer from a setting and the OpenGL renderer string. That
 * string comes from a forked child, which opens a hidden window and writes the name into a pipe
 * while the parent waits up to three seconds. If the string is empty and the setting forces
 * nothing, the accelerated renderer is chosen.
 */
#include "engine/platform/renderer_choice.h"

#include <SDL.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>

namespace engine {

bool isSoftwareRasteriser(std::string_view glRenderer) {
  std::string lower(glRenderer);
  // The lambda takes unsigned char because std::tolower is undefined for negative values other
  // than EOF.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  // Mesa's (llvmpipe, softpipe, swrast, "Software Rasterizer", the old xlib "Mesa X11", OpenSWR's
  // "SWR ..."), Vulkan's lavapipe, Windows' WARP and GDI, Apple's.
  static constexpr std::array<std::string_view, 9> kSoftware = {
      "llvmpipe", "softpipe", "swrast", "software rasterizer", "mesa x11", "lavapipe",
      "basic render driver", "gdi generic", "apple software renderer"};
  for (std::string_view s : kSoftware)
    if (lower.find(s) != std::string::npos) return true;
  // Matched only at the start, since three letters could turn up inside another name.
  if (lower.rfind("swr", 0) == 0) return true;
  return false;
}

RendererChoice chooseRenderer(std::string_view setting, std::string_view glRenderer) {
  // A forced setting decides before the string is looked at; any other value counts as auto.
  if (setting == "software") return {true, "window.renderer = software"};
  if (setting == "gpu") return {false, "window.renderer = gpu"};
  if (glRenderer.empty()) return {false, "OpenGL could not be asked for its renderer; SDL's accelerated choice"};
  if (isSoftwareRasteriser(glRenderer))
    return {true, "OpenGL here is " + std::string(glRenderer) + ", a software rasteriser"};
  return {false, "OpenGL here is " + std::string(glRenderer)};
}

std::string probeGlRenderer(std::string& error) {
  int fds[2];
  if (pipe(fds) != 0) {
    error = "no pipe";
    return {};
  }
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    error = "no child process";
    return {};
  }
  if (pid == 0) {
    // The child: a hidden window, an OpenGL context, its renderer string down the pipe.
    close(fds[0]);
    std::string answer;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
      SDL_Window* w = SDL_CreateWindow("probe", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
      SDL_GLContext c = w ? SDL_GL_CreateContext(w) : nullptr;
      using GetString = const unsigned char* (*)(unsigned int);
      auto get = c ? reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString")) : nullptr;
      const unsigned char* name = get ? get(0x1F01 /* GL_RENDERER */) : nullptr;
      if (name) answer = reinterpret_cast<const char*>(name);
    }
    if (!answer.empty()) {
      [[maybe_unused]] const ssize_t n = write(fds[1], answer.data(), std::min<std::size_t>(answer.size(), 200));
    }
    _exit(0);  // no destructors, no atexit handlers of the parent's
  }
  // While the parent held its own write end, the pipe could not reach end of file, and even a
  // quick answer would run into the deadline.
  close(fds[1]);
  std::string answer;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  char buf[256];
  for (;;) {
    // Recomputed each round against one fixed deadline, so several reads share the three seconds.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    pollfd p{fds[0], POLLIN, 0};
    if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) {
      error = "the OpenGL probe did not answer in time";
      kill(pid, SIGKILL);
      answer.clear();
      break;
    }
    const ssize_t n = read(fds[0], buf, sizeof buf);
    // Zero is end of file: the child has exited, with or without having written a name.
    if (n <= 0) break;
    answer.append(buf, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  int status = 0;
  // Reaps the child so no zombie stays; after a timeout it was killed first, so this does not wait
  // on a stuck driver.
  waitpid(pid, &status, 0);
  if (answer.empty() && error.empty()) error = "no OpenGL context could be made";
  return answer;
}

}  // namespace engine
