#pragma once
// The web browser control as the page view sees it: the calls it makes and
// the events it receives. The layer implements it over one WebKitWebView per
// page; the view never sees the engine.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/SitePermissions.h"
#include "platform/window/Window.h"

namespace platform {

class BrowserControl;

// A site's request that waits for the person's answer: the page's origin
// ("http://127.0.0.1:8080") and what it asks for (SitePermission bits; none
// when nothing waits).
struct PermissionPrompt {
    std::string origin;
    unsigned kinds = 0;
};

// A login just sent in a form of the page, which the browser may offer to
// save: the site and the user name (no site when none is offered).
struct LoginOffer {
    std::string origin;
    std::string user;
};
// The person's answer: save it, never for this site, or not now.
enum class LoginChoice { Save, Never, Later };

// The person's answer to a request: allowed or denied from now on, or
// dismissed, which denies it for the page as it is.
enum class PermissionChoice { Allow, Deny, Dismiss };

// Which command's state changed in on_command_state_change.
enum class BrowserCommand { Forward = 1, Back = 2 };

// How the page shown came: what the mark in the address box tells.
enum class PageSecurity {
    // A page of the browser's own, a local file, or nothing shown yet.
    None,
    // Over plain http: anyone on the way can read and change it.
    Plain,
    // Over https, with a certificate that passed.
    Secure,
    // Over https with a certificate that did not pass, the person having
    // clicked through its warning.
    CertificatePassed,
};

// What the page's connection is, and for https its certificate: whom it
// was issued to and by, and when it holds (seconds since 1970 UTC; 0 when
// not known).
struct SiteSecurity {
    PageSecurity security = PageSecurity::None;
    std::string subject;
    std::string issuer;
    std::int64_t valid_from = 0;
    std::int64_t valid_until = 0;
};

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
    // A link asks to open in a tab of its own: a middle click or a click
    // with Ctrl on it (`foreground` with Shift as well), or the link menu's
    // item. The page itself stays where it is.
    virtual void on_open_in_new_tab(const std::string& url, bool foreground) {
        (void)url;
        (void)foreground;
    }
    // The page started loading (true) or stopped, whether it finished,
    // failed or was stopped (false).
    virtual void on_loading_change(bool loading) { (void)loading; }
    virtual void on_security_change(PageSecurity security) { (void)security; }
    // The page fills the screen (a video's full-screen button,
    // requestFullscreen, which only a click or key press on it may ask).
    virtual void on_enter_full_screen() {}
    // The page gave the screen back, by itself or through
    // leave_full_screen().
    virtual void on_leave_full_screen() {}
    // A reload, or a step back or forward, would send a form again. The load
    // waits for answer_resubmit().
    virtual void on_resubmit_form() {}
    // The page opened a window that was refused: without a click on the
    // page, or more than one for a click, where the site may not open
    // pop-ups. `url` is the address the window would have shown ("" or
    // "about:blank" for an empty one).
    virtual void on_popup_blocked(const std::string& url) { (void)url; }
    // The person asks for the menu of a link (`url`). Setting `ours` keeps
    // the engine's menu from showing: the page's owner shows its own.
    virtual void on_link_menu(const std::string& url, bool& ours) {
        (void)url;
        (void)ours;
    }
    // The request that waits for the person's answer changed: one came
    // up, or none is left (see permission_prompt()).
    virtual void on_permission_prompt_change() {}
    // A desktop notification of the page was clicked: the page wants to
    // be seen.
    virtual void on_notification_clicked() {}
    // A login was sent that may be saved, or the offer went (see
    // login_offer()).
    virtual void on_login_offer_change() {}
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
    // The developer's tools: the engine's inspector for the page, and the
    // page's source. keep_source() keeps the source as the page came and then
    // hands `ready` the address of a page that shows it, to be opened like
    // any other; it never calls `ready` for a page without a source of its
    // own (a notice of ours stands in for it, or nothing was loaded), nor
    // once the control is gone.
    virtual void show_inspector() = 0;
    using SourceReady = std::function<void(const std::string& address)>;
    virtual void keep_source(SourceReady ready) = 0;
    // Whether the page is loading, as last reported through the events.
    virtual bool loading() const = 0;
    virtual PageSecurity security() const = 0;
    // Ends the page's full screen, if it has the screen.
    virtual void leave_full_screen() = 0;
    // The answer to on_resubmit_form: true sends the form again, false
    // leaves the page as it is.
    virtual void answer_resubmit(bool send) = 0;
    // Lets the site of the page shown open windows without a click, from
    // now on and in later runs. False when the page has no site (a local
    // page) or the choice could not be stored (it then holds for this run).
    virtual bool allow_popups() = 0;
    // The oldest of the site's requests that wait for an answer. A page
    // asks one thing at a time: its further requests wait behind it.
    virtual PermissionPrompt permission_prompt() const = 0;
    // Answers permission_prompt(), and the requests behind it that the
    // answer settles; nothing when none waits.
    virtual void answer_permission(PermissionChoice choice) = 0;
    // How the page shown came, with its certificate for https.
    virtual SiteSecurity site_security() const = 0;
    // The login the page last sent, while saving it is offered; and the
    // person's answer, which ends the offer.
    virtual LoginOffer login_offer() const = 0;
    virtual void answer_login_offer(LoginChoice choice) = 0;
};

}  // namespace platform
