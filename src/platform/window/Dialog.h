#pragma once
// Dialogs built from templates: modeless rows (child windows of the frame)
// and modal dialogs (their own top-level window and a nested main loop that
// ends with IDOK or IDCANCEL). Controls are created from the template; a
// subclass binds its own control objects by id in do_data_exchange() so the
// controls' messages reach them.
#include <map>
#include <memory>
#include <vector>

#include "platform/window/Templates.h"
#include "platform/window/Window.h"

namespace platform {

class Dialog : public Window {
  public:
    explicit Dialog(const DialogTemplate& t);
    ~Dialog() override;

    // A modeless child of `parent` at (0, 0), sized from the template.
    // do_data_exchange, then WM_INITDIALOG (on_init_dialog) run inside.
    bool create(Window* parent);
    // Runs the dialog modally over `owner` (may be null); returns the value
    // given to end_dialog, IDCANCEL when the window is closed.
    int do_modal(Window* owner);
    void end_dialog(int result);
    bool is_modal() const { return modal_loop_ != nullptr; }
    // The dialogs running modally now, the first opened first (for tests).
    static std::vector<Dialog*> modal_dialogs();

    // The control with this id, or nullptr.
    Window* item(int id) const;
    // The state of the check box with this id; false for none.
    bool is_dlg_button_checked(int id) const;
    void check_dlg_button(int id, bool checked);
    const DialogTemplate& dialog_template() const { return template_; }
    // The template's size in pixels.
    Size template_size() const;
    // A template rectangle (dialog units) in pixels.
    Rect map_dialog_rect(int x, int y, int cx, int cy) const;

    LResult default_proc(unsigned msg, WParam wp, LParam lp) override;
    bool pre_translate_message(unsigned msg, WParam wp, LParam lp) override;

  protected:
    // Binds a control object to a template id; only valid inside do_data_exchange.
    void bind(int id, Window& control);
    virtual void do_data_exchange() {}
    virtual bool on_init_dialog() { return true; }
    // Enter and Escape (and the buttons IDOK and IDCANCEL) end a modal dialog.
    virtual void on_ok();
    virtual void on_cancel();

  private:
    bool create_controls();

    const DialogTemplate& template_;
    std::map<int, Window*> bound_;
    std::vector<std::unique_ptr<Window>> owned_;
    std::map<int, Window*> items_;
    void* modal_loop_ = nullptr;
    int result_ = 0;
};

}  // namespace platform
