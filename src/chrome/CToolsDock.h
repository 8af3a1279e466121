#pragma once
// The frame's rebar: holds the three rows as bands and paints the skin
// behind and beside them.
#include "platform/window/Dc.h"
#include "platform/window/FrameWindow.h"

class CToolsDock : public platform::Rebar {
  public:
    int m_nBackStyle = 0;

    platform::LResult window_proc(unsigned msg, platform::WParam wp, platform::LParam lp) override;

  private:
    void OnEraseBkgnd(platform::CDC* dc);
};
