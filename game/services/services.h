#pragma once
// Registers the shared services' object templates: "soundSource" (the clip holder with its four
// clips loaded from assets/sounds), and routes failed address opens to the on-screen notice.
// Called once per engine from registerGame().
namespace game {

void registerServices();

}  // namespace game
