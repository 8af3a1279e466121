#pragma once
// A list of text rows of fixed height that the program paints itself
// (draw_item per row). It has no scroll bar: its owners size it to its rows.
#include <string>
#include <vector>

#include "platform/window/Dc.h"
#include "platform/window/Window.h"

namespace platform {

class ListBox : public Window {
  public:
    bool create(Window* parent, const Rect& r, int id);

    int add_string(const std::string& text);
    void reset_content();
    int count() const { return static_cast<int>(items_.size()); }
    std::string text(int index) const;
    int cur_sel() const { return cur_sel_; }
    // Selects a row (-1 for none) and repaints; false for an index out of range.
    bool set_cur_sel(int index);
    int item_height() const { return item_height_; }
    void set_item_height(int h) { item_height_ = h > 0 ? h : 1; }

    // The row nearest to a point in the list's client coordinates; `outside`
    // tells whether the point lies on no row at all.
    int item_from_point(Point p, bool& outside) const;
    Rect item_rect(int index) const;

    LResult default_proc(unsigned msg, WParam wp, LParam lp) override;

  protected:
    virtual void draw_item(const DrawItemInfo& info);

  private:
    std::vector<std::string> items_;
    int cur_sel_ = -1;
    int item_height_ = 20;
};

}  // namespace platform
