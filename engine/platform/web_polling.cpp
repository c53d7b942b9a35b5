/*
 * Registers two callbacks that poll the web client and report requests in flight.
 */
#include "engine/platform/web_polling.h"

#include "engine/core/engine.h"
#include "engine/io/web_request.h"

namespace engine {

void addWebPolling(Engine& engine) {
  engine.addFramePoller([] { WebClient::pollAll(); }, [] { return WebClient::inFlight() > 0; });
}

}  // namespace engine
