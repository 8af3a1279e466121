#pragma once
// The standard window messages, notification codes, hit-test codes and key
// codes by their usual names and numbers. The browser's windows talk to each
// other in these numbers, and its own messages (common/FrameMessages.h) are
// counted from WM_USER.
#include <cstdint>

namespace platform {
using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;
}  // namespace platform

inline constexpr unsigned WM_CREATE = 0x0001;
inline constexpr unsigned WM_DESTROY = 0x0002;
inline constexpr unsigned WM_MOVE = 0x0003;
inline constexpr unsigned WM_SIZE = 0x0005;
inline constexpr unsigned WM_SETFOCUS = 0x0007;
inline constexpr unsigned WM_KILLFOCUS = 0x0008;
inline constexpr unsigned WM_ENABLE = 0x000A;
inline constexpr unsigned WM_PAINT = 0x000F;
inline constexpr unsigned WM_CLOSE = 0x0010;
inline constexpr unsigned WM_ERASEBKGND = 0x0014;
inline constexpr unsigned WM_SHOWWINDOW = 0x0018;
inline constexpr unsigned WM_ACTIVATEAPP = 0x001C;
inline constexpr unsigned WM_SETCURSOR = 0x0020;
inline constexpr unsigned WM_GETMINMAXINFO = 0x0024;
inline constexpr unsigned WM_DRAWITEM = 0x002B;
inline constexpr unsigned WM_WINDOWPOSCHANGED = 0x0047;
inline constexpr unsigned WM_NOTIFY = 0x004E;
inline constexpr unsigned WM_NCHITTEST = 0x0084;
inline constexpr unsigned WM_NCLBUTTONDOWN = 0x00A1;
inline constexpr unsigned WM_KEYDOWN = 0x0100;
inline constexpr unsigned WM_CHAR = 0x0102;
inline constexpr unsigned WM_INITDIALOG = 0x0110;
inline constexpr unsigned WM_COMMAND = 0x0111;
inline constexpr unsigned WM_SYSCOMMAND = 0x0112;
inline constexpr unsigned WM_TIMER = 0x0113;
inline constexpr unsigned WM_INITMENUPOPUP = 0x0117;
inline constexpr unsigned WM_MOUSEMOVE = 0x0200;
inline constexpr unsigned WM_LBUTTONDOWN = 0x0201;
inline constexpr unsigned WM_LBUTTONUP = 0x0202;
inline constexpr unsigned WM_LBUTTONDBLCLK = 0x0203;
inline constexpr unsigned WM_RBUTTONDOWN = 0x0204;
inline constexpr unsigned WM_RBUTTONUP = 0x0205;
inline constexpr unsigned WM_MOUSEWHEEL = 0x020A;
// The mouse's back (XBUTTON1) and forward (XBUTTON2) buttons; the button is
// the high word of wParam.
inline constexpr unsigned WM_XBUTTONDOWN = 0x020B;
inline constexpr unsigned XBUTTON1 = 0x0001;
inline constexpr unsigned XBUTTON2 = 0x0002;
inline constexpr unsigned WM_PARENTNOTIFY = 0x0210;
inline constexpr unsigned WM_CAPTURECHANGED = 0x0215;
inline constexpr unsigned WM_MOUSELEAVE = 0x02A3;
inline constexpr unsigned WM_THEMECHANGED = 0x031A;
inline constexpr unsigned WM_CUT = 0x0300;
inline constexpr unsigned WM_COPY = 0x0301;
inline constexpr unsigned WM_PASTE = 0x0302;
inline constexpr unsigned WM_USER = 0x0400;

// WM_COMMAND notification code of a clicked button.
inline constexpr unsigned BN_CLICKED = 0;
// A check box's state: BM_GETCHECK answers it, BM_SETCHECK's wParam sets it.
inline constexpr unsigned BM_GETCHECK = 0x00F0;
inline constexpr unsigned BM_SETCHECK = 0x00F1;
inline constexpr int BST_UNCHECKED = 0;
inline constexpr int BST_CHECKED = 1;
// A progress bar's range and position. PBM_SETRANGE packs the range into
// lParam (low word the lower bound, high word the upper); PBM_SETRANGE32
// takes them in wParam and lParam; PBM_SETPOS takes the position in wParam.
// Workers send them, so the bar changes on the interface thread.
inline constexpr unsigned PBM_SETRANGE = WM_USER + 1;
inline constexpr unsigned PBM_SETPOS = WM_USER + 2;
inline constexpr unsigned PBM_SETRANGE32 = WM_USER + 6;
inline constexpr unsigned PBM_GETPOS = WM_USER + 8;
// Dialog results.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// System commands and hit-test codes of the captionless frame's edges.
inline constexpr unsigned SC_SIZE = 0xF000;
inline constexpr unsigned SC_MOVE = 0xF010;
inline constexpr unsigned SC_MINIMIZE = 0xF020;
inline constexpr unsigned SC_MAXIMIZE = 0xF030;
inline constexpr unsigned SC_CLOSE = 0xF060;
inline constexpr unsigned SC_RESTORE = 0xF120;
inline constexpr int HTNOWHERE = 0;
inline constexpr int HTCLIENT = 1;
inline constexpr int HTCAPTION = 2;
inline constexpr int HTLEFT = 10;
inline constexpr int HTRIGHT = 11;
inline constexpr int HTTOP = 12;
inline constexpr int HTTOPLEFT = 13;
inline constexpr int HTTOPRIGHT = 14;
inline constexpr int HTBOTTOM = 15;
inline constexpr int HTBOTTOMLEFT = 16;
inline constexpr int HTBOTTOMRIGHT = 17;

// Packing of two 16-bit coordinates into an LParam, as mouse messages carry them.
constexpr platform::LParam MAKELPARAM(int lo, int hi) {
    return static_cast<platform::LParam>(
        (static_cast<std::uint32_t>(static_cast<std::uint16_t>(lo))) |
        (static_cast<std::uint32_t>(static_cast<std::uint16_t>(hi)) << 16));
}
// WM_MOUSEWHEEL: one notch of the wheel, as the high word of wParam carries it;
// the low word holds MK_CONTROL while Ctrl is held.
inline constexpr int WHEEL_DELTA = 120;
inline constexpr unsigned MK_CONTROL = 0x0008;
// WM_MOUSEMOVE's wParam while the left button is held down.
inline constexpr unsigned MK_LBUTTON = 0x0001;

// The low and high 16-bit words of a message parameter: a command's id and
// its notification code, a range's two ends.
constexpr unsigned LOWORD(std::uint64_t v) {
    return static_cast<unsigned>(v & 0xFFFF);
}
constexpr unsigned HIWORD(std::uint64_t v) {
    return static_cast<unsigned>((v >> 16) & 0xFFFF);
}

constexpr int GET_X_LPARAM(platform::LParam lp) {
    return static_cast<std::int16_t>(
        static_cast<std::uint16_t>(LOWORD(static_cast<std::uint64_t>(lp))));
}
constexpr int GET_Y_LPARAM(platform::LParam lp) {
    return static_cast<std::int16_t>(
        static_cast<std::uint16_t>(HIWORD(static_cast<std::uint64_t>(lp))));
}

// WM_KEYDOWN: wParam is the key's virtual-key code, lParam the modifiers held.
inline constexpr unsigned kModShift = 0x1;
inline constexpr unsigned kModControl = 0x2;
inline constexpr unsigned kModAlt = 0x4;
inline constexpr unsigned VK_BACK = 0x08;
inline constexpr unsigned VK_TAB = 0x09;
inline constexpr unsigned VK_RETURN = 0x0D;
inline constexpr unsigned VK_ESCAPE = 0x1B;
inline constexpr unsigned VK_LEFT = 0x25;
inline constexpr unsigned VK_UP = 0x26;
inline constexpr unsigned VK_RIGHT = 0x27;
inline constexpr unsigned VK_DOWN = 0x28;
inline constexpr unsigned VK_INSERT = 0x2D;
inline constexpr unsigned VK_DELETE = 0x2E;
inline constexpr unsigned VK_NUMPAD0 = 0x60;
inline constexpr unsigned VK_ADD = 0x6B;
inline constexpr unsigned VK_SUBTRACT = 0x6D;
inline constexpr unsigned VK_F1 = 0x70;
inline constexpr unsigned VK_F5 = 0x74;
inline constexpr unsigned VK_F6 = 0x75;
inline constexpr unsigned VK_F10 = 0x79;
inline constexpr unsigned VK_F11 = 0x7A;
inline constexpr unsigned VK_F12 = 0x7B;
// The "=+" and "-_" keys of the main block.
inline constexpr unsigned VK_OEM_PLUS = 0xBB;
inline constexpr unsigned VK_OEM_MINUS = 0xBD;
