#pragma once
// The engine's objects that every web view shares, set up on first use;
// only the layer's sources include this.
#include <webkit2/webkit2.h>

#include "platform/EngineSettings.h"

namespace platform {

// They live as long as the process: views and pending operations of the
// engine refer to them.
struct Engine {
    WebKitWebContext* context = nullptr;
    WebKitWebsiteDataManager* data = nullptr;
    WebKitSettings* settings = nullptr;
};

// The one engine, made with its private data and cache folders, the sandbox,
// the safe defaults for local pages and the stored settings (UI thread only).
Engine& engine();

// Gives every view of `e` the script, image, pop-up and cookie settings.
void apply_to_engine(Engine& e, const EngineSettings& s);

}  // namespace platform
