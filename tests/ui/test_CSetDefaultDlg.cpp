// The default-browser prompt under a real X server: its texts fit, its check
// box is written the moment it changes, and the menu item lets the prompt
// come back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/CCorvaneApp.h"
#include "app/CMainFrame.h"
#include "common/FrameCommands.h"
#include "platform/core/Folders.h"
#include "platform/core/Profile.h"
#include "platform/window/Controls.h"
#include "platform/window/Dc.h"
#include "platform/window/Ui.h"
#include "resources/Dialogs.h"
#include "system/CSetDefaultDlg.h"
#include "system/DefaultBrowser.h"

#include "tests/support/Loop.h"
#include "tests/support/TestWindows.h"

namespace {

namespace fs = std::filesystem;
using platform::ControlKind;

class SetDefaultDlgTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(platform::ui_init());
        theApp.PrepareProfiles();
        config_ = theApp.m_strConfigIni;
        ASSERT_TRUE(test_support::show_frame(owner_, "owner", platform::Rect{100, 100, 700, 500}));
    }

    int setdefwnd() { return platform::profile_get_int("TOOLS", "SETDEFWND", -1, config_); }

    static void click(platform::Window* w) {
        ASSERT_NE(w, nullptr);
        w->window_proc(WM_LBUTTONDOWN, 0, MAKELPARAM(4, 4));
        w->window_proc(WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
    }

    // Another browser opens web pages and the web's schemes.
    static void another_browser_is_default() {
        const std::string apps = platform::data_home() + "/applications";
        fs::create_directories(apps);
        std::ofstream(apps + "/other.desktop")
            << "[Desktop Entry]\nType=Application\nName=Other\nExec=/bin/true %u\n";
        std::ofstream list(platform::config_home() + "/mimeapps.list");
        list << "[Default Applications]\n";
        for (const char* cls : {"htmlfile", "mhtmlfile", "http", "https", "ftp"}) {
            for (const std::string& type : ClassTypes(cls)) {
                list << type << "=other.desktop\n";
            }
        }
    }

    std::string config_;
    platform::Window owner_;
};

}  // namespace

// The template's texts are shown whole at the dialog's font, not cut off,
// and the controls widened for them stay inside the prompt.
TEST_F(SetDefaultDlgTest, TextsFitTheirControls) {
    CSetDefaultDlg dlg(config_);
    ASSERT_TRUE(dlg.create(&owner_));
    auto dc = platform::CDC::create_memory(16, 16);
    const platform::DialogTemplate& t = dlg.dialog_template();
    dc->select_font(platform::Font{t.font_face, t.point_size, 400});
    int checked = 0;
    for (const platform::ControlTemplate& c : t.controls) {
        SCOPED_TRACE(c.text);
        EXPECT_LE(c.x + c.cx, t.cx);
        const int width = dlg.map_dialog_rect(c.x, c.y, c.cx, c.cy).width();
        if (c.kind == ControlKind::Static) {
            EXPECT_LE(dc->text_extent(c.text).cx, width);
            ++checked;
        } else if (auto* b = dynamic_cast<platform::Button*>(dlg.item(c.id))) {
            ASSERT_GT(b->natural_width(), 0);
            EXPECT_LE(b->natural_width(), width);
            ++checked;
        }
    }
    EXPECT_EQ(checked, 4);
}

TEST_F(SetDefaultDlgTest, NoPromptBoxIsWrittenAtOnceAndOnlyTheMenuItemClearsIt) {
    platform::profile_write_string("TOOLS", "SETDEFWND", "0", config_);
    another_browser_is_default();
    const std::string name = theApp.m_strProgramName;
    ASSERT_TRUE(CSetDefaultDlg::ShouldPrompt(config_, name));

    // Ticked, the box is stored before the prompt ends; "否(&N)" keeps it.
    CSetDefaultDlg dlg(config_);
    int stored_while_open = -1;
    int stored_after_untick = -1;
    test_support::Later act([&] {
        click(&dlg.m_chkNoPrompt);
        click(&dlg.m_chkNoPrompt);
        stored_after_untick = setdefwnd();
        click(&dlg.m_chkNoPrompt);
        stored_while_open = setdefwnd();
        click(dlg.item(IDCANCEL));
    });
    EXPECT_EQ(dlg.do_modal(&owner_), IDCANCEL);
    EXPECT_EQ(stored_after_untick, 0);
    EXPECT_EQ(stored_while_open, 1);
    EXPECT_EQ(setdefwnd(), 1);
    EXPECT_FALSE(IsDefaultBrowser(name)) << "the other condition still asks for the prompt";
    EXPECT_FALSE(CSetDefaultDlg::ShouldPrompt(config_, name));

    // The menu item registers the browser and allows the prompt again: it
    // comes back once another browser takes over.
    CMainFrame frame;
    theApp.m_pMainWnd = &frame;
    ASSERT_TRUE(frame.LoadFrame());
    frame.window_proc(WM_COMMAND, ID_SET_DEFAULT_BROWSER, 0);
    theApp.m_pMainWnd = nullptr;
    EXPECT_EQ(setdefwnd(), 0);
    EXPECT_TRUE(IsDefaultBrowser(name));
    EXPECT_FALSE(CSetDefaultDlg::ShouldPrompt(config_, name));
    another_browser_is_default();
    EXPECT_TRUE(CSetDefaultDlg::ShouldPrompt(config_, name));
}
