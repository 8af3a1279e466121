#pragma once
// The About dialog: the program's icon, two lines of text and "确定".
#include "platform/window/Dialog.h"
#include "resources/Dialogs.h"

class CAboutDlg : public platform::Dialog {
  public:
    CAboutDlg() : platform::Dialog(*resources::dialog(resources::IDD_ABOUT)) {}
};
