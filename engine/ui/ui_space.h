#pragma once
// Shared by the touch code: which camera and panels an object is seen through, and how a logical
// screen point maps into an object's local space. Internal to engine/ui.
#include <optional>

#include "engine/core/game_object.h"
#include "engine/core/math.h"

namespace engine {

class Camera;
class Panel;

// The nearest Camera on the object or above it, or nullptr.
Camera* cameraOf(const GameObject& obj);
// The nearest Panel on the object or above it, or nullptr.
Panel* panelOf(const GameObject& obj);
// The screen point in obj's local space, through its camera; none when it has no enabled camera
// or its world matrix is singular (scaled to zero).
std::optional<Vec2> screenToLocal(const GameObject& obj, Vec2 screen);
// Whether the screen point lies inside every clipping Panel on obj or above it.
bool insideClips(const GameObject& obj, Vec2 screen);

}  // namespace engine
