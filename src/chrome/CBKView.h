#pragma once
// The pane below the rebar: paints the window's left, right and bottom
// edges, lets those edges size the frame, and is the rectangle the pages lie on.
#include "platform/window/Dc.h"
#include "platform/window/Window.h"

class CBKView : public platform::Window {
  public:
    bool Create(platform::Window* frame, int id);

    // HTLEFT/HTRIGHT/HTBOTTOM and the two bottom corners within 3 pixels of
    // the edges, HTCLIENT elsewhere and always while maximised.
    int HitTest(platform::Point screen) const;

    platform::LResult window_proc(unsigned msg, platform::WParam wp, platform::LParam lp) override;

  private:
    void OnEraseBkgnd(platform::CDC* dc);
    void OnMouseMove();
};

// The edge hit test of a window rectangle, shared by the pane and the caption
// row: which of the given edges the point lies within 3 pixels of.
int EdgeHitTest(const platform::Rect& r, platform::Point p, bool top_edge, bool bottom_edge);
