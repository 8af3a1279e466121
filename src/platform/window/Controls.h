#pragma once
// The standard controls the dialogs use: buttons (standard or painted by the
// program), one-line edit boxes, static texts and icons. Each is created by
// a Dialog from its template, or by hand with create().
#include <functional>
#include <string>
#include <vector>

#include "platform/window/Dc.h"
#include "platform/window/Templates.h"
#include "platform/window/Window.h"

namespace platform {

// A button. A standard button shows its text; an owner-drawn one calls
// draw_item for every paint with ODS_SELECTED while it is held down and the
// pointer is over it. A press followed by a release over the button sends the
// parent WM_COMMAND with wParam = id | BN_CLICKED << 16 and lParam = the button.
// Moving off while held releases the pressed look; releasing outside clicks
// nothing. WM_LBUTTONDOWN and WM_LBUTTONUP drive it whatever their source.
class Button : public Window {
  public:
    bool create(Window* parent, ControlKind kind, const std::string& text, const Rect& r, int id);
    bool is_pressed() const { return pressed_ && over_; }
    ControlKind kind() const { return kind_; }

    // The button's text as the program gave it ("是(&Y)"); a standard
    // button shows the new text at once.
    void set_text(const std::string& text) override;
    std::string text() const override;

    // A check box's state (BM_GETCHECK, BM_SETCHECK). Setting it sends no
    // BN_CLICKED; a click toggles it first, then notifies. Other kinds are
    // never checked.
    bool get_check() const;
    void set_check(bool checked);
    // The width in pixels that shows the whole text (with a check box's box)
    // without an ellipsis; 0 for a button painted by the program.
    int natural_width() const;

    LResult default_proc(unsigned msg, WParam wp, LParam lp) override;

  protected:
    virtual void draw_item(const DrawItemInfo& info);

  private:
    ControlKind kind_ = ControlKind::OwnerDraw;
    bool pressed_ = false;
    bool over_ = false;
    // The state set before the window exists; the window takes it over.
    bool checked_ = false;
};

// A progress bar: a position within a range, shown as the filled part of
// the bar. A range whose upper bound is not above the lower shows empty.
// Workers move it with PBM_SETRANGE, PBM_SETRANGE32 and PBM_SETPOS through
// send_message, so the bar changes on the interface thread.
class ProgressBar : public Window {
  public:
    bool create(Window* parent, const Rect& r, int id, bool visible = true);
    void set_range(int lower, int upper);
    // Brought into the range.
    void set_pos(int pos);
    int lower() const { return lower_; }
    int upper() const { return upper_; }
    int pos() const { return pos_; }
    // The filled part, 0 to 1.
    double fraction() const;

    LResult default_proc(unsigned msg, WParam wp, LParam lp) override;

  private:
    void show_fraction();

    int lower_ = 0;
    int upper_ = 100;
    int pos_ = 0;
};

// A one-line edit box.
class Edit : public Window {
  public:
    bool create(Window* parent, const Rect& r, int id, unsigned style = kStyleAutoHScroll);
    // Text set by the program: it is not the user's change and offers no
    // completions.
    void set_text(const std::string& text) override;
    // Whether the user changed the text since the program last set it.
    bool get_modify() const { return modified_; }
    void set_modify(bool modified) { modified_ = modified; }
    // Selects characters [start, end); end -1 means to the end.
    void set_sel(int start, int end);
    // Whether the whole of a text that is not empty is selected.
    bool whole_text_selected() const;
    void scroll_caret();
    void copy();
    void cut();
    void paste();
    void set_font(const Font& f);
    // Offers completions below the box while the user types: `source` gets
    // the text typed so far and answers the candidates, best first. Text the
    // program sets offers none. Choosing one puts it into the box as the
    // user's own text.
    using CompletionSource = std::function<std::vector<std::string>(const std::string&)>;
    void set_completion(CompletionSource source);
    std::vector<std::string> completions_for(const std::string& text) const;
    // True while the list of completions is showing below the box.
    bool completion_shown() const;
    // Takes back the user's last change: a run of typing or of deleting
    // counts as one, a cut or a paste as one. Text the program set cannot be
    // taken back, and setting it forgets the earlier changes. Ctrl+Z and
    // Alt+Backspace in the box call it. False when there is nothing to undo.
    bool undo();
    bool can_undo() const { return !undo_.empty(); }
    // Called after each change of the text that the user made.
    void set_change_handler(std::function<void()> handler) { changed_ = std::move(handler); }
    // A small picture at the start of the box (icon resource `icon`, 0 for
    // none), with a tip when the pointer rests on it.
    void set_mark(int icon, const std::string& tip);
    int mark() const { return mark_; }
    const std::string& mark_tip() const { return mark_tip_; }
    // Called when the mark is clicked (while there is one).
    void set_mark_handler(std::function<void()> handler) { mark_clicked_ = std::move(handler); }
    void on_mark_clicked();

    LResult default_proc(unsigned msg, WParam wp, LParam lp) override;

    // Called by the layer when the text changed, and just before the user
    // inserts `length` characters or deletes [start, end).
    void on_changed();
    void before_insert(int pos, int length);
    void before_delete(int start, int end);

  private:
    struct UndoStep {
        std::string text;
        int caret;
    };
    enum class Run { None, Typing, Deleting };
    // Keeps the text as it stands as a step to come back to.
    void remember();

    CompletionSource completion_;
    std::function<void()> changed_;
    std::function<void()> mark_clicked_;
    int mark_ = 0;
    std::string mark_tip_;
    bool modified_ = false;
    bool setting_text_ = false;
    bool undoing_ = false;
    std::vector<UndoStep> undo_;
    // The run of single characters under way and where its next character
    // would go, so that a word typed is taken back in one step.
    Run run_ = Run::None;
    int run_end_ = -1;
};

// One line of text in the dialog's font, or an icon resource.
class Static : public Window {
  public:
    bool create(Window* parent, const std::string& text, const Rect& r, int id, unsigned style,
                const Font& font);
    bool create_icon(Window* parent, int icon, const Rect& r, int id);
    void set_label(const std::string& text);
    const std::string& label() const { return text_; }

    LResult default_proc(unsigned msg, WParam wp, LParam lp) override;

  private:
    std::string text_;
    Font font_;
    unsigned style_ = 0;
    int icon_ = 0;
};

}  // namespace platform
