#pragma once
// The add-bookmark dialog "添加到书签管理器": the name box, preset with the
// page's title, is the only thing the user edits; the address is never shown.
#include <string>

#include "platform/window/Controls.h"
#include "platform/window/Dialog.h"

class CAddBookmark : public platform::Dialog {
  public:
    CAddBookmark();
    ~CAddBookmark() override;

    std::string m_strName;
    std::string m_strURL;
    platform::Edit m_editName;

  protected:
    void do_data_exchange() override;
    bool on_init_dialog() override;
    void on_ok() override;
};
