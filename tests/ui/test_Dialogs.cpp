// Dialogs from templates and their controls under a real X server: modal runs
// and how they end, modeless rows that never end, controls created or bound
// from a template, the owner-drawn button's press and click, and the edit
// box's clipboard.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/window/Controls.h"
#include "platform/window/Dialog.h"
#include "platform/window/Ui.h"
#include "resources/Dialogs.h"

#include "tests/support/Loop.h"
#include "tests/support/TestWindows.h"
#include "tests/support/XInput.h"

using namespace platform;

namespace {

using test_support::center_of;
using test_support::Every;
using test_support::flush_queue;
using test_support::Later;
using test_support::xdotool;

constexpr const char* kOwnerTitle = "tarnel-dialog-test-owner";

// Each case gets its own shown owner window. The two assertions in SetUp are fatal, so a case
// whose display or window manager is not ready ends there and its body does not run.
class DialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(ui_init());
        // Rect takes edges, not sizes: 740 - 100 by 580 - 100 makes the owner 640 by 480.
        ASSERT_TRUE(test_support::show_frame(owner_, kOwnerTitle, Rect{100, 100, 740, 580}));
    }

    // Moves the pointer to a point of the owner's client area, then runs
    // `then` (more xdotool commands).
    bool pointer_to_owner(Point client, const std::string& then = "") {
        // Points are given in the owner's client area, but the pointer moves in screen
        // coordinates, so the point is converted first. The conversion happens at each call and so
        // follows the window to wherever the window manager has put it.
        return test_support::Pointer(owner_).move_to(owner_.client_to_screen(client), then);
    }

    // Keeps the WM_COMMAND messages that reach the owner, as pairs of wp and lp. The button cases
    // count its entries to tell how often a click was notified.
    test_support::CommandRecorder owner_;
};

// What a modal run answers when the guard had to end it.
constexpr int kGaveUp = -2;

// Ends a modal run that nothing else ended, so a failing case shows a wrong
// result instead of hanging the test.
class Guard : public test_support::Guard {
  public:
    // The callback holds a reference to `dlg`, so a Guard is declared after its dialog and goes
    // out of scope before it. Its result, -2, is one that no case here expects, so a run it had to
    // end fails the comparison.
    explicit Guard(Dialog& dlg, unsigned ms = 30000)
        : test_support::Guard([&dlg] { dlg.end_dialog(kGaveUp); }, ms) {}
};

// The About box as its class uses it: no handlers of its own.
class AboutDialog : public Dialog {
  public:
    AboutDialog() : Dialog(resources::kDialogAbout) {}
};

}  // namespace

// ---------------------------------------------------------------------------
// Modal runs

TEST_F(DialogTest, ModalAboutBoxIsBuiltFromItsTemplate) {
    AboutDialog dlg;
    bool checked = false;
    // do_modal() does not return until the dialog ends, so what is to be checked while it is open
    // has to be set up before the call and run from inside its loop. The last step, end_dialog(),
    // is what lets do_modal() return.
    Later inside([&] {
        checked = true;
        EXPECT_TRUE(dlg.is_modal());
        EXPECT_EQ(dlg.text(), "Tarnel浏览器");
        EXPECT_EQ(dlg.client_rect(), (Rect{0, 0, 255, 101}));
        auto* icon = dynamic_cast<Static*>(dlg.item(resources::IDC_STATIC));
        ASSERT_NE(icon, nullptr);
        EXPECT_TRUE(icon->label().empty());
        // map_dialog_rect() answers in the dialog's client coordinates and window_rect() in those
        // of the screen. Shifting the first by the dialog's own corner makes the two comparable.
        EXPECT_EQ(icon->window_rect(), dlg.map_dialog_rect(14, 14, 20, 20)
                                           .offset(dlg.window_rect().left, dlg.window_rect().top));
        // IDOK in the template gets the default push button's kind, which a plain Button cast
        // alone would not tell.
        auto* ok = dynamic_cast<Button*>(dlg.item(IDOK));
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(ok->kind(), ControlKind::DefPushButton);
        EXPECT_EQ(ok->parent(), &dlg);
        dlg.end_dialog(IDOK);
    });
    EXPECT_EQ(dlg.do_modal(&owner_), IDOK);
    EXPECT_TRUE(checked);
    // The window goes with the end of the run, though the Dialog object lives on. Its controls can
    // no longer be looked up either, so a pointer taken inside the loop, such as `ok`, is of no
    // use here.
    EXPECT_FALSE(dlg.has_window());
    EXPECT_FALSE(dlg.is_modal());
    EXPECT_EQ(dlg.item(IDOK), nullptr);
}

// The question of each prompt is shown whole at its dialog's font, and every
// control stays inside its dialog.
TEST_F(DialogTest, PromptQuestionsFitTheirTextControls) {
    for (int id : {163, 263}) {
        SCOPED_TRACE(id);
        Dialog dlg(*resources::dialog(id));
        // A modeless create() is enough to measure with: the controls' rectangles exist without a
        // modal loop or a shown window.
        ASSERT_TRUE(dlg.create(&owner_));
        const DialogTemplate& t = dlg.dialog_template();
        // The bitmap's 16 by 16 pixels do not limit the measuring, since nothing is drawn: the
        // extent of a text follows from the selected font.
        auto dc = CDC::create_memory(16, 16);
        dc->select_font(Font{t.font_face, t.point_size, 400});
        int statics = 0;
        for (const ControlTemplate& c : t.controls) {
            SCOPED_TRACE(c.text);
            // Both sides are in dialog units here, whereas the text check below compares pixels,
            // which is why it passes the rectangle through map_dialog_rect().
            EXPECT_LE(c.x + c.cx, t.cx);
            if (c.kind == ControlKind::Static) {
                EXPECT_LE(dc->text_extent(c.text).cx,
                          dlg.map_dialog_rect(c.x, c.y, c.cx, c.cy).width());
                ++statics;
            }
        }
        // Without this count, a template that had lost its question would pass, as the loop would
        // have had nothing to measure.
        EXPECT_EQ(statics, 1);
        dlg.destroy_window();
    }
}

// The pop-up bar and the question before a form is sent again show their
// texts whole at their font, buttons included.
TEST_F(DialogTest, ThePopupBarAndTheResubmitQuestionShowTheirTextsWhole) {
    for (int id : {resources::IDD_POPUP_ROW, resources::IDD_RESUBMIT}) {
        SCOPED_TRACE(id);
        Dialog dlg(*resources::dialog(id));
        ASSERT_TRUE(dlg.create(&owner_));
        const DialogTemplate& t = dlg.dialog_template();
        auto dc = CDC::create_memory(16, 16);
        dc->select_font(Font{t.font_face, t.point_size, 400});
        int checked = 0;
        for (const ControlTemplate& c : t.controls) {
            SCOPED_TRACE(c.text);
            const int width = dlg.map_dialog_rect(c.x, c.y, c.cx, c.cy).width();
            if (c.kind == ControlKind::Static) {
                EXPECT_LE(dc->text_extent(c.text).cx, width);
                // Other kinds under the shared id IDC_STATIC are passed over, since that id does
                // not name one control. Whatever else has an id of its own must be a Button, or
                // the assertion below stops the case.
                ++checked;
            } else if (c.id != resources::IDC_STATIC) {
                auto* b = dynamic_cast<Button*>(dlg.item(c.id));
                ASSERT_NE(b, nullptr);
                // A button needs room for its face around the text as well, so its natural width
                // is compared and not the text's extent.
                EXPECT_LE(b->natural_width(), width);
                ++checked;
            }
        }
        // Three controls are measured in the pop-up bar and four in the question, so one dropped
        // from a template or skipped by mistake shows up.
        EXPECT_EQ(checked, id == resources::IDD_POPUP_ROW ? 3 : 4);
        dlg.destroy_window();
    }
}

// Each way out goes through the same steps: the action is set to run inside the loop, do_modal()
// blocks, and its return value tells which way was taken. Destroying the window is the odd one: no
// result was given, yet the loop must notice and answer IDCANCEL.
TEST_F(DialogTest, ModalRunEndsWithTheResultOfWhatEndedIt) {
    struct Case {
        const char* name;
        std::function<void(Dialog&)> act;
        int expected;
    };
    const Case cases[] = {
        {"the OK button pressed and released",
         [](Dialog& d) {
             // The release is one pixel away from the press. Both points lie on the button, so the
             // pair still counts as a click and reaches the dialog as IDOK.
             d.item(IDOK)->window_proc(WM_LBUTTONDOWN, 0, MAKELPARAM(5, 5));
             d.item(IDOK)->window_proc(WM_LBUTTONUP, 0, MAKELPARAM(6, 5));
         },
         IDOK},
        {"Enter", [](Dialog& d) { d.pre_translate_message(WM_KEYDOWN, VK_RETURN, 0); }, IDOK},
        {"Escape", [](Dialog& d) { d.pre_translate_message(WM_KEYDOWN, VK_ESCAPE, 0); }, IDCANCEL},
        {"the close box (WM_CLOSE)", [](Dialog& d) { d.window_proc(WM_CLOSE, 0, 0); }, IDCANCEL},
        {"IDCANCEL from a button", [](Dialog& d) { d.window_proc(WM_COMMAND, IDCANCEL, 0); },
         IDCANCEL},
        {"end_dialog with a value of its own", [](Dialog& d) { d.end_dialog(42); }, 42},
        {"its window destroyed under the loop", [](Dialog& d) { d.destroy_window(); }, IDCANCEL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AboutDialog dlg;
        Later act([&] { c.act(dlg); });
        // Set before do_modal(), as nothing after that call runs until the dialog has ended. If
        // the action fails to end the run, the guard does so with kGaveUp.
        Guard guard(dlg);
        EXPECT_EQ(dlg.do_modal(&owner_), c.expected);
        EXPECT_FALSE(dlg.has_window());
    }
}

TEST_F(DialogTest, ReleasingOutsideTheOkButtonDoesNotEndTheRun) {
    AboutDialog dlg;
    bool still_open = false;
    Later act([&] {
        Window* ok = dlg.item(IDOK);
        ok->window_proc(WM_LBUTTONDOWN, 0, MAKELPARAM(5, 5));
        // MAKELPARAM keeps 16 bits for each coordinate, so -30 travels as 0xFFE2 and has to be
        // read back as a signed number to mean left of the button.
        ok->window_proc(WM_MOUSEMOVE, 0, MAKELPARAM(-30, 5));
        ok->window_proc(WM_LBUTTONUP, 0, MAKELPARAM(-30, 5));
        // Read before end_dialog(), so it tells whether the release outside had already ended the
        // run.
        still_open = dlg.is_modal();
        dlg.end_dialog(7);
    });
    // 7 is neither IDOK nor IDCANCEL, so getting it back means that the explicit call ended the
    // run and not the button.
    EXPECT_EQ(dlg.do_modal(&owner_), 7);
    EXPECT_TRUE(still_open);
}

TEST_F(DialogTest, EndingInsideInitDialogReturnsWithoutRunningTheLoop) {
    class EndsAtOnce : public Dialog {
      public:
        EndsAtOnce() : Dialog(resources::kDialogAbout) {}

      protected:
        // Runs within do_modal(), before its loop starts. The result given here has to be
        // remembered and returned, although no loop was there to be stopped.
        bool on_init_dialog() override {
            end_dialog(IDOK);
            return true;
        }
    } dlg;
    // Should the loop start in spite of the early end, the guard stops it and the result is -2
    // instead of IDOK.
    Guard guard(dlg);
    EXPECT_EQ(dlg.do_modal(&owner_), IDOK);
}

TEST_F(DialogTest, ModalRunKeepsTheMessageQueueFlowing) {
    AboutDialog dlg;
    int ticks = 0;
    // The timer repeats for as long as its callback returns false. The third tick ends the dialog
    // and returns true, which stops the timer, so `ticks` stays at 3.
    Every timer(10, [&] {
        if (++ticks == 3) {
            dlg.end_dialog(IDOK);
            return true;
        }
        return false;
    });
    EXPECT_EQ(dlg.do_modal(&owner_), IDOK);
    EXPECT_EQ(ticks, 3);
}

TEST_F(DialogTest, DialogCanRunTwice) {
    AboutDialog dlg;
    // The two rounds end with different results, so one left over from the first run would be
    // caught in the second. The look-up of IDOK shows that the controls were built again after the
    // first window was destroyed.
    for (int result : {IDOK, IDCANCEL}) {
        Later act([&] {
            EXPECT_NE(dlg.item(IDOK), nullptr);
            dlg.end_dialog(result);
        });
        EXPECT_EQ(dlg.do_modal(&owner_), result);
    }
}

// Real input: a click on the toolkit's button, Escape and Enter from the
// keyboard, each sent once the dialog is the active window.
TEST_F(DialogTest, RealInputEndsTheModalRun) {
    struct Case {
        const char* name;
        const char* key;  // pressed; none: a click on 确定
        int expected;
    };
    const Case cases[] = {
        {"a click on 确定", nullptr, IDOK},
        {"Escape", "Escape", IDCANCEL},
        {"Enter on the focused default button", "Return", IDOK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AboutDialog dlg;
        // The first callback names the dialog to answer, or null while the run has not begun. The
        // last one sends the input and reports whether that worked, which input.done() tells
        // afterwards.
        test_support::AnswerDialog input(
            [&]() -> Dialog* { return dlg.is_modal() ? &dlg : nullptr; },
            [](Dialog&) { return true; },
            [&](Dialog& d) {
                return c.key ? test_support::press(c.key)
                             : test_support::Pointer(d).click(*d.item(IDOK));
            });
        Guard guard(dlg);
        EXPECT_EQ(dlg.do_modal(&owner_), c.expected);
        // The result alone is not enough: these two lines make sure that the input was really sent
        // and that the guard did not have to step in.
        EXPECT_TRUE(input.done());
        EXPECT_FALSE(guard.fired());
    }
}

// ---------------------------------------------------------------------------
// Modeless rows and binding

namespace {

// Draws nothing and notes the state it was asked to draw, so a test can follow a button's look
// without reading pixels.
class ProbeButton : public Button {
  public:
    // In the order of painting, so back() is the latest look. An empty list means that the button
    // has not been painted yet.
    std::vector<unsigned> painted;  // item states seen by draw_item

  protected:
    void draw_item(const DrawItemInfo& info) override { painted.push_back(info.item_state); }
};

// The add-bookmark template with its edit and OK button bound, recording
// when the two hooks run and what existed then.
class BindingDialog : public Dialog {
  public:
    BindingDialog() : Dialog(resources::kDialogAddBookmark) {}

    // The bound controls are members of the dialog object. Their addresses are what item() must
    // return once bound, and they can still be asked after the window is gone.
    ProbeButton ok;
    Edit name;
    std::vector<std::string> calls;
    int ok_calls = 0;
    int cancel_calls = 0;

  protected:
    // The text recorded depends on whether IDOK can already be looked up. Binding has to come
    // before the controls are made, so that creation can use these objects instead of making its
    // own; "exchange after controls" would show the wrong order.
    void do_data_exchange() override {
        calls.push_back(item(IDOK) ? "exchange after controls" : "exchange");
        bind(IDOK, ok);
        bind(resources::IDC_BOOKMARK_NAME, name);
    }
    bool on_init_dialog() override {
        // Here both bound controls must exist: IDOK has to be the very object bound above, and the
        // edit must already have a window.
        calls.push_back(item(IDOK) == &ok && name.has_window() ? "init with controls" : "init");
        return true;
    }
    void on_ok() override {
        ++ok_calls;
        // Counted first, then passed on to the base class, so the case sees what the default
        // handling does to a modeless dialog.
        Dialog::on_ok();
    }
    void on_cancel() override {
        ++cancel_calls;
        Dialog::on_cancel();
    }
};

}  // namespace

TEST_F(DialogTest, ModelessRowNeverEndsOnEnterEscapeOrItsButtons) {
    BindingDialog row;
    ASSERT_TRUE(row.create(&owner_));
    EXPECT_FALSE(row.is_visible()) << "rows wait for the rebar to show them";
    row.show_window(true);
    EXPECT_FALSE(row.is_modal());
    // True means that the dialog took the key. Enter and Escape are taken even though they close
    // nothing here, whereas the 'A' below is left for others.
    EXPECT_TRUE(row.pre_translate_message(WM_KEYDOWN, VK_RETURN, 0));
    EXPECT_TRUE(row.pre_translate_message(WM_KEYDOWN, VK_ESCAPE, 0));
    row.ok.window_proc(WM_LBUTTONDOWN, 0, MAKELPARAM(3, 3));
    row.ok.window_proc(WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    row.window_proc(WM_CLOSE, 0, 0);
    // Lets what is still queued arrive, so that a late close or a second notification would show
    // in the checks below.
    ASSERT_TRUE(flush_queue());
    // Two each: on_ok() from Enter and from the button's click, on_cancel() from Escape and from
    // WM_CLOSE.
    EXPECT_EQ(row.ok_calls, 2);
    EXPECT_EQ(row.cancel_calls, 2);
    EXPECT_TRUE(row.has_window());
    EXPECT_TRUE(row.is_visible());
    EXPECT_FALSE(row.pre_translate_message(WM_KEYDOWN, 'A', 0)) << "other keys pass";
}

TEST_F(DialogTest, BoundControlsAreCreatedInPlaceOfTheTemplatesOwn) {
    BindingDialog row;
    ASSERT_TRUE(row.create(&owner_));
    // Comparing the whole list checks the order and also that each hook ran just once.
    EXPECT_EQ(row.calls, (std::vector<std::string>{"exchange", "init with controls"}));
    // The sizes fit units of 6/4 pixel across and 13/8 down, rounded: 187 * 6 / 4 = 280.5 gives
    // 281, and 67 * 13 / 8 = 108.875 gives 109.
    EXPECT_EQ(row.client_rect(), (Rect{0, 0, 281, 109}));  // 187 x 67 at 8 pt

    EXPECT_EQ(row.item(IDOK), &row.ok);
    EXPECT_EQ(row.ok.parent(), &row);
    EXPECT_EQ(row.ok.control_id(), IDOK);
    EXPECT_EQ(row.ok.kind(), ControlKind::DefPushButton);
    EXPECT_EQ(row.item(resources::IDC_BOOKMARK_NAME), &row.name);
    EXPECT_EQ(row.screen_to_client(row.name.window_rect()), row.map_dialog_rect(30, 13, 149, 14));

    // The rest are the layer's own controls of the template's kinds.
    auto* cancel = dynamic_cast<Button*>(row.item(IDCANCEL));
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->kind(), ControlKind::PushButton);
    auto* label = dynamic_cast<Static*>(row.item(resources::IDC_STATIC));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->label(), "名称");
    EXPECT_EQ(row.screen_to_client(label->window_rect()), row.map_dialog_rect(10, 15, 17, 8));
}

TEST_F(DialogTest, TemplateKindsBecomeTheirControlsAndCustomOnesNeedABinding) {
    // The tab row: its strip is the program's own class, skipped unbound.
    {
        Dialog row(resources::kDialogTabRow);
        ASSERT_TRUE(row.create(&owner_));
        EXPECT_EQ(row.item(resources::IDC_TAB_STRIP), nullptr);
        auto* recycle = dynamic_cast<Button*>(row.item(resources::IDC_TAB_RECYCLE));
        ASSERT_NE(recycle, nullptr);
        EXPECT_EQ(recycle->kind(), ControlKind::OwnerDraw);
    }
    {
        class TabRow : public Dialog {
          public:
            TabRow() : Dialog(resources::kDialogTabRow) {}
            // A plain Window will do for the binding: the template gives the place and the id, the
            // bound object the behaviour.
            Window strip;

          protected:
            void do_data_exchange() override { bind(resources::IDC_TAB_STRIP, strip); }
        } row;
        ASSERT_TRUE(row.create(&owner_));
        EXPECT_EQ(row.item(resources::IDC_TAB_STRIP), &row.strip);
        EXPECT_EQ(row.strip.parent(), &row);
        EXPECT_EQ(row.screen_to_client(row.strip.window_rect()), (Rect{0, 0, 461, 26}));
    }
    // The clearing dialog: check boxes are buttons, the progress bar is one
    // of the layer's and starts hidden as its template says, also when bound
    // to a plain window.
    {
        Dialog dlg(resources::kDialogCleanRecords);
        ASSERT_TRUE(dlg.create(&owner_));
        // The dialog is shown first, so that a hidden bar is hidden by its own style and not
        // because its parent is.
        dlg.show_window(true);
        auto* bar = dynamic_cast<ProgressBar*>(dlg.item(resources::IDC_CLEAN_PROGRESS));
        ASSERT_NE(bar, nullptr);
        EXPECT_FALSE(bar->is_visible());
    }
    {
        class CleanRecords : public Dialog {
          public:
            CleanRecords() : Dialog(resources::kDialogCleanRecords) {}
            Window progress;

          protected:
            void do_data_exchange() override { bind(resources::IDC_CLEAN_PROGRESS, progress); }
        } dlg;
        ASSERT_TRUE(dlg.create(&owner_));
        dlg.show_window(true);
        auto* history = dynamic_cast<Button*>(dlg.item(resources::IDC_CLEAN_HISTORY));
        ASSERT_NE(history, nullptr);
        EXPECT_EQ(history->kind(), ControlKind::CheckBox);
        // This visible check box shows that the dialog itself is up, which gives the progress
        // window's false further down its meaning.
        EXPECT_TRUE(history->is_visible());
        EXPECT_EQ(dlg.item(resources::IDC_CLEAN_PROGRESS), &dlg.progress);
        EXPECT_TRUE(dlg.progress.has_window());
        EXPECT_FALSE(dlg.progress.is_visible());
    }
}

TEST_F(DialogTest, CheckBoxClickNotifiesTheDialog) {
    class Recorder : public Dialog {
      public:
        Recorder() : Dialog(resources::kDialogSetDefault) {}
        std::vector<WParam> commands;
        // Notes the command before the base class handles it, so it is recorded whatever the
        // default handling does with it.
        LResult window_proc(unsigned msg, WParam wp, LParam lp) override {
            if (msg == WM_COMMAND) {
                commands.push_back(wp);
            }
            return Dialog::window_proc(msg, wp, lp);
        }
    } dlg;
    ASSERT_TRUE(dlg.create(&owner_));
    dlg.show_window(true);
    auto* box = dynamic_cast<Button*>(dlg.item(resources::IDC_SETDEF_NO_PROMPT));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->kind(), ControlKind::CheckBox);
    box->window_proc(WM_LBUTTONDOWN, 0, MAKELPARAM(4, 4));
    box->window_proc(WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
    // Press and release together make one command; a second entry would mean that the press had
    // notified too.
    ASSERT_EQ(dlg.commands.size(), 1u);
    // WM_COMMAND carries the control's id in the low 16 bits of wp and the notification code in
    // the high 16.
    EXPECT_EQ(dlg.commands[0], static_cast<WParam>(resources::IDC_SETDEF_NO_PROMPT) |
                                   (static_cast<WParam>(BN_CLICKED) << 16));
}

// Check boxes keep a state that the program sets without a notification and
// a click toggles before it notifies; a progress bar follows its range and
// position, also when a worker sends them; a standard button's text changes.
TEST_F(DialogTest, CheckBoxesProgressBarsAndButtonTextsKeepTheirState) {
    class Recorder : public Dialog {
      public:
        Recorder() : Dialog(resources::kDialogCleanRecords) {}
        std::vector<bool> checked_when_clicked;
        LResult window_proc(unsigned msg, WParam wp, LParam lp) override {
            // The low 16 bits are the control's id, the rest the notification code. The state is
            // read at the moment of the notice, which is how the order of toggling and notifying
            // becomes visible.
            if (msg == WM_COMMAND && (wp & 0xFFFF) == resources::IDC_CLEAN_COOKIES) {
                checked_when_clicked.push_back(is_dlg_button_checked(resources::IDC_CLEAN_COOKIES));
            }
            return Dialog::window_proc(msg, wp, lp);
        }
    } dlg;
    ASSERT_TRUE(dlg.create(&owner_));
    dlg.show_window(true);
    EXPECT_FALSE(dlg.is_dlg_button_checked(resources::IDC_CLEAN_COOKIES));
    dlg.check_dlg_button(resources::IDC_CLEAN_COOKIES, true);
    EXPECT_TRUE(dlg.is_dlg_button_checked(resources::IDC_CLEAN_COOKIES));
    // Still empty: setting the check from the program sent no command.
    EXPECT_TRUE(dlg.checked_when_clicked.empty());
    // A click (the same path a real one takes) unchecks it, then notifies.
    auto* box = dynamic_cast<Button*>(dlg.item(resources::IDC_CLEAN_COOKIES));
    ASSERT_NE(box, nullptr);
    box->window_proc(WM_LBUTTONDOWN, 0, MAKELPARAM(4, 4));
    box->window_proc(WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
    // The box was checked just above, so the click turns it off and the handler must already see
    // false. Notifying before toggling would have recorded true.
    EXPECT_EQ(dlg.checked_when_clicked, std::vector<bool>{false});
    EXPECT_EQ(send_message(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    send_message(box, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_TRUE(box->get_check());
    // Only check boxes are ever checked.
    dlg.check_dlg_button(resources::IDC_CLEAN_START, true);
    EXPECT_FALSE(dlg.is_dlg_button_checked(resources::IDC_CLEAN_START));
    EXPECT_FALSE(dlg.is_dlg_button_checked(12345));

    auto* bar = dynamic_cast<ProgressBar*>(dlg.item(resources::IDC_CLEAN_PROGRESS));
    ASSERT_NE(bar, nullptr);
    // The rows build on one another: each keeps the range and position left by the one before. So
    // 7 stays when the range grows to 1000, and the fraction becomes 7 / 1000 = 0.007.
    // PBM_SETRANGE packs both ends into lp, while PBM_SETRANGE32 has the lower in wp and the upper
    // in lp. The -5 wraps to a huge unsigned wp and must be read back as signed to end at 0, not
    // at 1000.
    struct Step {
        unsigned msg;
        WParam wp;
        LParam lp;
        int lower, upper, pos;
        double fraction;
    } steps[] = {
        {PBM_SETRANGE, 0, MAKELPARAM(0, 7), 0, 7, 0, 0.0},
        {PBM_SETPOS, 7, 0, 0, 7, 7, 1.0},
        {PBM_SETPOS, 99, 0, 0, 7, 7, 1.0},  // brought into the range
        {PBM_SETRANGE32, 0, 1000, 0, 1000, 7, 0.007},
        {PBM_SETPOS, static_cast<WParam>(-5), 0, 0, 1000, 0, 0.0},
        {PBM_SETRANGE, 0, MAKELPARAM(0, 0), 0, 0, 0, 0.0},  // an empty range shows empty
        {PBM_SETPOS, 3, 0, 0, 0, 0, 0.0},
    };
    for (const Step& s : steps) {
        send_message(bar, s.msg, s.wp, s.lp);
        EXPECT_EQ(bar->lower(), s.lower);
        EXPECT_EQ(bar->upper(), s.upper);
        EXPECT_EQ(bar->pos(), s.pos);
        EXPECT_DOUBLE_EQ(bar->fraction(), s.fraction);
    }
    // From a worker the messages are carried to the interface thread.
    std::thread worker([&] {
        // The range has to come first. The table left it at 0 to 0, where a position of 3 would be
        // brought back to 0 and would stay there when the range grew.
        send_message(bar, PBM_SETRANGE32, 0, 4);
        send_message(bar, PBM_SETPOS, 3, 0);
    });
    // The loop has to run before the join: the messages are handled on this thread, which would
    // not get to them while it waited for the worker.
    EXPECT_TRUE(run_until([&] { return bar->pos() == 3 && bar->upper() == 4; }, 3000));
    worker.join();
    EXPECT_EQ(send_message(bar, PBM_GETPOS, 0, 0), 3);

    Dialog update(resources::kDialogUpdate);
    ASSERT_TRUE(update.create(&owner_));
    Window* stop = update.item(IDCANCEL);
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(stop->text(), "停止");
    stop->set_text("确定");
    EXPECT_EQ(stop->text(), "确定");
}

// ---------------------------------------------------------------------------
// The owner-drawn button

namespace {

// Adds an owner-drawn button to the shown owner. It is 100 by 30 pixels, so the points inside it
// run from 0,0 to 99,29, the limits that the cases below probe.
class ButtonTest : public DialogTest {
  protected:
    void SetUp() override {
        // Comes first, since the button needs the owner's window to be created in.
        DialogTest::SetUp();
        ASSERT_TRUE(
            button_.create(&owner_, ControlKind::OwnerDraw, "按钮", Rect{20, 20, 120, 50}, kId));
        // Waits for the first painting, so that a case may read painted.back() at once.
        ASSERT_TRUE(run_until([&] { return !button_.painted.empty(); }, 3000));
    }

    // Painting follows a change of state through the loop, hence the wait. Just the latest look is
    // compared, so looks painted in between do not matter, and a state already shown succeeds at
    // once.
    bool painted_with(unsigned state) {
        return run_until(
            [&] { return !button_.painted.empty() && button_.painted.back() == state; }, 3000);
    }

    static constexpr int kId = 1234;
    ProbeButton button_;
};

// One mouse message to a button, with the point in the button's own client area; it may lie
// outside, also below zero.
struct Step {
    unsigned msg;
    int x, y;
};

}  // namespace

TEST_F(ButtonTest, PressedLookFollowsThePointerWhileHeld) {
    EXPECT_EQ(button_.painted.back(), 0u);
    button_.window_proc(WM_LBUTTONDOWN, 0, MAKELPARAM(10, 10));
    EXPECT_TRUE(button_.is_pressed());
    EXPECT_TRUE(painted_with(ODS_SELECTED));
    // With the button 100 wide, x = 150 is off it. The look is released, but the press is still
    // held, so coming back at 99,29, the last pixel inside, presses it again.
    button_.window_proc(WM_MOUSEMOVE, 0, MAKELPARAM(150, 10));
    EXPECT_FALSE(button_.is_pressed());
    EXPECT_TRUE(painted_with(0));
    button_.window_proc(WM_MOUSEMOVE, 0, MAKELPARAM(99, 29));
    EXPECT_TRUE(button_.is_pressed());
    EXPECT_TRUE(painted_with(ODS_SELECTED));
    // Leaving is told apart from moving: the toolkit may hold the last motion.
    button_.window_proc(WM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(button_.is_pressed());
    EXPECT_TRUE(painted_with(0));
    // The same point as before the leave: a motion back inside must count even where the
    // coordinates have not changed.
    button_.window_proc(WM_MOUSEMOVE, 0, MAKELPARAM(99, 29));
    EXPECT_TRUE(button_.is_pressed());
    button_.window_proc(WM_LBUTTONUP, 0, MAKELPARAM(99, 29));
    EXPECT_FALSE(button_.is_pressed());
    EXPECT_TRUE(painted_with(0));
}

TEST_F(ButtonTest, ClickNeedsAPressAndAReleaseInside) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int clicks;
    };
    // The place of the release decides, whatever the look was: x = 100 is the first column outside
    // and gives no click, y = 29 the last row inside and gives one. After WM_MOUSELEAVE the button
    // looks released, yet a release at 5,5 still clicks. A double click's second press arrives as
    // WM_LBUTTONDBLCLK and must be taken as a press.
    const Case cases[] = {
        {"press and release inside", {{WM_LBUTTONDOWN, 5, 5}, {WM_LBUTTONUP, 6, 6}}, 1},
        {"release outside",
         {{WM_LBUTTONDOWN, 5, 5}, {WM_MOUSEMOVE, -10, 5}, {WM_LBUTTONUP, -10, 5}},
         0},
        {"release outside without a move first",
         {{WM_LBUTTONDOWN, 5, 5}, {WM_LBUTTONUP, 100, 5}},
         0},
        {"off and back on",
         {{WM_LBUTTONDOWN, 5, 5},
          {WM_MOUSEMOVE, 5, 40},
          {WM_MOUSEMOVE, 5, 29},
          {WM_LBUTTONUP, 5, 29}},
         1},
        {"release without a press", {{WM_MOUSEMOVE, 5, 5}, {WM_LBUTTONUP, 5, 5}}, 0},
        {"left while held, released back inside",
         {{WM_LBUTTONDOWN, 5, 5}, {WM_MOUSELEAVE, 0, 0}, {WM_LBUTTONUP, 5, 5}},
         1},
        {"double click counts twice",
         {{WM_LBUTTONDOWN, 5, 5},
          {WM_LBUTTONUP, 5, 5},
          {WM_LBUTTONDBLCLK, 5, 5},
          {WM_LBUTTONUP, 5, 5}},
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The owner and the button are shared by the rows, so each starts with an empty record.
        owner_.commands.clear();
        for (const Step& s : c.steps) {
            button_.window_proc(s.msg, 0, MAKELPARAM(s.x, s.y));
        }
        EXPECT_FALSE(button_.is_pressed());
        ASSERT_EQ(owner_.commands.size(), static_cast<std::size_t>(c.clicks));
        for (const auto& [wp, lp] : owner_.commands) {
            EXPECT_EQ(wp, static_cast<WParam>(kId) | (static_cast<WParam>(BN_CLICKED) << 16));
            // The sender is given in lp as the address of the Window object, which the owner can
            // compare with its own controls.
            EXPECT_EQ(lp, reinterpret_cast<LParam>(&button_));
        }
    }
}

TEST_F(ButtonTest, DisablingEndsAPressAndBlocksClicks) {
    button_.window_proc(WM_LBUTTONDOWN, 0, MAKELPARAM(5, 5));
    button_.enable_window(false);
    EXPECT_FALSE(button_.is_pressed());
    EXPECT_TRUE(painted_with(ODS_DISABLED));
    // This release belongs to the press made before the button was disabled; the pair after it is
    // a whole click on the disabled button. Neither may send a command.
    button_.window_proc(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    button_.window_proc(WM_LBUTTONDOWN, 0, MAKELPARAM(5, 5));
    button_.window_proc(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_TRUE(owner_.commands.empty());
    button_.enable_window(true);
    // Back to the plain look, not the pressed one: enabling does not take up the press that
    // disabling had ended.
    EXPECT_TRUE(painted_with(0));
}

TEST_F(ButtonTest, RealPointerDraggedOffClicksNothingAndAClickClicksOnce) {
    Point inside = owner_.screen_to_client(center_of(button_.window_rect()));
    // The button's centre is 70 from the owner's left edge, so this point is at 270: well past the
    // button's right edge at 120, but still within the owner.
    Point outside{inside.x + 200, inside.y};
    ASSERT_TRUE(pointer_to_owner(inside, "mousedown 1"));
    // The press must have been handled before the pointer moves on, or the drag would not start
    // from a held button.
    ASSERT_TRUE(painted_with(ODS_SELECTED));
    ASSERT_TRUE(pointer_to_owner(outside));
    EXPECT_TRUE(painted_with(0));
    ASSERT_TRUE(xdotool("mouseup 1"));
    EXPECT_TRUE(run_until([&] { return !button_.is_pressed(); }, 3000));
    ASSERT_TRUE(flush_queue());
    EXPECT_TRUE(owner_.commands.empty());

    // The click comes after the drag, so by the time its command is here,
    // anything the drag had caused would be too.
    ASSERT_TRUE(pointer_to_owner(inside, "click 1"));
    EXPECT_TRUE(run_until([&] { return !owner_.commands.empty(); }, 3000));
    // One command is already here; flushing gives a second one the chance to arrive before the
    // count.
    ASSERT_TRUE(flush_queue());
    EXPECT_EQ(owner_.commands.size(), 1u);
    // Takes the pointer away from the button, so it is not left resting there when the case ends.
    set_cursor_pos(10, 10);
}

// ---------------------------------------------------------------------------
// The edit box and the clipboard

TEST_F(DialogTest, EditCopiesCutsAndPastesThroughTheClipboard) {
    // Three boxes, so each pasted text lands in one that did not hold it before and can only have
    // come from the clipboard.
    Edit source, target, other;
    ASSERT_TRUE(source.create(&owner_, Rect{10, 10, 210, 32}, 1, kStyleBorder | kStyleAutoHScroll));
    ASSERT_TRUE(target.create(&owner_, Rect{10, 40, 210, 62}, 2));
    ASSERT_TRUE(other.create(&owner_, Rect{10, 70, 210, 92}, 3));
    source.set_text("复制 this");
    EXPECT_EQ(source.text(), "复制 this");

    // Positions count characters, not bytes: 0 to 2 takes both Chinese characters, which are six
    // bytes in UTF-8.
    source.set_sel(0, 2);
    source.copy();
    target.paste();
    // The pasted text may arrive later through the loop, so it is waited for and not read at once.
    EXPECT_TRUE(run_until([&] { return target.text() == "复制"; }, 3000)) << target.text();

    // The messages the frame sends for its copy and paste commands.
    source.set_sel(3, -1);
    source.window_proc(WM_CUT, 0, 0);
    EXPECT_EQ(source.text(), "复制 ");
    other.window_proc(WM_PASTE, 0, 0);
    EXPECT_TRUE(run_until([&] { return other.text() == "this"; }, 3000)) << other.text();

    // A negative start clears the selection, so copying leaves the clipboard.
    source.set_sel(0, -1);
    source.set_sel(-1, 0);
    source.window_proc(WM_COPY, 0, 0);
    // Emptied, because the box still holds the first paste and the new text would be added to it.
    target.set_text("");
    target.paste();
    EXPECT_TRUE(run_until([&] { return target.text() == "this"; }, 3000)) << target.text();
}
