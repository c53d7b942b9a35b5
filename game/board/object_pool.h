#pragma once
// The pool of board cells, one for the whole run (made by the sound player from the template
// "ObjectPool"; it survives scene loads and registers itself in Vars::pool when it wakes).
// Taken cells live under `parent` (the running board container) and die with its scene unless
// handed back; parked cells wait under the pool's own object, oldest first.
#include <string>
#include <deque>

#include "engine/core/behaviour.h"
#include "engine/core/engine.h"

namespace game {

class ObjectPool : public engine::Behaviour {
 public:
  std::string pixel = "PIXEL";  // the cell template
  engine::ObjectRef parent;
  engine::ObjectRef self;
  std::deque<engine::ObjectRef> pixelList;  // a deque: taking the oldest is O(1) on 10,000 cells

  void awake() override;
  // Forgets the parked cells, as each game-screen start does, and destroys them: they are never
  // taken again, so keeping them would only hold memory for the rest of the run.
  void init();
  engine::GameObject* getItem();
  void setItem(engine::GameObject* item);
  engine::GameObject* createBall();
};

}  // namespace game
