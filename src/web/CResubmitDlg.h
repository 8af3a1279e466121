#pragma once
// The question before a page's form is sent again, as a reload (or a step
// back or forward) of the page that answered it would: "重新提交" (IDOK)
// sends it, "取消" and Esc leave the page as it is.
#include "platform/window/Dialog.h"
#include "resources/Dialogs.h"

class CResubmitDlg : public platform::Dialog {
  public:
    CResubmitDlg() : platform::Dialog(resources::kDialogResubmit) {}
};
