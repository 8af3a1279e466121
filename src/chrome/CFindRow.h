#pragma once
// A find row the frame keeps but never shows.
#include "platform/Dialog.h"
#include "resources/Dialogs.h"

class CFindRow : public platform::Dialog {
  public:
    static constexpr int kTemplate = 150;
    CFindRow() : platform::Dialog(*resources::dialog(kTemplate)) {}
};
