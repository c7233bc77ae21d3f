// The Tambola scene "tambolaMenu" with every Tambola screen, and its templates.
#pragma once

#include <string>

namespace engine {
class App;
}

namespace scenes {

// `servicesUrl`: the base address of the services ("http://127.0.0.1:8080/"); the Tambola
// server lies under "tambola_gamma/api/v1/" there.
void registerTambolaScenes(engine::App& app, std::string servicesUrl = "http://127.0.0.1:8080/");

}  // namespace scenes
