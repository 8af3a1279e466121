#pragma once
// The offer of a newer version found by the silent check: "是" (IDOK) goes on
// to the update dialog, "否" ends it.
#include "platform/window/Dialog.h"
#include "resources/Dialogs.h"

class CUpdateTipDlg : public platform::Dialog {
  public:
    CUpdateTipDlg() : platform::Dialog(resources::kDialogUpdateTip) {}
};
