#pragma once
// The frame's layout: a bar of rows at the top and one pane window filling
// the client area below it, laid out on every WM_SIZE by default_proc.
#include <vector>

#include "platform/window/Window.h"

namespace platform {

// The rebar: rows stacked as bands, one per line, each at its minimum height
// and the bar's full width. There is no gripper, so band margins are 0.
class Rebar : public Window {
  public:
    struct Margins {
        int left = 0, right = 0, top = 0, bottom = 0;
    };

    bool create(Window* frame, int id);
    // Adds a row as a band on a line of its own.
    void add_band(Window* row);
    void set_band_min_size(int band, int min_width, int min_height);
    // A hidden band takes no line; the frame lays itself out anew after.
    void show_band(int band, bool show);
    bool is_band_visible(int band) const;
    int band_count() const { return static_cast<int>(bands_.size()); }
    Window* band(int i) const { return bands_.at(static_cast<std::size_t>(i)).row; }
    Margins band_margins() const { return {}; }
    // The height the bar needs: the sum of its bands' heights.
    int bar_height() const;
    // The widest minimum of the bands.
    int min_width() const;

    LResult default_proc(unsigned msg, WParam wp, LParam lp) override;

  private:
    void layout_bands();

    struct Band {
        Window* row;
        int min_width = 0;
        int min_height = 0;
        bool visible = true;
    };
    std::vector<Band> bands_;
};

class FrameWindow : public Window {
  public:
    // The bar and the pane the frame lays out. From then on
    // on_full_screen_changed follows the window's full screen, whoever puts
    // it there or takes it back.
    void set_layout(Rebar* bar, Window* pane);
    // Hides the bar (full screen), or shows it again, and lays out anew.
    void show_bar(bool show);
    bool bar_shown() const { return bar_shown_; }
    void recalc_layout();
    // Full screen: the frame covers the whole monitor, above the desktop's
    // panels. is_full_screen answers what the window manager has done.
    void set_full_screen(bool full);
    bool is_full_screen() const;

    LResult default_proc(unsigned msg, WParam wp, LParam lp) override;

    // The window went into full screen or came out of it.
    virtual void on_full_screen_changed(bool full) { (void)full; }

  private:
    Rebar* bar_ = nullptr;
    Window* pane_ = nullptr;
    bool watching_ = false;
    bool bar_shown_ = true;
};

}  // namespace platform
