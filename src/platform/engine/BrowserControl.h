#pragma once
// The web browser control as the page view sees it: the calls it makes and
// the events it receives. The layer implements it over one WebKitWebView per
// page; the view never sees the engine.
#include <memory>
#include <string>

#include "platform/window/Window.h"

namespace platform {

class BrowserControl;

// Which command's state changed in on_command_state_change.
enum class BrowserCommand { Forward = 1, Back = 2 };

// Events raised on the UI thread, in the order the engine reports them.
class BrowserEvents {
  public:
    virtual ~BrowserEvents() = default;
    // Before a navigation of the page or one of its frames; setting cancel
    // stops it.
    virtual void on_before_navigate(const std::string& url, bool& cancel) = 0;
    // The link under the pointer, "" when there is none.
    virtual void on_status_text_change(const std::string& text) = 0;
    virtual void on_progress_change(long progress, long progress_max) = 0;
    virtual void on_command_state_change(BrowserCommand command, bool enabled) = 0;
    virtual void on_title_change(const std::string& title) = 0;
    // A page asks for a new window. The handler either hands back the control
    // of a new page (created related to `opener`) or sets cancel.
    virtual void on_new_window(BrowserControl& opener, BrowserControl*& new_control,
                               bool& cancel) = 0;
    // A script closed the page's window.
    virtual void on_window_closed() = 0;
    // window.external was called with one of its known names.
    virtual void on_external_call(const std::string& name) = 0;
    // The count of a find(): how many matches the page holds (0 when none),
    // at most the limit find() was given.
    virtual void on_find_result(unsigned matches) { (void)matches; }
    // The engine's context menu of the page is about to show the items the
    // layer adds to it (see WebBrowser::set_context_menus): their checks,
    // states and texts, as for a menu of the frame.
    virtual void on_context_menu(MenuState& state) { (void)state; }
    // One of those items was chosen. `at` is where the menu was asked for,
    // in the page's pixels, and `over_image` whether it was over a picture.
    virtual void on_context_command(int command, Point at, bool over_image) {
        (void)command;
        (void)at;
        (void)over_image;
    }
};

class BrowserControl {
  public:
    virtual ~BrowserControl() = default;

    // Completes a missing scheme as users expect ("www.example.com" opens
    // http://www.example.com, an absolute path opens the file) and loads it.
    virtual void navigate(const std::string& address) = 0;
    virtual void go_back() = 0;
    virtual void go_forward() = 0;
    virtual void stop() = 0;
    virtual void reload() = 0;
    // The current address ("" before the first navigation).
    virtual std::string location_url() const = 0;
    virtual void copy() = 0;
    virtual void paste() = 0;
    virtual void focus() = 0;
    // The print dialog for the page; printing goes on after it closes.
    virtual void print() = 0;
    // Asks where to save the page, as one MHTML file or as its HTML only,
    // and saves it there.
    virtual void save_page() = 0;
    // How many times a mouse button or key was pressed on the page so far:
    // what the person did, as opposed to what the page's scripts did.
    virtual unsigned long user_gestures() const = 0;

    // The page's zoom: 1 shows it at its own size. Each page keeps its own.
    virtual double zoom() const = 0;
    virtual void set_zoom(double level) = 0;

    // Find in page, ignoring case and wrapping at the ends: find() highlights
    // every match of `text` and selects the first one after the selection;
    // find_next() moves to the next or previous match of the same text;
    // find_finish() removes the highlights. find() reports the number of
    // matches through on_find_result, counted up to `limit`.
    virtual void find(const std::string& text, unsigned limit) = 0;
    virtual void find_next(bool forward) = 0;
    virtual void find_finish() = 0;

    // The encoding the page is read in: "" while the engine chooses, else
    // the one chosen for the page's site; choosing one reloads the page in
    // it and keeps it for the site ("" gives the choice back to the engine).
    virtual std::string charset() const = 0;
    virtual void choose_charset(const std::string& charset) = 0;

    // The page's Chinese between simplified and traditional: converted, or
    // its own again, by the same call; kept for the site.
    virtual bool can_convert_chinese() const = 0;
    virtual bool chinese_converted() const = 0;
    virtual void toggle_chinese() = 0;
};

}  // namespace platform
