#include "navbar/CNavRow.h"

#include "app/CCorvaneApp.h"
#include "app/CMainFrame.h"
#include "chrome/DrawHelpers.h"
#include "resources/Dialogs.h"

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
    m_wndAddressPop.m_nNotify = 1;
    m_wndAddressPop.CreatePopup();
    return true;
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
    CMainFrame* frame = theApp.m_pMainWnd;
    if (frame && window_rect().right >= frame->m_wndReBar.window_rect().right) {
        DrawBitmapResource(dc, cx - 8, 0, 245, true, 8, cy);
    }
}

platform::LResult CNavRow::window_proc(unsigned msg, platform::WParam wp, platform::LParam lp) {
    switch (msg) {
        case WM_ERASEBKGND:
            OnEraseBkgnd(reinterpret_cast<platform::CDC*>(wp));
            return 1;
        case WM_SIZE:
            default_proc(msg, wp, lp);
            OnSize(GET_X_LPARAM(lp));
            return 0;
        case WM_NCHITTEST:
            return OnNcHitTestRow(this, {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
        case WM_NCLBUTTONDOWN:
            OnNcLButtonDownRow(this, static_cast<int>(wp), {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
            return 0;
        default:
            return default_proc(msg, wp, lp);
    }
}
