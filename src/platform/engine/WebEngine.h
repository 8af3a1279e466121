#pragma once
// The engine's objects that every web view shares, set up on first use;
// only the layer's sources include this.
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "platform/core/PageMemoryWatch.h"
#include "platform/engine/EngineSettings.h"

namespace platform {

// They live as long as the process: views and pending operations of the
// engine refer to them.
struct Engine {
    WebKitWebContext* context = nullptr;
    WebKitWebsiteDataManager* data = nullptr;
    WebKitSettings* settings = nullptr;
    // A view made before the window is shown, whose page process starts
    // while the window is made; the first page takes that process over.
    WebKitWebView* spare = nullptr;
    // Whether the spare holds a page process for the first page's site.
    bool spare_started = false;
    // Ends a page process at its memory limit, also while its page runs a
    // script that never yields to the engine's own watch.
    PageMemoryWatch* memory_watch = nullptr;
    // The setting that lets every site open windows without a click. The
    // engine itself lets them all through to its views, which decide.
    bool popups = false;
};

// The one engine, made with its private data and cache folders, the sandbox,
// the safe defaults for local pages and the stored settings (UI thread only).
Engine& engine();

class Window;

// Asks for a login in a dialog over `owner` and answers `request` when the
// person has; the request may also be withdrawn meanwhile.
void ask_login(Window* owner, WebKitAuthenticationRequest* request);

// Takes over a download the engine started for a page of `owner` (may be
// null): it asks where to save it and shows its progress.
void take_download(WebKitDownload* download, Window* owner);
// Stops a download a page started that may not be, leaving nothing saved.
void refuse_download(WebKitDownload* download);

// Content blocking of the pages (ContentBlocking.cpp): a view's content
// manager is attached when the view is made and detached with it, and told
// the address of each load of its main frame, whose host may be excepted.
void content_blocking_attach(WebKitUserContentManager* content);
void content_blocking_detach(WebKitUserContentManager* content);
void content_blocking_page(WebKitUserContentManager* content, const char* uri);
// Runs `load` at once, or, while the stored lists are being loaded, once
// they are (at most a second later), so that a page opened at start-up is
// not loaded before the filters are in place.
void content_blocking_when_loaded(std::function<void()> load);

// The scheme of the pages that show another page's source
// ("view-source:" and the page's address), served from what
// WebBrowser::keep_source kept; pages of other schemes can neither show nor
// reach them.
inline constexpr const char* kSourceScheme = "view-source";
void register_source_scheme(WebKitWebContext* context);
// Lets go of every source kept; their pages then show that they cannot be
// loaded.
void forget_kept_sources();

// Gives every view of `e` the script, image, pop-up and cookie settings.
void apply_to_engine(Engine& e, const EngineSettings& s);

// The name and version the browser gives itself beside the engine's in the
// user agent: kept until the engine is made, or applied to it at once.
void set_user_agent_application(const std::string& name, const std::string& version);

}  // namespace platform
