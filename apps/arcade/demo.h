// arcade --headless: the module without a window, on the virtual clock, played by a script and
// told line by line: the start-up scene, the dev host's launch message, the cricket menu with
// its login and coin panel, then a one-over public match that finds no one, gets a bot and is
// batted by the scripted batter through the relay, up to the result and the final wallet.
#pragma once

#include "frontend/frontend.h"
#include "match/net/relay_link.h"

namespace arcade {

// The process exit code: 0 when the match ended and the wallet agrees with the module.
int runHeadlessDemo(const frontend::DesktopOptions& options, const match::RelaySettings& relay);

}  // namespace arcade
