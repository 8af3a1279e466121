#include "navbar/CNavRow.h"

#include <algorithm>
#include <mutex>

#include "chrome/DrawHelpers.h"
#include "common/CAppShared.h"
#include "common/CURLRecords.h"
#include "common/FrameCommands.h"
#include "common/FrameMessages.h"
#include "common/ProfileKeys.h"
#include "common/SearchEngines.h"
#include "platform/core/Files.h"
#include "platform/core/PinyinIndex.h"
#include "platform/core/PinyinReadings.h"
#include "platform/core/PrivateBrowsing.h"
#include "platform/core/Profile.h"
#include "platform/core/Text.h"
#include "platform/core/WorkerPool.h"
#include "platform/services/UrlHistoryStore.h"
#include "resources/Dialogs.h"
#include "resources/ImageTable.h"
#include "resources/Texts.h"

CNavRow::CNavRow() : CSkinRow(*resources::dialog(resources::IDD_NAV_ROW)) {}
CNavRow::~CNavRow() = default;

void CNavRow::do_data_exchange() {
    bind(resources::IDC_NAV_BACK, m_btnBack);
    bind(resources::IDC_NAV_FORWARD, m_btnForward);
    bind(resources::IDC_NAV_STOP, m_btnStop);
    bind(resources::IDC_NAV_REFRESH, m_btnRefresh);
    bind(resources::IDC_NAV_HOME, m_btnHome);
    bind(resources::IDC_NAV_ADD_BOOKMARK, m_btnAddBookmark);
    bind(resources::IDC_NAV_ENGINE, m_btnEngine);
    bind(resources::IDC_NAV_SEARCH, m_btnSearch);
    bind(resources::IDC_NAV_SEARCH_EDIT, m_editSearch);
    bind(resources::IDC_NAV_ADDRESS, m_editAddress);
    bind(resources::IDC_NAV_ADDRESS_LIST, m_btnAddressList);
}

bool CNavRow::on_init_dialog() {
    using namespace resources;
    ShowBackForward(true, true);
    ShowLoading(true);
    m_btnRefresh.SetBitmaps(IDB_REFRESH, IDB_REFRESH_HOVER, IDB_REFRESH_PRESSED, "");
    m_btnHome.SetBitmaps(IDB_HOME, IDB_HOME_HOVER, IDB_HOME_PRESSED, "");
    m_btnAddBookmark.SetBitmaps(IDB_ADD_BOOKMARK, IDB_ADD_BOOKMARK, IDB_ADD_BOOKMARK_PRESSED, "");
    m_btnEngine.SetBitmaps(IDB_ENGINE_CHOOSER, IDB_ENGINE_CHOOSER, IDB_ENGINE_CHOOSER, "");
    m_btnSearch.SetBitmaps(IDB_SEARCH, IDB_SEARCH, IDB_SEARCH, "");
    m_btnAddressList.SetBitmaps(IDB_ADDRESS_LIST, IDB_ADDRESS_LIST, IDB_ADDRESS_LIST, "");
    m_wndAddressPop.m_nNotify = kPopupTypedAddresses;
    m_wndAddressPop.CreatePopup();
    m_editAddress.set_completion([this](const std::string& typed) { return Completions(typed); });
    // The index of titles is made now, off this thread, so that the first
    // letters typed (or a text pasted) already find titles by their pinyin.
    PinyinCompletions(std::string(), 0);
    m_editAddress.set_mark_handler(
        [] { platform::post_message(App().m_pMainWnd, WM_COMMAND, ID_SITE_PANEL, 0); });
    return true;
}

void CNavRow::ShowBackForward(bool canGoBack, bool canGoForward) {
    using namespace resources;
    m_btnBack.enable_window(canGoBack);
    if (canGoBack) {
        m_btnBack.SetBitmaps(IDB_BACK, IDB_BACK_HOVER, IDB_BACK_PRESSED, "");
    } else {
        // One image fills all three slots, so a disabled button looks the same under the pointer
        // or when pressed.
        m_btnBack.SetBitmaps(IDB_BACK_DISABLED, IDB_BACK_DISABLED, IDB_BACK_DISABLED, "");
    }
    m_btnForward.enable_window(canGoForward);
    if (canGoForward) {
        m_btnForward.SetBitmaps(IDB_FORWARD, IDB_FORWARD_HOVER, IDB_FORWARD_PRESSED, "");
    } else {
        m_btnForward.SetBitmaps(IDB_FORWARD_DISABLED, IDB_FORWARD_DISABLED, IDB_FORWARD_DISABLED,
                                "");
    }
}

void CNavRow::ShowBookmarked(bool bookmarked) {
    using namespace resources;
    if (bookmarked == m_bBookmarked) {
        return;
    }
    m_bBookmarked = bookmarked;
    // The filled star is the pressed face; pressing it then shows it as it is.
    const int normal = bookmarked ? IDB_ADD_BOOKMARK_PRESSED : IDB_ADD_BOOKMARK;
    m_btnAddBookmark.SetBitmaps(normal, normal, IDB_ADD_BOOKMARK_PRESSED, "");
    m_btnAddBookmark.invalidate(false);
}

void CNavRow::ShowLoading(bool loading) {
    using namespace resources;
    m_btnStop.enable_window(loading);
    if (loading) {
        m_btnStop.SetBitmaps(IDB_STOP, IDB_STOP_HOVER, IDB_STOP_PRESSED, "");
    } else {
        m_btnStop.SetBitmaps(IDB_STOP_DISABLED, IDB_STOP_DISABLED, IDB_STOP_DISABLED, "");
    }
}

void CNavRow::ShowSecurity(platform::PageSecurity security) {
    using platform::PageSecurity;
    struct Mark {
        PageSecurity security;
        int icon;
        const char* tip;
    };
    static constexpr Mark kMarks[] = {
        {PageSecurity::Secure, resources::IDI_SECURE, resources::text::kSecureConnection},
        {PageSecurity::Plain, resources::IDI_PLAIN, resources::text::kPlainConnection},
        {PageSecurity::CertificatePassed, resources::IDI_CERTIFICATE_PASSED,
         resources::text::kCertificatePassed},
    };
    for (const Mark& mark : kMarks) {
        if (mark.security == security) {
            m_editAddress.set_mark(mark.icon, mark.tip);
            return;
        }
    }
    m_editAddress.set_mark(0, "");
}

std::string CNavRow::AddressText() const {
    return m_editAddress.text();
}

void CNavRow::SetAddressText(const std::string& text) {
    m_editAddress.set_text(text);
}

void CNavRow::ShowAddress(const std::string& address) {
    const bool selected = m_editAddress.has_focus() &&
                          (m_editAddress.whole_text_selected() ||
                           (m_editAddress.text().empty() && !m_editAddress.get_modify()));
    m_editAddress.set_text(address);
    if (selected) {
        m_editAddress.set_sel(0, -1);
    }
}

bool CNavRow::AddressBeingEdited() const {
    return m_editAddress.is_focus_of_top_level() && m_editAddress.get_modify();
}

void CNavRow::EndAddressEdit() {
    m_editAddress.set_modify(false);
}

void CNavRow::FocusAddress() {
    m_editAddress.set_focus();
    m_editAddress.set_sel(0, -1);
}

void CNavRow::SelectAddress() {
    m_editAddress.set_sel(0, -1);
}

bool CNavRow::AddressHasFocus() const {
    return platform::Window::focus_window() == &m_editAddress;
}

bool CNavRow::AddressCompletionShown() const {
    return m_editAddress.completion_shown();
}

std::string CNavRow::SearchText() const {
    return m_editSearch.text();
}

void CNavRow::FocusSearch() {
    m_editSearch.set_focus();
    m_editSearch.set_sel(0, -1);
}

bool CNavRow::SearchHasFocus() const {
    return platform::Window::focus_window() == &m_editSearch;
}

bool CNavRow::CopyOrPasteInBox(bool copy) {
    platform::Window* focus = platform::Window::focus_window();
    for (platform::Edit* box : {&m_editAddress, &m_editSearch}) {
        if (focus == box) {
            platform::send_message(box, copy ? WM_COPY : WM_PASTE, 0, 0);
            return true;
        }
    }
    return false;
}

bool CNavRow::IsAddressList(const CPopWnd* pop) const {
    return pop == &m_wndAddressPop;
}

void CNavRow::HideLists() {
    // Each list is hidden on its own: one that was never created has
    // nothing to hide, and must not keep the other open.
    m_wndEnginePop.show_window(false);
    m_wndAddressPop.show_window(false);
}

void CNavRow::ShowChosenEngine() {
    m_btnEngine.invalidate(true);
}

struct CNavRow::TitleIndex {
    std::mutex mutex;
    std::shared_ptr<const platform::PinyinIndex> index;
    std::chrono::steady_clock::time_point made{};
    bool making = false;
    // One thread, so that one index is made at a time.
    platform::WorkerPool worker{1};
};

namespace {

// How old the index of titles may be before a keystroke asks for a new
// one: the pages visited meanwhile are found from then on.
constexpr std::chrono::seconds kTitleIndexAge{5};

// Bookmarks first, then the history, most recent first.
std::shared_ptr<const platform::PinyinIndex> make_title_index() {
    std::vector<platform::PinyinIndex::Entry> entries;
    {
        auto lock = theRecords.Lock();
        for (const CURLItem& b : theRecords.m_arrBookmarks) {
            entries.push_back({b.m_strURL, b.m_strTitle});
        }
    }
    platform::UrlHistoryStore::user().for_each([&](const platform::UrlHistoryEntry& e) {
        entries.push_back({e.url, e.title});
    });
    return std::make_shared<const platform::PinyinIndex>(entries,
                                                         platform::PinyinReadings::shared());
}

}  // namespace

std::vector<std::string> CNavRow::PinyinCompletions(const std::string& typed, std::size_t limit) {
    if (!m_titles) {
        m_titles = std::make_shared<TitleIndex>();
    }
    std::shared_ptr<const platform::PinyinIndex> index;
    {
        std::lock_guard lock(m_titles->mutex);
        index = m_titles->index;
        const auto now = std::chrono::steady_clock::now();
        if (!m_titles->making && (!index || now - m_titles->made > kTitleIndexAge)) {
            m_titles->making = true;
            m_titles->made = now;
            // The worker holds the slot, not the row: a row destroyed
            // meanwhile waits for it in the pool's destructor.
            TitleIndex* slot = m_titles.get();
            m_titles->worker.post([slot] {
                auto made = make_title_index();
                std::lock_guard done(slot->mutex);
                slot->index = std::move(made);
                slot->making = false;
            });
        }
    }
    return index ? index->find(typed, limit) : std::vector<std::string>();
}

std::vector<std::string> CNavRow::Completions(const std::string& typed) {
    constexpr std::size_t kShown = 10;
    if (!m_bTypedLoaded) {
        LoadTypedUrls();
    }
    std::vector<std::string> found;
    auto add = [&](const std::string& url) {
        if (found.size() < kShown && std::find(found.begin(), found.end(), url) == found.end()) {
            found.push_back(url);
        }
    };
    // What the user typed before comes first, then the pages visited.
    for (const std::string& url : m_arrTypedUrls) {
        if (platform::ifind_ascii(url, typed) == 0) {
            add(url);
        }
    }
    for (const std::string& url : platform::UrlHistoryStore::user().suggest(typed, kShown)) {
        add(url);
    }
    if (found.size() < kShown) {
        for (const std::string& url : PinyinCompletions(typed, kShown)) {
            add(url);
        }
    }
    return found;
}

int CNavRow::SearchGivesUp(int cx) {
    const int address = cx - 554;
    return std::clamp(kMinAddressWidth - address, 0, kSearchWidth - kMinSearchWidth);
}

void CNavRow::OnSize(int cx) {
    if (!m_editAddress.has_window()) {
        return;
    }
    // In a wide row the address box is the only part that grows; in a narrow
    // one (a small window, or a 640-pixel screen at twice the density) it
    // would shrink to a few characters while the search box kept its 180, so
    // the search box gives it part of its width and everything between them
    // moves right by as much.
    const int g = SearchGivesUp(cx);
    m_editAddress.move_window(220, 10, cx - 554 + g, 18, true);
    m_btnAddressList.move_window(cx - 329 + g, 5, 25, 25, true);
    m_btnEngine.move_window(cx - 284 + g, 5, 35, 25, true);
    m_editSearch.move_window(cx - 246 + g, 10, kSearchWidth - g, 18, true);
    m_btnSearch.move_window(cx - 64, 5, 48, 25, true);
}

void CNavRow::OnEraseBkgnd(platform::CDC* dc) {
    if (!dc) {
        return;
    }
    platform::Rect r = client_rect();
    int cx = r.width(), cy = r.height();
    const int g = SearchGivesUp(cx);
    // The strip and the two box frames are composed off screen and copied
    // in one go, so the boxes never flicker over a half-drawn background.
    if (auto mem = platform::CDC::create_memory(cx, cy)) {
        DrawBitmapResource(mem.get(), 0, 0, resources::IDB_NAV_ROW, true, cx, cy);
        DrawBitmapResource(mem.get(), cx - 254 + g, 5, resources::IDB_BOX_FRAME, true, 224 - g, 25);
        DrawBitmapResource(mem.get(), 215, 5, resources::IDB_BOX_FRAME, true, cx - 534 + g, 25);
        dc->bit_blt(0, 0, cx, cy, *mem, 0, 0);
    }
    DrawBorders(dc, 0, resources::IDB_EDGE_RIGHT, resources::kWindowBorder);
}

void CNavRow::OnBack() {
    platform::send_message(App().m_pMainWnd, WM_PAGE_COMMAND, kPageBack, 0);
}
void CNavRow::OnForward() {
    platform::send_message(App().m_pMainWnd, WM_PAGE_COMMAND, kPageForward, 0);
}
void CNavRow::OnStop() {
    platform::send_message(App().m_pMainWnd, WM_PAGE_COMMAND, kPageStop, 0);
}
void CNavRow::OnRefresh() {
    platform::send_message(App().m_pMainWnd, WM_PAGE_COMMAND, kPageReload, 0);
}
void CNavRow::OnHome() {
    std::string host = HomePageHost();
    // The message carries the address of a local string, so it must be sent, not posted: the
    // string has to live until the frame has handled it.
    platform::send_message(App().m_pMainWnd, WM_OPEN_ADDRESS,
                           reinterpret_cast<platform::WParam>(&host), kOpenNavigate);
}

void CNavRow::OnSearch() {
    platform::send_message(App().m_pMainWnd, WM_OPEN_ADDRESS, 0, kOpenSearchBox);
}

// The dialog is the frame's, which knows the selected page: the button asks
// for it the way the frame's own command does.
void CNavRow::OnAddBookmark() {
    platform::send_message(App().m_pMainWnd, WM_COMMAND, ID_ADD_BOOKMARK, 0);
}

void CNavRow::ShowPopupList(CPopWnd* pop, const std::vector<std::string>& items,
                            const platform::Rect& rc) {
    // Limits only the number of rows passed along; the list itself still receives every item.
    int rows = static_cast<int>(std::min(items.size(), CPopWnd::kMaxRows));
    pop->ShowList(items, rc, rows);
}

void CNavRow::OnEngineList() {
    platform::Rect b = m_btnEngine.window_rect();
    std::vector<std::string> engines;
    for (int i = 0; i < kEngineCount; ++i) {
        engines.emplace_back(EngineName(i));
    }
    m_wndEnginePop.m_nNotify = kPopupEngines;
    m_wndEnginePop.m_list.m_nIconMode = CListBoxEx::kEngineIcons;
    // Top and bottom are equal, so the rectangle gives just the position and a width of 244; the
    // row count is passed separately.
    ShowPopupList(&m_wndEnginePop, engines,
                  platform::Rect{b.left, b.bottom + 2, b.left + 244, b.bottom + 2});
    // Escape closes this list only while the search box has the focus, as pre_translate_message
    // pairs the two.
    m_editSearch.set_focus();
}

void CNavRow::OnAddressList() {
    platform::Rect box = m_editAddress.window_rect();
    // Reads the file again at each opening, even if the addresses are already loaded.
    LoadTypedUrls();
    // The list is wider than the box: with the box at 220 to 666 within the row, it spans 187 to
    // 696, ending level with the list button.
    ShowPopupList(&m_wndAddressPop, m_arrTypedUrls,
                  platform::Rect{box.left - 33, box.bottom + 4, box.right + 30, box.bottom + 4});
    m_editAddress.set_focus();
}

namespace {

// Puts `url` first in `list`, in place of the same address further down:
// "example.com" and "http://example.com" are one address, and the form
// typed last stays.
void PutFirst(std::vector<std::string>& list, const std::string& url) {
    std::erase_if(list, [&](const std::string& typed) { return SameTypedAddress(typed, url); });
    list.insert(list.begin(), url);
}

}  // namespace

void CNavRow::LoadTypedUrls() {
    m_arrTypedUrls.clear();
    m_bTypedLoaded = true;
    // One parse, bounded by the keys present: a key missing from the file is
    // left out rather than read as an empty address, so a damaged "COUNT"
    // cannot make a list of that many empty entries.
    for (platform::NumberedEntry& entry : platform::profile_read_list(
             profile::kTypedUrls, profile::kValueChars, App().m_strInputIni)) {
        m_arrTypedUrls.push_back(std::move(entry.values.front()));
    }
    for (const std::string& url : m_arrUnsavedTypedUrls) {
        PutFirst(m_arrTypedUrls, url);
    }
}

void CNavRow::WriteTypedUrls() {
    // A private window keeps the addresses typed in it for the run only.
    if (platform::private_browsing()) {
        return;
    }
    // The addresses go on top of what the file holds at the moment of the
    // write, so what another writer stored there meanwhile stays.
    std::vector<std::string> stored;
    const int error = platform::profile_update_list(
        profile::kTypedUrls, profile::kValueChars, App().m_strInputIni,
        platform::ListWithoutCount::Empty,
        [&](std::vector<platform::NumberedEntry> entries, bool exists) {
            // A file that is gone took addresses this run still offers:
            // they are written again rather than lost.
            if (!exists) {
                stored = m_arrTypedUrls;
            } else {
                stored.clear();
                for (platform::NumberedEntry& entry : entries) {
                    stored.push_back(std::move(entry.values.front()));
                }
            }
            for (const std::string& url : m_arrUnsavedTypedUrls) {
                PutFirst(stored, url);
            }
            std::vector<std::vector<std::string>> rows;
            rows.reserve(stored.size());
            for (const std::string& url : stored) {
                rows.push_back({url});
            }
            return rows;
        });
    // Unwritten addresses stay in the list and are written with the next.
    if (error == 0) {
        m_arrUnsavedTypedUrls.clear();
        m_arrTypedUrls = std::move(stored);
    }
}

void CNavRow::StoreTypedUrl(const std::string& url) {
    if (!m_bTypedLoaded) {
        LoadTypedUrls();
    }
    // The profile reads a value back in a buffer of kValueChars: a longer
    // address would come back cut into another one.
    if (platform::utf8_length(url) > profile::kValueChars) {
        return;
    }
    PutFirst(m_arrTypedUrls, url);
    m_arrUnsavedTypedUrls.push_back(url);
    WriteTypedUrls();
    m_wndAddressPop.ResetItems();
    for (const std::string& typed : m_arrTypedUrls) {
        m_wndAddressPop.AddItem(typed);
    }
}

void CNavRow::ClearTypedUrls() {
    m_arrTypedUrls.clear();
    m_arrUnsavedTypedUrls.clear();
    m_bTypedLoaded = true;
    m_wndAddressPop.ResetItems();
    platform::delete_file(App().m_strInputIni);
}

void CNavRow::OnCommand(int id) {
    switch (id) {
        case resources::IDC_NAV_BACK:
            OnBack();
            break;
        case resources::IDC_NAV_FORWARD:
            OnForward();
            break;
        case resources::IDC_NAV_STOP:
            OnStop();
            break;
        case resources::IDC_NAV_REFRESH:
            OnRefresh();
            break;
        case resources::IDC_NAV_HOME:
            OnHome();
            break;
        case resources::IDC_NAV_SEARCH:
            OnSearch();
            break;
        case resources::IDC_NAV_ADD_BOOKMARK:
            OnAddBookmark();
            break;
        case resources::IDC_NAV_ENGINE:
            OnEngineList();
            break;
        case resources::IDC_NAV_ADDRESS_LIST:
            OnAddressList();
            break;
        default:
            break;
    }
}

bool CNavRow::SelectOnFirstClick(platform::Edit& box, platform::Point screen) {
    // A box that already has the focus is left alone, so the click reaches it and places the
    // caret.
    if (!box.window_rect().contains(screen) || box.has_focus()) {
        return false;
    }
    box.set_focus();
    box.set_sel(0, -1);
    box.scroll_caret();
    // True makes the caller swallow the click, which would otherwise undo the selection by placing
    // the caret.
    return true;
}

bool CNavRow::pre_translate_message(unsigned msg, platform::WParam wp, platform::LParam lp) {
    if (msg == WM_KEYDOWN && wp == VK_ESCAPE) {
        // Esc closes the list that the focused box opened; any other Esc is
        // the frame's, so the dialog manager must not swallow it.
        platform::Window* focus = platform::Window::focus_window();
        for (auto [box, list] : {std::pair{&m_editAddress, &m_wndAddressPop},
                                 std::pair{&m_editSearch, &m_wndEnginePop}}) {
            if (focus == box && list->is_visible()) {
                list->show_window(false);
                return true;
            }
        }
        return false;
    }
    if (msg == WM_KEYDOWN && wp == VK_RETURN) {
        platform::Window* focus = platform::Window::focus_window();
        // The focus was read before either message goes out, so a focus change made while the
        // search is handled cannot trigger the address branch too.
        if (focus == &m_editSearch) {
            platform::send_message(App().m_pMainWnd, WM_OPEN_ADDRESS, 0, kOpenSearchBox);
        }
        if (focus == &m_editAddress) {
            // Posted, unlike the search above, so the frame acts on it only after this key message
            // has been dealt with.
            platform::post_message(App().m_pMainWnd, WM_OPEN_ADDRESS, 0, kOpenAddressBox);
        }
        return false;
    }
    if (msg == WM_LBUTTONDOWN) {
        // The first click into a box selects all of it; later ones place the caret.
        platform::Point p = platform::Window::cursor_pos();
        if (SelectOnFirstClick(m_editAddress, p)) {
            return true;
        }
        if (!m_editAddress.window_rect().contains(p) && SelectOnFirstClick(m_editSearch, p)) {
            return true;
        }
    }
    return CSkinRow::pre_translate_message(msg, wp, lp);
}

platform::LResult CNavRow::window_proc(unsigned msg, platform::WParam wp, platform::LParam lp) {
    switch (msg) {
        case WM_COMMAND:
            OnCommand(static_cast<int>(LOWORD(wp)));
            return 0;
        case WM_ERASEBKGND:
            OnEraseBkgnd(reinterpret_cast<platform::CDC*>(wp));
            return 1;
        case WM_SIZE:
            default_proc(msg, wp, lp);
            OnSize(GET_X_LPARAM(lp));
            return 0;
        default:
            return CSkinRow::window_proc(msg, wp, lp);
    }
}
