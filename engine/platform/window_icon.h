#pragma once
// The window's icon: assets/ui/app_icon.png (made by tools/icons/make_icons.py with the desktop
// icons, so the window and the launcher show the same picture).
struct SDL_Window;

namespace engine {

// False (and a log line) when the icon cannot be read; the window then keeps the system's icon.
bool setWindowIcon(SDL_Window* window);

}  // namespace engine
