#pragma once
// The web client advances only when polled; every host registers that poll on the engine it
// makes, so requests move on with the frames and the client never has to find an engine itself.
namespace engine {

class Engine;

void addWebPolling(Engine& engine);

}  // namespace engine
