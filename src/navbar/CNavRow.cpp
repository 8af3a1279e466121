#include "navbar/CNavRow.h"

#include <algorithm>

#include "app/CCorvaneApp.h"
#include "app/CMainFrame.h"
#include "app/FrameMessages.h"
#include "chrome/DrawHelpers.h"
#include "navbar/SearchEngines.h"
#include "platform/UrlHistoryStore.h"
#include "platform/core/Files.h"
#include "platform/core/Profile.h"
#include "platform/core/Text.h"
#include "records/CAddBookmark.h"
#include "resources/Dialogs.h"
#include "web/CCorvaneView.h"

namespace {
constexpr int kBack = 1000, kForward = 1001, kStop = 1004, kRefresh = 1005, kHome = 1007;
constexpr int kAddBookmark = 1029, kEngine = 1030, kSearch = 1012, kSearchBox = 1015;
constexpr int kAddressBox = 1016, kAddressList = 1010;
}  // namespace

CNavRow::CNavRow() : platform::Dialog(*resources::dialog(kTemplate)) {}
CNavRow::~CNavRow() = default;

void CNavRow::do_data_exchange() {
    bind(kBack, m_btnBack);
    bind(kForward, m_btnForward);
    bind(kStop, m_btnStop);
    bind(kRefresh, m_btnRefresh);
    bind(kHome, m_btnHome);
    bind(kAddBookmark, m_btnAddBookmark);
    bind(kEngine, m_btnEngine);
    bind(kSearch, m_btnSearch);
    bind(kSearchBox, m_editSearch);
    bind(kAddressBox, m_editAddress);
    bind(kAddressList, m_btnAddressList);
}

bool CNavRow::on_init_dialog() {
    m_btnBack.SetBitmaps(190, 188, 189, "");
    m_btnForward.SetBitmaps(175, 173, 174, "");
    m_btnStop.SetBitmaps(187, 185, 186, "");
    m_btnRefresh.SetBitmaps(181, 179, 180, "");
    m_btnHome.SetBitmaps(234, 255, 256, "");
    m_btnAddBookmark.SetBitmaps(236, 236, 191, "");
    m_btnEngine.SetBitmaps(235, 235, 235, "");
    m_btnSearch.SetBitmaps(237, 237, 237, "");
    m_btnAddressList.SetBitmaps(225, 225, 225, "");
    m_wndAddressPop.m_nNotify = kPopupTypedAddresses;
    m_wndAddressPop.CreatePopup();
    m_editAddress.set_completion([this](const std::string& typed) { return Completions(typed); });
    return true;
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
    return found;
}

void CNavRow::OnSize(int cx) {
    if (!m_editAddress.has_window()) {
        return;
    }
    m_editAddress.move_window(220, 10, cx - 554, 18, true);
    m_btnAddressList.move_window(cx - 329, 5, 25, 25, true);
    m_btnEngine.move_window(cx - 284, 5, 35, 25, true);
    m_editSearch.move_window(cx - 246, 10, 180, 18, true);
    m_btnSearch.move_window(cx - 64, 5, 48, 25, true);
}

void CNavRow::OnEraseBkgnd(platform::CDC* dc) {
    if (!dc) {
        return;
    }
    platform::Rect r = client_rect();
    int cx = r.width(), cy = r.height();
    // The strip and the two box frames are composed off screen and copied
    // in one go, so the boxes never flicker over a half-drawn background.
    if (auto mem = platform::CDC::create_memory(cx, cy)) {
        DrawBitmapResource(mem.get(), 0, 0, 233, true, cx, cy);
        DrawBitmapResource(mem.get(), cx - 254, 5, 242, true, 224, 25);
        DrawBitmapResource(mem.get(), 215, 5, 242, true, cx - 534, 25);
        dc->bit_blt(0, 0, cx, cy, *mem, 0, 0);
    }
    DrawBitmapResource(dc, -theApp.m_nBandLeftMargin, 0, 244, true, 8, cy);
    if (RowReachesRebarRight(this)) {
        DrawBitmapResource(dc, cx - 8, 0, 245, true, 8, cy);
    }
}

void CNavRow::OnBack() {
    platform::send_message(theApp.m_pMainWnd, WM_PAGE_COMMAND, kPageBack, 0);
}
void CNavRow::OnForward() {
    platform::send_message(theApp.m_pMainWnd, WM_PAGE_COMMAND, kPageForward, 0);
}
void CNavRow::OnStop() {
    platform::send_message(theApp.m_pMainWnd, WM_PAGE_COMMAND, kPageStop, 0);
}
void CNavRow::OnRefresh() {
    platform::send_message(theApp.m_pMainWnd, WM_PAGE_COMMAND, kPageReload, 0);
}
void CNavRow::OnHome() {
    std::string host = HomePageHost();
    platform::send_message(theApp.m_pMainWnd, WM_OPEN_ADDRESS,
                           reinterpret_cast<platform::WParam>(&host), kOpenNavigate);
}

void CNavRow::OnSearch() {
    platform::send_message(theApp.m_pMainWnd, WM_OPEN_ADDRESS, 0, kOpenSearchBox);
}

void CNavRow::OnAddBookmark() {
    CMainFrame* frame = theApp.m_pMainWnd;
    CCorvaneView* view = frame ? frame->GetSelectedView() : nullptr;
    if (!view) {
        return;
    }
    CAddBookmark dlg;
    dlg.m_strName = view->m_strPageTitle;
    dlg.m_strURL = view->m_strPageURL;
    dlg.do_modal(frame);
}

void CNavRow::ShowPopupList(CPopWnd* pop, const std::vector<std::string>& items,
                            const platform::Rect& rc) {
    int rows = static_cast<int>(std::min<std::size_t>(items.size(), 30));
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
    ShowPopupList(&m_wndEnginePop, engines,
                  platform::Rect{b.left, b.bottom + 2, b.left + 244, b.bottom + 2});
    m_editSearch.set_focus();
}

void CNavRow::OnAddressList() {
    platform::Rect box = m_editAddress.window_rect();
    LoadTypedUrls();
    ShowPopupList(&m_wndAddressPop, m_arrTypedUrls,
                  platform::Rect{box.left - 33, box.bottom + 4, box.right + 30, box.bottom + 4});
    m_editAddress.set_focus();
}

// "COUNT" and "NO0", "NO1" … of section "URLS" in "Input.ini".
static const platform::NumberedKeys kTypedList{"URLS", "COUNT", "NO", {""}};

void CNavRow::LoadTypedUrls() {
    m_arrTypedUrls.clear();
    m_bTypedLoaded = true;
    // One parse, bounded by the keys present: a key missing from the file is
    // left out rather than read as an empty address, so a damaged "COUNT"
    // cannot make a list of that many empty entries.
    for (platform::NumberedEntry& entry :
         platform::profile_read_list(kTypedList, 2047, theApp.m_strInputIni)) {
        m_arrTypedUrls.push_back(std::move(entry.values.front()));
    }
}

void CNavRow::WriteTypedUrls() {
    std::vector<std::vector<std::string>> rows;
    rows.reserve(m_arrTypedUrls.size());
    for (const std::string& url : m_arrTypedUrls) {
        rows.push_back({url});
    }
    platform::profile_write_list(kTypedList, rows, theApp.m_strInputIni);
}

void CNavRow::StoreTypedUrl(const std::string& url) {
    if (!m_bTypedLoaded) {
        LoadTypedUrls();
    }
    auto it = std::find(m_arrTypedUrls.begin(), m_arrTypedUrls.end(), url);
    if (it != m_arrTypedUrls.end()) {
        m_arrTypedUrls.erase(it);
    }
    m_arrTypedUrls.insert(m_arrTypedUrls.begin(), url);
    WriteTypedUrls();
    m_wndAddressPop.ResetItems();
    for (const std::string& typed : m_arrTypedUrls) {
        m_wndAddressPop.AddItem(typed);
    }
}

void CNavRow::ClearTypedUrls() {
    m_arrTypedUrls.clear();
    m_bTypedLoaded = true;
    m_wndAddressPop.ResetItems();
    platform::delete_file(theApp.m_strInputIni);
}

void CNavRow::OnCommand(int id) {
    switch (id) {
        case kBack:
            OnBack();
            break;
        case kForward:
            OnForward();
            break;
        case kStop:
            OnStop();
            break;
        case kRefresh:
            OnRefresh();
            break;
        case kHome:
            OnHome();
            break;
        case kSearch:
            OnSearch();
            break;
        case kAddBookmark:
            OnAddBookmark();
            break;
        case kEngine:
            OnEngineList();
            break;
        case kAddressList:
            OnAddressList();
            break;
        default:
            break;
    }
}

bool CNavRow::SelectOnFirstClick(platform::Edit& box, platform::Point screen) {
    if (!box.window_rect().contains(screen) || box.has_focus()) {
        return false;
    }
    box.set_focus();
    box.set_sel(0, -1);
    box.scroll_caret();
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
        if (focus == &m_editSearch) {
            platform::send_message(theApp.m_pMainWnd, WM_OPEN_ADDRESS, 0, kOpenSearchBox);
        }
        if (focus == &m_editAddress) {
            platform::post_message(theApp.m_pMainWnd, WM_OPEN_ADDRESS, 0, kOpenAddressBox);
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
    return platform::Dialog::pre_translate_message(msg, wp, lp);
}

platform::LResult CNavRow::window_proc(unsigned msg, platform::WParam wp, platform::LParam lp) {
    switch (msg) {
        case WM_COMMAND:
            OnCommand(static_cast<int>(wp & 0xFFFF));
            return 0;
        case WM_ERASEBKGND:
            OnEraseBkgnd(reinterpret_cast<platform::CDC*>(wp));
            return 1;
        case WM_SIZE:
            default_proc(msg, wp, lp);
            OnSize(GET_X_LPARAM(lp));
            return 0;
        default: {
            platform::LResult result = 0;
            return OnNcMessageRow(this, msg, wp, lp, result) ? result : default_proc(msg, wp, lp);
        }
    }
}
