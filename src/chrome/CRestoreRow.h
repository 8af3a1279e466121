#pragma once
// The restore bar: a row below the navigation row, shown at a start that
// brought back the pages of a run that ended without the window being closed
// (a crash, a kill, a power cut). It says so and offers "保留", which keeps
// the pages and closes the bar, and "丢弃", which closes the pages brought
// back; each button is a frame command (ID_KEEP_RESTORED,
// ID_DISCARD_RESTORED), since the frame knows the pages.
#include "chrome/CBarRow.h"
#include "platform/window/Controls.h"

class CRestoreRow : public CBarRow {
  public:
    CRestoreRow();

    platform::Static m_stcText;
    platform::Button m_btnKeep;
    platform::Button m_btnDiscard;

  protected:
    void do_data_exchange() override;
};
