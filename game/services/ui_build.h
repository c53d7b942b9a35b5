#pragma once
// Small helpers the title and cross-promotion builders use to put their screens together in code.
// Every helper makes its object under `parent` (which must be alive) and returns the new component;
// the objects belong to the scene being built and die with it.
#include <string>

#include "engine/core/engine.h"
#include "engine/ui/interaction.h"
#include "engine/ui/widget.h"

namespace game::ui {

engine::GameObject* node(const std::string& name, engine::GameObject* parent, engine::Vec3 pos = {});

// A sprite; a size of 0 takes the sprite's own pixel size.
engine::Sprite* sprite(const std::string& name, engine::GameObject* parent, const std::string& spriteName,
                       engine::Vec3 pos = {}, engine::Vec2 size = {}, int depth = 0);
// A 9-slice sprite stretched to size.
engine::Sprite* sliced(const std::string& name, engine::GameObject* parent, const std::string& spriteName,
                       engine::Vec3 pos, engine::Vec2 size, int depth = 0);
engine::Label* label(const std::string& name, engine::GameObject* parent, const std::string& text, engine::Vec3 pos,
                     int fontSize, engine::Color color, int depth = 0);
engine::TextureWidget* texture(const std::string& name, engine::GameObject* parent, engine::Vec3 pos, int depth = 0);

// Makes obj a button that runs `method` by name on target when clicked, with a press scale.
engine::Button* button(engine::GameObject& obj, engine::GameObject& target, const std::string& method,
                       bool pressScale = true);
// A panel drawn above lower depths; `blocker` adds a full-screen dim backdrop whose collider
// swallows touches meant for what lies under the panel.
engine::Panel* panel(engine::GameObject& obj, int depth, bool blocker);

// A widget size for a picture of w x h pixels: the longer side becomes `longSide` units, the other
// follows the proportion, each truncated and then rounded up to an even number.
engine::Vec2 fitSize(int w, int h, float longSide);

}  // namespace game::ui
