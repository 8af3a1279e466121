#pragma once
// A find row the frame keeps but never shows.
#include "platform/Dialog.h"
#include "resources/Dialogs.h"

class CFindRow : public platform::Dialog {
  public:
    CFindRow() : platform::Dialog(*resources::dialog(resources::IDD_FIND_ROW)) {}
};
