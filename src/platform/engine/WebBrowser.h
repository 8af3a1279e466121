#pragma once
// The web browser control over WebKitGTK: one WebKitWebView per page, placed
// in a host window as its content. Every engine signal is connected in one
// place and turned into the BrowserEvents event the page view expects,
// raised only when the value changed. All views share one engine context
// (cookies, cache, local storage under the user's data and cache folders)
// and one settings object, so the engine settings reach every page at once.
// Every committed top-level navigation is recorded in UrlHistoryStore::user().
// A page gets one new window per click or key press on it; further windows
// are treated as opened without a click.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/BrowserControl.h"
#include "platform/window/Templates.h"

namespace platform {

class EngineSettings;
class Window;

// What clear_website_data removes; bits may be combined.
enum WebsiteData : unsigned {
    WebsiteCookies = 1u << 0,
    // The memory and disk caches and the offline-application cache.
    WebsiteCache = 1u << 1,
    WebsiteLocalStorage = 1u << 2,
    WebsiteIndexedDb = 1u << 3,
    WebsiteSessionStorage = 1u << 4,
    WebsiteWebSql = 1u << 5,
    WebsiteDomCache = 1u << 6,
    WebsiteServiceWorkers = 1u << 7,
    // What tracking prevention learnt about the sites visited.
    WebsiteTrackingData = 1u << 8,
    // The hosts that said they are to be reached over https only: a list
    // of every https site visited.
    WebsiteHsts = 1u << 10,
    // Every store a site keeps of its own, cookies apart.
    WebsiteSiteStores = WebsiteLocalStorage | WebsiteIndexedDb | WebsiteSessionStorage |
                        WebsiteWebSql | WebsiteDomCache | WebsiteServiceWorkers |
                        WebsiteTrackingData | WebsiteHsts,
    // What the person allowed sites: the sites that may open windows
    // without a click (PopupSites) and the answers to what sites asked
    // for (SitePermissions).
    WebsitePermissions = 1u << 9,
    // The logins saved in the desktop's secret store (SavedLogins).
    WebsiteSavedLogins = 1u << 11,
};

class WebBrowser : public BrowserControl {
  public:
    using ClearDone = std::function<void(bool)>;

    // Makes a view inside `host`, filling its client area (and following its
    // size). A control handed back from on_new_window must be made with
    // `related_to` = the opener: the engine insists that the new view share
    // the opener's page process. Null when the host has no window.
    // `process_of`, when there is no opener, is a control whose page process
    // this one starts in; the caller keeps that to pages of one origin (see
    // process_origin()).
    static std::unique_ptr<WebBrowser> create(Window& host, BrowserEvents& events,
                                              WebBrowser* related_to = nullptr,
                                              const WebBrowser* process_of = nullptr);
    ~WebBrowser() override;
    WebBrowser(const WebBrowser&) = delete;
    WebBrowser& operator=(const WebBrowser&) = delete;

    // The address navigate() loads for a typed text: blanks trimmed; kept
    // when its scheme is http, https, file, about, data, blob, javascript or
    // view-source;
    // an absolute path becomes a file URI; anything else gets "http://".
    // "" for a blank text.
    static std::string complete_address(std::string_view text);
    // The scheme of `text` in lower case when it is one of those the engine
    // loads itself (the ones complete_address keeps), else "".
    static std::string engine_scheme_of(std::string_view text);

    void navigate(const std::string& address) override;
    void go_back() override;
    void go_forward() override;
    void stop() override;
    // Also brings back a page whose process crashed.
    void reload() override;
    // The page's address, kept across a crash of its process; after a crash
    // while another page was being opened, that page's address.
    std::string location_url() const override;
    // Copies the focused frame's selection; with nothing selected it does
    // nothing (the engine would empty the clipboard). The copy happens in
    // the page process, in order with the calls and scripts that follow.
    void copy() override;
    void paste() override;
    void focus() override;
    void print() override;
    void save_page() override;
    unsigned long user_gestures() const override;
    double zoom() const override;
    void set_zoom(double level) override;
    void find(const std::string& text, unsigned limit) override;
    void find_next(bool forward) override;
    void find_finish() override;
    // The inspector opens attached to the page, or in a window of its own
    // when the person last detached it.
    void show_inspector() override;
    void keep_source(SourceReady ready) override;
    // Whether the page's inspector is open (tests).
    bool inspector_shown() const;
    bool loading() const override;
    PageSecurity security() const override;
    // Asks the page to give the screen back, as Esc in it would; a page
    // that does not answer is still reported as having left.
    void leave_full_screen() override;
    void answer_resubmit(bool send) override;
    bool allow_popups() override;
    PermissionPrompt permission_prompt() const override;
    void answer_permission(PermissionChoice choice) override;
    SiteSecurity site_security() const override;
    LoginOffer login_offer() const override;
    void answer_login_offer(LoginChoice choice) override;

    // What the engine keeps of the site of an http or https address: its
    // cookies, and whether it keeps any other data (local storage,
    // IndexedDB, caches ...). `done` runs later on the interface thread,
    // never after `alive` expired.
    struct SiteData {
        unsigned cookies = 0;
        bool other = false;
    };
    using SiteDataDone = std::function<void(SiteData)>;
    static void fetch_site_data(const std::string& address, std::weak_ptr<void> alive,
                                SiteDataDone done);
    // Removes everything the engine keeps of that site, and only of it;
    // `done` gets whether it was removed.
    static void clear_site_data(const std::string& address, std::weak_ptr<void> alive,
                                ClearDone done);

    // The engine's own stand-ins for the camera and microphone, and a fixed
    // place for the location, take the machine's place (tests).
    static void use_stand_in_devices(double latitude, double longitude);

    // The encoding the page is read in: "" lets the engine decide (what the
    // page declares, else UTF-8 when its bytes are, else GB18030), or one of
    // kCharsets. A choice is kept for the page's site and holds for its
    // later pages too; choosing reloads the page from the cache.
    std::string charset() const override;
    void choose_charset(const std::string& charset) override;
    static constexpr const char* kCharsets[] = {"GB18030",   "Big5",   "UTF-8",
                                                "Shift_JIS", "EUC-KR", "windows-1252"};

    // The page's Chinese shown converted between simplified and traditional,
    // with the wording of Taiwan (of Hong Kong for a page in its Chinese):
    // toggle_chinese() converts the page, the way its text reads, and the
    // text it adds later, or puts its own text back; the choice holds for
    // the site. False from can_convert_chinese() when OpenCC's dictionaries
    // are missing.
    bool can_convert_chinese() const override;
    bool chinese_converted() const override;
    void toggle_chinese() override;

    // The items the layer adds at the end of every page's context menu, and
    // before them over a picture; their choice reaches on_context_command.
    // Both live as long as the program.
    static void set_context_menus(const MenuTemplate* page, const MenuTemplate* image);

    // Reads the QR codes in the visible part of the page and hands `done`
    // the text of the one nearest to `at` (page pixels), or nothing when
    // there is none. The reading runs off the interface thread.
    using QrDone = std::function<void(std::optional<std::string>)>;
    void read_qr_code_at(Point at, QrDone done);

    // Tests print into this PDF file instead of asking with the dialog
    // ("" brings the dialog back).
    static void set_print_file(const std::string& pdf_path);

    // "scheme://host:port" of an http or https address, the host in lower
    // case and the default port written out; "" for any other address.
    static std::string origin_of(std::string_view address);
    // The title of a document that has none of its own: the last part of
    // the path of an http, https, file or ftp address, its escapes decoded
    // ("文件.pdf"), control characters as blanks; "" when the path ends in
    // "/" or the address is of another kind.
    static std::string title_from_address(std::string_view address);

    // The browser's name and version, given to every site beside the
    // engine's in the user agent ("… Safari/605.1.15 Tarnel/1.0").
    static void set_application(const std::string& name, const std::string& version);
    // The origin whose page this control's process holds: the page's last
    // committed one, or for a control that has committed nothing yet, the one
    // its first load goes to. "" while the page is on its way to another
    // origin, whose page may end up in another process.
    std::string process_origin() const;

    // The state as last reported through the events.
    std::string title() const;
    std::string status_text() const;
    bool can_go_back() const;
    bool can_go_forward() const;
    // True while the page shows the notice of a crashed page process.
    bool shows_crash_notice() const;
    // Which page of ours stands in for the page: the notice of a crashed
    // page process, the explanation of a failed load, or the warning about
    // a site's certificate (going on takes a click on its link).
    enum class PageNotice { None, Crash, LoadError, Certificate };
    PageNotice notice() const;

    // Runs a script in the page's main frame; `done` gets the result as text,
    // or nothing when the script threw or the page went away. Never called
    // after the control is destroyed.
    using ScriptDone = std::function<void(std::optional<std::string>)>;
    void run_script(const std::string& script, ScriptDone done = {});

    // The page's back and forward list and its place in it, as the engine
    // serializes it, to keep a page across a restart or a close. "" when
    // the page has none yet.
    std::string session_state() const;
    // Goes to the page that `state` (from session_state()) was at, with its
    // back and forward list. False, with nothing loaded, when the engine
    // refuses the state (damaged, or of another engine version): the
    // caller then loads the address afresh.
    bool restore_session_state(const std::string& state);

    // Asks the page whether it may close, as leaving it would ask: true when
    // the page has a beforeunload handler and was asked; its agreement then
    // comes as on_window_closed, and a refusal as nothing. False when there
    // is nothing to ask (no handler, a notice of ours shown): the caller
    // closes the page itself.
    bool try_close();
    // Whether try_close() would ask the page.
    bool asks_before_close() const;
    // Whether the page showed its question since try_close() asked it.
    bool close_question_shown() const;
    // What keeps a hidden page awake: it plays sound, holds a question for
    // the person (whether to send a form again, or whether to leave it since
    // try_close() asked), or the person typed into one of its forms since it
    // loaded.
    bool playing_audio() const;
    bool has_pending_question() const;
    bool has_form_input() const;

    // Ends the page's process as a crash would; the page then shows the
    // notice. For a task manager and for tests.
    void terminate_page_process();

    // Applies the engine settings to every open page and to pages made later.
    static void apply_settings(const EngineSettings& settings);
    // The zoom a page starts at (1.0 its own size): pages made later start
    // there, and an open page still at the old default goes with it; one
    // the person zoomed keeps its zoom.
    static void set_default_zoom(double level);
    static double default_zoom();
    // Removes the chosen kinds of website data (all of it, of every site),
    // running the main loop until the engine is done. False on failure.
    static bool clear_website_data(unsigned types);
    // Starts the same removal and returns; `done` runs later on the
    // interface thread with the engine's answer (true: removed). With no
    // kind chosen it runs at once. Interface thread only.
    static void clear_website_data_async(unsigned types, ClearDone done);

    // Starts the engine now rather than with the first page, so that its
    // start (a tenth of a second) happens before the window is shown
    // instead of inside the first page's opening. The engine's first view
    // is made here too and, for an http or https `first_address`, a page
    // process for that site started, which the next control made with
    // nothing to share takes over. Interface thread only.
    static void prepare_engine(std::string_view first_address);

    struct State;

  private:
    WebBrowser();
    std::shared_ptr<State> s_;
};

}  // namespace platform
