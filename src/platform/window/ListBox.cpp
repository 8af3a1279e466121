/*
 * Keeps text rows and one selected index, and paints them on request. Changes to rows or selection
 * call for a repaint, and the paint message then walks the rows, handing each to draw_item. Hit
 * testing and painting both work from the same fixed row height, so a point and the row drawn
 * under it agree.
 */
#include "platform/window/ListBox.h"

#include <algorithm>

namespace platform {

bool ListBox::create(Window* parent, const Rect& r, int id) {
    return create_child(parent, r, id, true);
}

int ListBox::add_string(const std::string& text) {
    items_.push_back(text);
    invalidate(false);
    return count() - 1;
}

void ListBox::reset_content() {
    items_.clear();
    // The old index would name a row that no longer exists.
    cur_sel_ = -1;
    invalidate(false);
}

std::string ListBox::text(int index) const {
    return index >= 0 && index < count() ? items_[static_cast<std::size_t>(index)] : std::string();
}

bool ListBox::set_cur_sel(int index) {
    if (index < -1 || index >= count()) {
        return false;
    }
    // Choosing the selected row again succeeds without a repaint.
    if (cur_sel_ != index) {
        cur_sel_ = index;
        invalidate(false);
    }
    return true;
}

int ListBox::item_from_point(Point p, bool& outside) const {
    if (items_.empty()) {
        outside = true;
        return 0;
    }
    Rect client = client_rect();
    // Division rounds toward zero, so a y of -5 would land on row 0 without the test. With three
    // rows of 20 pixels, y 45 gives row 2; y 70 gives 3, which is reported as outside and clamped
    // to 2.
    int row = p.y < 0 ? -1 : p.y / item_height_;
    outside = !client.contains(p) || row < 0 || row >= count();
    return std::clamp(row, 0, count() - 1);
}

Rect ListBox::item_rect(int index) const {
    int top = index * item_height_;
    return Rect{0, top, client_rect().width(), top + item_height_};
}

void ListBox::draw_item(const DrawItemInfo& info) {
    Color back = (info.item_state & ODS_SELECTED) ? RGB(51, 153, 255) : RGB(255, 255, 255);
    info.dc->fill_solid_rect(info.item_rect, back);
    info.dc->draw_text(text(info.item_id), info.item_rect, DT_SINGLELINE | DT_VCENTER);
}

LResult ListBox::default_proc(unsigned msg, WParam wp, LParam lp) {
    if (msg == WM_ERASEBKGND) {
        // For both erasing and painting, wParam carries the CDC to draw on.
        reinterpret_cast<CDC*>(wp)->fill_solid_rect(client_rect(), RGB(255, 255, 255));
        return 1;
    }
    if (msg == WM_PAINT) {
        auto* dc = reinterpret_cast<CDC*>(wp);
        for (int i = 0; i < count(); ++i) {
            DrawItemInfo info;
            info.control_id = control_id();
            info.item_id = i;
            info.item_state = i == cur_sel_ ? ODS_SELECTED : 0;
            info.dc = dc;
            info.item_rect = item_rect(i);
            draw_item(info);
        }
        return 0;
    }
    return Window::default_proc(msg, wp, lp);
}

}  // namespace platform
