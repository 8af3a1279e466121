#pragma once
// The program's dialog templates by number, in dialog units. Controls are
// listed in template order, which is also their tab order. Where a control is
// named only by its kind, it carries that kind's usual styles: push buttons,
// check boxes and framed edit boxes are tab stops.
#include "platform/window/Templates.h"
#include "resources/ImageTable.h"
#include "resources/Texts.h"

namespace resources {

using platform::ControlKind;
using platform::ControlTemplate;
using platform::DialogTemplate;
using platform::kStyleAutoHScroll;
using platform::kStyleBorder;
using platform::kStyleHidden;
using platform::kStyleTabStop;

// The templates by number.
inline constexpr int IDD_ABOUT = 100;
inline constexpr int IDD_NAV_ROW = 130;
inline constexpr int IDD_TAB_ROW = 133;
inline constexpr int IDD_FIND_ROW = 150;
inline constexpr int IDD_TITLE_ROW = 151;
inline constexpr int IDD_SET_DEFAULT = 163;
inline constexpr int IDD_UPDATE = 181;
inline constexpr int IDD_ADD_BOOKMARK = 248;
// The add-bookmark dialog of a page bookmarked already: the same controls and
// a row below them with the button that removes the bookmark.
inline constexpr int IDD_EDIT_BOOKMARK = 32940;
inline constexpr int IDD_CLEAN_BOX_TIP = 261;
inline constexpr int IDD_CLEAN_RECORDS = 262;
inline constexpr int IDD_UPDATE_TIP = 263;
inline constexpr int IDD_POPUP_ROW = 270;
inline constexpr int IDD_RESUBMIT = 271;
inline constexpr int IDD_PERMISSION_ROW = 290;
inline constexpr int IDD_SITE_PANEL = 291;
inline constexpr int IDD_LOGIN_ROW = 292;
inline constexpr int IDD_RESTORE_ROW = 272;

// A control that nothing binds.
inline constexpr int IDC_STATIC = -1;

// Navigation row (130).
inline constexpr int IDC_NAV_BACK = 1000;
inline constexpr int IDC_NAV_FORWARD = 1001;
inline constexpr int IDC_NAV_STOP = 1004;
inline constexpr int IDC_NAV_REFRESH = 1005;
inline constexpr int IDC_NAV_HOME = 1007;
inline constexpr int IDC_NAV_SEARCH_EDIT = 1015;
inline constexpr int IDC_NAV_ADD_BOOKMARK = 1029;
inline constexpr int IDC_NAV_ENGINE = 1030;
inline constexpr int IDC_NAV_SEARCH = 1012;
inline constexpr int IDC_NAV_ADDRESS = 1016;
inline constexpr int IDC_NAV_ADDRESS_LIST = 1010;

// Tab row (133).
inline constexpr int IDC_TAB_STRIP = 1014;
inline constexpr int IDC_TAB_RECYCLE = 1010;

// Caption row (151).
inline constexpr int IDC_TITLE_MENU = 1016;
inline constexpr int IDC_TITLE_MIN = 1017;
inline constexpr int IDC_TITLE_MAX = 1018;
inline constexpr int IDC_TITLE_CLOSE = 1019;

// Default-browser prompt (163).
inline constexpr int IDC_SETDEF_ICON = 1033;
inline constexpr int IDC_SETDEF_NO_PROMPT = 2011;

// Update progress (181); its stop button is IDCANCEL (2).
inline constexpr int IDC_UPDATE_PROGRESS = 1016;
inline constexpr int IDC_UPDATE_INFO = 1017;

// Add bookmark (248).
inline constexpr int IDC_BOOKMARK_NAME = 1015;
inline constexpr int IDC_BOOKMARK_DELETE = 32941;

// Clear browsing records (262).
inline constexpr int IDC_CLEAN_HISTORY = 2011;
inline constexpr int IDC_CLEAN_RECYCLE = 2012;
inline constexpr int IDC_CLEAN_COOKIES = 1034;
inline constexpr int IDC_CLEAN_TYPED = 1035;
inline constexpr int IDC_CLEAN_TEMP_FILES = 1036;
inline constexpr int IDC_CLEAN_FORM_DATA = 1037;
inline constexpr int IDC_CLEAN_PASSWORDS = 1038;
inline constexpr int IDC_CLEAN_START = 1039;
inline constexpr int IDC_CLEAN_PROGRESS = 1009;

// Find row (150).
inline constexpr int IDC_FIND_TEXT = 1040;
inline constexpr int IDC_FIND_PREV = 1041;
inline constexpr int IDC_FIND_NEXT = 1042;
inline constexpr int IDC_FIND_COUNT = 1043;
inline constexpr int IDC_FIND_CLOSE = 1044;

// Update offer (263).
inline constexpr int IDC_UPDATETIP_ICON = 1014;

// Pop-up bar (270): the notice and its two buttons.
inline constexpr int IDC_POPUP_TEXT = 1045;
inline constexpr int IDC_POPUP_ALLOW = 1046;
inline constexpr int IDC_POPUP_CLOSE = 1047;

// Bar of a site's request (290): what the site asks for and the answers.
inline constexpr int IDC_PERMISSION_TEXT = 1290;
inline constexpr int IDC_PERMISSION_ALLOW = 1291;
inline constexpr int IDC_PERMISSION_DENY = 1292;
inline constexpr int IDC_PERMISSION_CLOSE = 1293;

// Site panel (291): the site, its connection and certificate, a row per kind
// of permission (its name and a button with the answer, which a click
// changes), whether ads and trackers are blocked on the site with the button
// that makes or lifts its exception, the site's data and the button that
// clears it.
inline constexpr int IDC_SITE_HOST = 1300;
inline constexpr int IDC_SITE_CONNECTION = 1301;
inline constexpr int IDC_SITE_SUBJECT = 1302;
inline constexpr int IDC_SITE_ISSUER = 1303;
inline constexpr int IDC_SITE_DATES = 1304;
inline constexpr int IDC_SITE_DATA = 1305;
inline constexpr int IDC_SITE_CLEAR = 1306;
inline constexpr int IDC_SITE_KIND_FIRST = 1310;
inline constexpr int IDC_SITE_ANSWER_FIRST = 1320;
inline constexpr int kSitePanelRows = 10;
inline constexpr int IDC_SITE_BLOCKING = 1307;
inline constexpr int IDC_SITE_BLOCKING_SWITCH = 1308;

// Bar that offers to save a login (292).
inline constexpr int IDC_LOGIN_TEXT = 1330;
inline constexpr int IDC_LOGIN_SAVE = 1331;
inline constexpr int IDC_LOGIN_NEVER = 1332;
inline constexpr int IDC_LOGIN_LATER = 1333;
// Restore bar (272): the notice and its two buttons.
inline constexpr int IDC_RESTORE_TEXT = 1048;
inline constexpr int IDC_RESTORE_KEEP = 1049;
inline constexpr int IDC_RESTORE_DISCARD = 1050;

namespace detail {

inline constexpr ControlKind kOwnerDraw = ControlKind::OwnerDraw;
inline constexpr ControlKind kPush = ControlKind::PushButton;
inline constexpr ControlKind kDefPush = ControlKind::DefPushButton;
inline constexpr ControlKind kEdit = ControlKind::Edit;
inline constexpr ControlKind kStatic = ControlKind::Static;
inline constexpr ControlKind kIcon = ControlKind::Icon;
inline constexpr ControlKind kCheck = ControlKind::CheckBox;
inline constexpr ControlKind kProgress = ControlKind::ProgressBar;

inline constexpr unsigned kPushStyle = kStyleTabStop;
inline constexpr unsigned kRowButton = kStyleTabStop;
inline constexpr unsigned kRowEdit = kStyleAutoHScroll | kStyleTabStop;

inline constexpr ControlTemplate kAboutControls[] = {
    {kIcon, IDC_STATIC, "", 14, 14, 20, 20, 0, IDI_PROGRAM},
    {kStatic, IDC_STATIC, "Tarnel浏览器 1.0", 42, 14, 114, 8},
    {kStatic, IDC_STATIC, "一个简洁的多标签网页浏览器。", 42, 26, 114, 8},
    {kDefPush, 1, "确定", 113, 41, 50, 14, kPushStyle},
};

// The texts of the row's buttons are never shown: the buttons are bitmaps.
inline constexpr ControlTemplate kNavRowControls[] = {
    {kOwnerDraw, IDC_NAV_BACK, "后退", 8, 3, 15, 14, kRowButton},
    {kOwnerDraw, IDC_NAV_FORWARD, "前进", 25, 3, 13, 14, kRowButton},
    {kOwnerDraw, IDC_NAV_STOP, "停止", 44, 3, 12, 14, kRowButton},
    {kOwnerDraw, IDC_NAV_REFRESH, "刷新", 64, 3, 15, 14, kRowButton},
    {kOwnerDraw, IDC_NAV_HOME, "刷新", 83, 3, 15, 14, kRowButton},
    {kEdit, IDC_NAV_SEARCH_EDIT, "", 413, 3, 113, 14, kRowEdit},
    {kOwnerDraw, IDC_NAV_ADD_BOOKMARK, "历史", 107, 3, 19, 14, kRowButton},
    {kOwnerDraw, IDC_NAV_ENGINE, "列表", 393, 4, 19, 14, kRowButton},
    {kOwnerDraw, IDC_NAV_SEARCH, "搜索", 528, 3, 19, 14, kRowButton},
    {kEdit, IDC_NAV_ADDRESS, "", 153, 3, 113, 14, kRowEdit},
    {kOwnerDraw, IDC_NAV_ADDRESS_LIST, "Button1", 274, 3, 17, 14, kRowButton},
};

inline constexpr ControlTemplate kFindRowControls[] = {
    {kStatic, IDC_STATIC, "查找:", 8, 4, 22, 8},
    {kEdit, IDC_FIND_TEXT, "", 32, 2, 120, 12, kRowEdit | kStyleBorder},
    {kPush, IDC_FIND_PREV, "上一个", 158, 1, 36, 14, kPushStyle},
    {kPush, IDC_FIND_NEXT, "下一个", 198, 1, 36, 14, kPushStyle},
    {kStatic, IDC_FIND_COUNT, "", 240, 4, 60, 8},
    {kPush, IDC_FIND_CLOSE, "关闭", 304, 1, 30, 14, kPushStyle},
};

// The strip is a window of the program's class "CTBTabCtrl"; the row moves
// both controls at run time, so only their ids and kinds matter.
inline constexpr ControlTemplate kTabRowControls[] = {
    {ControlKind::Custom, IDC_TAB_STRIP, "自定义1", 0, 0, 307, 16},
    {kOwnerDraw, IDC_TAB_RECYCLE, "Button1", 392, 0, 21, 14},
};

inline constexpr ControlTemplate kTitleRowControls[] = {
    {kOwnerDraw, IDC_TITLE_MENU, "主菜单", 4, 1, 28, 12},
    {kOwnerDraw, IDC_TITLE_MAX, "+", 454, 1, 9, 8},
    {kOwnerDraw, IDC_TITLE_MIN, "—", 436, 1, 10, 9},
    {kOwnerDraw, IDC_TITLE_CLOSE, "X", 474, 1, 18, 8},
};

// The icon control has no image of its own. The question and the check box
// are as wide as their texts need at the base units (97 and 85 cut them
// off); the question reaches the prompt's right edge, so the prompt keeps its
// width of 159 and its two buttons stay centred.
inline constexpr ControlTemplate kSetDefaultControls[] = {
    {kIcon, IDC_SETDEF_ICON, "", 11, 12, 20, 20, 0, 0},
    {kStatic, IDC_STATIC, "将Tarnel浏览器设成默认浏览器？", 40, 13, 119, 8},
    {kDefPush, 1, "是(&Y)", 39, 51, 39, 13, kPushStyle},
    {kCheck, IDC_SETDEF_NO_PROMPT, "以后不再提示该消息框", 41, 28, 96, 10, kStyleTabStop},
    {kDefPush, 2, "否(&N)", 81, 51, 39, 13, kPushStyle},
};

inline constexpr ControlTemplate kUpdateControls[] = {
    {kPush, 2, "停止", 200, 57, 50, 14, kPushStyle},
    {kProgress, IDC_UPDATE_PROGRESS, "", 7, 35, 243, 14},
    {kStatic, IDC_UPDATE_INFO, "正在检测更新...", 43, 12, 117, 8},
    {kIcon, IDC_STATIC, "", 7, 7, 20, 20, 0, IDI_PROGRAM},
};

inline constexpr ControlTemplate kAddBookmarkControls[] = {
    {kDefPush, 1, "确定", 39, 46, 50, 14, kPushStyle},
    {kPush, 2, "取消", 97, 46, 50, 14, kPushStyle},
    {kStatic, IDC_STATIC, "名称", 10, 15, 17, 8},
    {kEdit, IDC_BOOKMARK_NAME, "", 30, 13, 149, 14,
     kStyleBorder | kStyleAutoHScroll | kStyleTabStop},
};

inline constexpr ControlTemplate kEditBookmarkControls[] = {
    {kDefPush, 1, "确定", 39, 46, 50, 14, kPushStyle},
    {kPush, 2, "取消", 97, 46, 50, 14, kPushStyle},
    {kStatic, IDC_STATIC, "名称", 10, 15, 17, 8},
    {kEdit, IDC_BOOKMARK_NAME, "", 30, 13, 149, 14,
     kStyleBorder | kStyleAutoHScroll | kStyleTabStop},
    {kPush, IDC_BOOKMARK_DELETE, "删除", 39, 66, 50, 14, kPushStyle},
};

inline constexpr ControlTemplate kCleanBoxTipControls[] = {
    {kDefPush, 1, "确定", 135, 45, 50, 14, kPushStyle},
    {kIcon, IDC_STATIC, "", 10, 10, 20, 20, 0, IDI_PROGRAM},
    {kStatic, IDC_STATIC, "回收站内容为空！", 45, 14, 65, 8},
    {kStatic, IDC_STATIC, "（回收站保存最近关闭的网页地址。）", 40, 30, 137, 8},
};

// The progress bar stays hidden until the clearing starts.
inline constexpr ControlTemplate kCleanRecordsControls[] = {
    {kCheck, IDC_CLEAN_HISTORY, "历史记录", 15, 15, 48, 10, kStyleTabStop},
    {kCheck, IDC_CLEAN_RECYCLE, "回收站（最近关闭的浏览页面）", 15, 28, 128, 10, kStyleTabStop},
    {kCheck, IDC_CLEAN_COOKIES, "Cookies", 15, 42, 41, 10, kStyleTabStop},
    {kCheck, IDC_CLEAN_TYPED, "地址栏输入记录", 15, 56, 72, 10, kStyleTabStop},
    {kCheck, IDC_CLEAN_TEMP_FILES, "Internet 临时文件", 15, 70, 77, 10, kStyleTabStop},
    {kCheck, IDC_CLEAN_FORM_DATA, "表单数据", 16, 84, 48, 10, kStyleTabStop},
    {kCheck, IDC_CLEAN_PASSWORDS, "网页中自动保存的密码", 16, 97, 96, 10, kStyleTabStop},
    {kDefPush, IDC_CLEAN_START, "确定", 205, 124, 50, 14, kPushStyle},
    {kProgress, IDC_CLEAN_PROGRESS, "", 16, 124, 175, 14, kStyleHidden},
};

inline constexpr ControlTemplate kUpdateTipControls[] = {
    {kIcon, IDC_UPDATETIP_ICON, "", 11, 10, 20, 20, 0, IDI_PROGRAM},
    {kDefPush, 1, "是", 47, 34, 38, 14, kPushStyle},
    // 140 wide, not 111: the question needs about 138 units at this font.
    {kStatic, IDC_STATIC, "有最新版本Tarnel浏览器，是否升级？", 36, 14, 140, 8},
    {kDefPush, 2, "否", 98, 34, 38, 14, kPushStyle},
};

// The bar under the navigation row when a page's pop-up was refused.
inline constexpr ControlTemplate kPopupRowControls[] = {
    {kStatic, IDC_POPUP_TEXT, "此网站的弹出窗口已被阻止。", 8, 4, 104, 8},
    {kPush, IDC_POPUP_ALLOW, "允许此网站的弹出窗口", 116, 1, 96, 14, kPushStyle},
    {kPush, IDC_POPUP_CLOSE, "关闭", 218, 1, 30, 14, kPushStyle},
};

// The bar under the navigation row while a site asks for a permission; the
// frame writes the request into the text.
inline constexpr ControlTemplate kPermissionRowControls[] = {
    {kStatic, IDC_PERMISSION_TEXT, "", 8, 4, 300, 8},
    {kPush, IDC_PERMISSION_ALLOW, "允许", 314, 1, 40, 14, kPushStyle},
    {kPush, IDC_PERMISSION_DENY, "拒绝", 358, 1, 40, 14, kPushStyle},
    {kPush, IDC_PERMISSION_CLOSE, "关闭", 402, 1, 30, 14, kPushStyle},
};

// The bar under the navigation row after a page's login form was sent.
inline constexpr ControlTemplate kLoginRowControls[] = {
    {kStatic, IDC_LOGIN_TEXT, "是否保存此网站的密码？", 8, 4, 104, 8},
    {kPush, IDC_LOGIN_SAVE, "保存", 116, 1, 40, 14, kPushStyle},
    {kPush, IDC_LOGIN_NEVER, "一律不", 160, 1, 40, 14, kPushStyle},
    {kPush, IDC_LOGIN_LATER, "以后再说", 204, 1, 44, 14, kPushStyle},
};

inline constexpr ControlTemplate kSitePanelControls[] = {
    {kStatic, IDC_SITE_HOST, "", 8, 7, 204, 8},
    {kStatic, IDC_SITE_CONNECTION, "", 8, 21, 204, 8},
    {kStatic, IDC_SITE_SUBJECT, "", 8, 33, 204, 8},
    {kStatic, IDC_SITE_ISSUER, "", 8, 44, 204, 8},
    {kStatic, IDC_SITE_DATES, "", 8, 55, 204, 8},
    {kStatic, IDC_STATIC, "权限", 8, 68, 100, 8},
    {kStatic, IDC_SITE_KIND_FIRST + 0, "", 14, 82, 120, 8},
    {kPush, IDC_SITE_ANSWER_FIRST + 0, "", 156, 80, 50, 12, kPushStyle},
    {kStatic, IDC_SITE_KIND_FIRST + 1, "", 14, 96, 120, 8},
    {kPush, IDC_SITE_ANSWER_FIRST + 1, "", 156, 94, 50, 12, kPushStyle},
    {kStatic, IDC_SITE_KIND_FIRST + 2, "", 14, 110, 120, 8},
    {kPush, IDC_SITE_ANSWER_FIRST + 2, "", 156, 108, 50, 12, kPushStyle},
    {kStatic, IDC_SITE_KIND_FIRST + 3, "", 14, 124, 120, 8},
    {kPush, IDC_SITE_ANSWER_FIRST + 3, "", 156, 122, 50, 12, kPushStyle},
    {kStatic, IDC_SITE_KIND_FIRST + 4, "", 14, 138, 120, 8},
    {kPush, IDC_SITE_ANSWER_FIRST + 4, "", 156, 136, 50, 12, kPushStyle},
    {kStatic, IDC_SITE_KIND_FIRST + 5, "", 14, 152, 120, 8},
    {kPush, IDC_SITE_ANSWER_FIRST + 5, "", 156, 150, 50, 12, kPushStyle},
    {kStatic, IDC_SITE_KIND_FIRST + 6, "", 14, 166, 120, 8},
    {kPush, IDC_SITE_ANSWER_FIRST + 6, "", 156, 164, 50, 12, kPushStyle},
    {kStatic, IDC_SITE_KIND_FIRST + 7, "", 14, 180, 120, 8},
    {kPush, IDC_SITE_ANSWER_FIRST + 7, "", 156, 178, 50, 12, kPushStyle},
    {kStatic, IDC_SITE_KIND_FIRST + 8, "", 14, 194, 120, 8},
    {kPush, IDC_SITE_ANSWER_FIRST + 8, "", 156, 192, 50, 12, kPushStyle},
    {kStatic, IDC_SITE_KIND_FIRST + 9, "", 14, 208, 120, 8},
    {kPush, IDC_SITE_ANSWER_FIRST + 9, "", 156, 206, 50, 12, kPushStyle},
    {kStatic, IDC_SITE_BLOCKING, "", 8, 224, 144, 8},
    {kPush, IDC_SITE_BLOCKING_SWITCH, "", 156, 222, 50, 12, kPushStyle},
    {kStatic, IDC_SITE_DATA, "", 8, 240, 204, 8},
    {kPush, IDC_SITE_CLEAR, "清除此网站的数据", 8, 253, 90, 14, kPushStyle},
    {kDefPush, 1, "关闭", 162, 253, 50, 14, kPushStyle},
};

// The bar under the navigation row over the pages of a run that ended
// without the window being closed.
inline constexpr ControlTemplate kRestoreRowControls[] = {
    {kStatic, IDC_RESTORE_TEXT, text::kRestoredNotice, 8, 4, 140, 8},
    {kPush, IDC_RESTORE_KEEP, text::kKeepRestored, 152, 1, 30, 14, kPushStyle},
    {kPush, IDC_RESTORE_DISCARD, text::kDiscardRestored, 188, 1, 30, 14, kPushStyle},
};

// The question before a form is sent again: "重新提交" (IDOK) sends it.
inline constexpr ControlTemplate kResubmitControls[] = {
    {kIcon, IDC_STATIC, "", 10, 10, 20, 20, 0, IDI_PROGRAM},
    {kStatic, IDC_STATIC, "重新提交表单？", 40, 10, 140, 8},
    {kStatic, IDC_STATIC, "重新加载会再次发送您提交过的信息。", 40, 24, 146, 8},
    {kDefPush, 1, "重新提交", 76, 44, 50, 14, kPushStyle},
    {kPush, 2, "取消", 132, 44, 50, 14, kPushStyle},
};

}  // namespace detail

inline constexpr DialogTemplate kDialogAbout{
    IDD_ABOUT, "Tarnel浏览器", "MS Shell Dlg", 8, 170, 62, detail::kAboutControls};
inline constexpr DialogTemplate kDialogNavRow{
    IDD_NAV_ROW, "", "Tahoma", 9, 718, 22, detail::kNavRowControls};
inline constexpr DialogTemplate kDialogTabRow{IDD_TAB_ROW, "", "MS Shell Dlg",         8,
                                              524,         16, detail::kTabRowControls};
// The find bar: a box, previous and next, the match count and a close button.
inline constexpr DialogTemplate kDialogFindRow{IDD_FIND_ROW, "", "MS Shell Dlg",          8,
                                               470,          16, detail::kFindRowControls};
inline constexpr DialogTemplate kDialogTitleRow{IDD_TITLE_ROW, "", "MS Shell Dlg",           8,
                                                521,           17, detail::kTitleRowControls};
inline constexpr DialogTemplate kDialogSetDefault{
    IDD_SET_DEFAULT, "默认浏览器", "MS Shell Dlg", 9, 159, 71, detail::kSetDefaultControls};
inline constexpr DialogTemplate kDialogUpdate{IDD_UPDATE, "正在更新", "MS Shell Dlg",         8,
                                              257,        78,         detail::kUpdateControls};
inline constexpr DialogTemplate kDialogAddBookmark{
    IDD_ADD_BOOKMARK, "添加到书签管理器", "MS Shell Dlg", 8, 187, 67, detail::kAddBookmarkControls};
inline constexpr DialogTemplate kDialogEditBookmark{IDD_EDIT_BOOKMARK,
                                                    "添加到书签管理器",
                                                    "MS Shell Dlg",
                                                    8,
                                                    187,
                                                    87,
                                                    detail::kEditBookmarkControls};
inline constexpr DialogTemplate kDialogCleanBoxTip{
    IDD_CLEAN_BOX_TIP, "友情提示", "MS Shell Dlg", 8, 192, 66, detail::kCleanBoxTipControls};
inline constexpr DialogTemplate kDialogCleanRecords{
    IDD_CLEAN_RECORDS, "清除历史记录", "MS Shell Dlg", 8, 262, 145, detail::kCleanRecordsControls};
inline constexpr DialogTemplate kDialogUpdateTip{
    IDD_UPDATE_TIP, "版本更新", "MS Shell Dlg", 9, 183, 55, detail::kUpdateTipControls};
inline constexpr DialogTemplate kDialogPopupRow{IDD_POPUP_ROW, "", "MS Shell Dlg",           8,
                                                470,           16, detail::kPopupRowControls};
inline constexpr DialogTemplate kDialogPermissionRow{
    IDD_PERMISSION_ROW, "", "MS Shell Dlg", 8, 470, 16, detail::kPermissionRowControls};
inline constexpr DialogTemplate kDialogLoginRow{IDD_LOGIN_ROW, "", "MS Shell Dlg",           8,
                                                470,           16, detail::kLoginRowControls};
inline constexpr DialogTemplate kDialogSitePanel{
    IDD_SITE_PANEL, "网站信息", "MS Shell Dlg", 8, 220, 274, detail::kSitePanelControls};
inline constexpr DialogTemplate kDialogRestoreRow{
    IDD_RESTORE_ROW, "", "MS Shell Dlg", 8, 470, 16, detail::kRestoreRowControls};
inline constexpr DialogTemplate kDialogResubmit{
    IDD_RESUBMIT, "Tarnel浏览器", "MS Shell Dlg", 8, 192, 66, detail::kResubmitControls};

inline constexpr const DialogTemplate* kDialogs[] = {
    &kDialogAbout,       &kDialogNavRow,        &kDialogTabRow,    &kDialogFindRow,
    &kDialogTitleRow,    &kDialogSetDefault,    &kDialogUpdate,    &kDialogAddBookmark,
    &kDialogCleanBoxTip, &kDialogCleanRecords,  &kDialogUpdateTip, &kDialogPopupRow,
    &kDialogResubmit,    &kDialogPermissionRow, &kDialogSitePanel, &kDialogLoginRow,
    &kDialogRestoreRow,
    &kDialogEditBookmark,
};

// The template with this number, or nullptr.
constexpr const DialogTemplate* dialog(int id) {
    for (const DialogTemplate* t : kDialogs) {
        if (t->id == id) {
            return t;
        }
    }
    return nullptr;
}

}  // namespace resources
