#pragma once
// The base of the rebar's three rows (caption, tab and navigation row): a
// modeless dialog on its template that ignores Enter and Esc, paints the
// window's border beside itself, and turns its outer pixels into the frame's
// sizing borders.
#include "platform/window/Dc.h"
#include "platform/window/Dialog.h"

class CSkinRow : public platform::Dialog {
  public:
    explicit CSkinRow(const platform::DialogTemplate& t);

    // WM_NCHITTEST and WM_NCLBUTTONDOWN; every other message goes to the
    // default handling.
    platform::LResult window_proc(unsigned msg, platform::WParam wp, platform::LParam lp) override;

  protected:
    void on_ok() override {}
    void on_cancel() override {}

    // Which sizing border a screen point lies on: the row's ends (none while
    // the frame is maximised).
    virtual int OnNcHitTest(platform::Point screen);

    // The window's border beside the row, from `top` down to the row's
    // bottom: the left edge, drawn past the band's margin, and, when the row
    // reaches the rebar's right end, the right edge (bitmap `rightEdge`,
    // `rightWidth` pixels wide).
    void DrawBorders(platform::CDC* dc, int top, int rightEdge, int rightWidth);
    // The background of a row under the navigation row (the find row and
    // the bars): the navigation row's bitmap, with the window's border
    // beside it. Nothing without a context.
    void DrawBarBackground(platform::CDC* dc);
};
