// The program's fixed resources (dialog templates, the main menu, the frame's
// accelerator table) and the dialog-unit mapping, checked without a display.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/core/MessageQueue.h"
#include "platform/window/AppStyle.h"
#include "platform/window/Dialog.h"
#include "platform/window/Menu.h"
#include "platform/window/Templates.h"
#include "resources/Accelerators.h"
#include "resources/Dialogs.h"
#include "resources/Menus.h"
#include "tests/support/CommandRecorder.h"

using namespace platform;

namespace {

// A position and size in dialog units with the pixel rectangle they must give. The rectangle holds
// left, top, right and bottom, not a size: an empty area at (1, 4) is expected as {2, 7, 2, 7}.
struct MappingCase {
    int point_size;
    int x, y, cx, cy;  // dialog units
    Rect expected;     // pixels
};

}  // namespace

// Horizontally a unit is 6/4 pixel at each size tested. Vertically it is 13/8 at 8 pt and 14/8
// from 9 pt on, so 12 pt maps 8 units to 14 pixels just as 9 pt would.
TEST(TemplatesDialogUnits, MapCornersWithFixedBaseUnitsRoundingHalfUp) {
    const MappingCase cases[] = {
        // The About box: 170 x 62 at 8 pt is 255 x 100.75 -> 101.
        {8, 0, 0, 170, 62, {0, 0, 255, 101}},
        // The same at 9 pt: 62 * 14 / 8 = 108.5 -> 109.
        {9, 0, 0, 170, 62, {0, 0, 255, 109}},
        // x 1.5 -> 2 and y 6.5 -> 7 round up; 9 pt takes 14 for y.
        {8, 1, 4, 0, 0, {2, 7, 2, 7}},
        {9, 1, 4, 0, 0, {2, 7, 2, 7}},
        {9, 1, 1, 0, 0, {2, 2, 2, 2}},
        // Corners are mapped, not the size: 1 x 1 at (1, 1) spans 1 pixel
        // each way, although one unit alone would round to 2 x 2.
        {8, 1, 1, 1, 1, {2, 2, 3, 3}},
        // The About button, 113,41 50 x 14 at 8 pt.
        {8, 113, 41, 50, 14, {170, 67, 245, 89}},
        // The navigation row's search edit at 9 pt.
        {9, 413, 3, 113, 14, {620, 5, 789, 30}},
        // Larger fonts use the 9-point units.
        {12, 4, 8, 4, 8, {6, 14, 12, 28}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.point_size << " pt " << c.x << "," << c.y << " " << c.cx << "x" << c.cy);
        // The template has no controls and no size of its own. Only the point size changes from
        // case to case, so the mapping has to take its base units from there.
        DialogTemplate t{1, "", "MS Shell Dlg", c.point_size, 0, 0, {}};
        Dialog d(t);
        // For the button at 113,41 the right edge is (113 + 50) * 1.5 = 244.5, rounded to 245, and
        // the bottom is 55 * 13 / 8 = 89.375, rounded to 89. Rounding the width and adding it to
        // the left edge could differ by a pixel.
        EXPECT_EQ(d.map_dialog_rect(c.x, c.y, c.cx, c.cy), c.expected);
    }
}

// Uses the real templates, so a change to a template's size or font shows up here in pixels.
// Dialog 100 is 170 x 62 units at 8 pt and must give 255 x 101.
TEST(TemplatesDialogUnits, TemplateSizeFollowsThePointSize) {
    struct SizeCase {
        int id;
        Size expected;
    };
    const SizeCase cases[] = {
        {100, {255, 101}},  // 8 pt
        {130, {1077, 39}},  // 9 pt, 22 * 14 / 8 = 38.5 -> 39
        {263, {275, 96}},   // 9 pt: 274.5 -> 275, 96.25 -> 96
        {262, {393, 236}},  // 8 pt: 235.6 -> 236
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const DialogTemplate* t = resources::dialog(c.id);
        // The lookup answers null for an unknown number, and the next step dereferences the
        // pointer, so the test has to stop here.
        ASSERT_NE(t, nullptr);
        Dialog d(*t);
        EXPECT_EQ(d.template_size(), c.expected);
    }
}

// Both directions matter: each known number must lead to the template carrying that same number,
// and other numbers must give null.
TEST(TemplatesDialogs, LookupFindsEveryTemplateByItsNumberAndNothingElse) {
    const int known[] = {100, 130, 133, 150, 151, 163, 181, 248, 261, 262, 263, 270, 271};
    for (int id : known) {
        const DialogTemplate* t = resources::dialog(id);
        ASSERT_NE(t, nullptr) << id;
        EXPECT_EQ(t->id, id);
    }
    // 128 and 247 are in use, but for the accelerator table and the main menu. The dialog lookup
    // must not answer for another kind of resource.
    for (int id : {0, -1, 128, 247, 264, 999}) {
        EXPECT_EQ(resources::dialog(id), nullptr) << id;
    }
    // Evaluated by the compiler, so the lookup must stay usable in constant expressions, and it
    // must return the table's own object rather than a copy.
    static_assert(resources::dialog(100) == &resources::kDialogAbout);
}

// Walks the table itself instead of a list of numbers, so a template added to kDialogs is checked
// without a change here.
TEST(TemplatesDialogs, EveryControlLiesInsideItsTemplateWithDistinctIds) {
    for (const DialogTemplate* t : resources::kDialogs) {
        SCOPED_TRACE(t->id);
        // A new set for each template: ids need to be distinct only within one dialog. 1016, for
        // example, occurs in 130, 151 and 181.
        std::set<int> ids;
        for (const ControlTemplate& c : t->controls) {
            SCOPED_TRACE(c.id);
            EXPECT_GE(c.x, 0);
            EXPECT_GE(c.y, 0);
            EXPECT_GT(c.cx, 0);
            EXPECT_GT(c.cy, 0);
            // A control may touch the right or bottom edge but not pass it.
            EXPECT_LE(c.x + c.cx, t->cx);
            EXPECT_LE(c.y + c.cy, t->cy);
            ASSERT_NE(c.text, nullptr);
            // Labels share the one static id, so repeats of it are allowed. Any other id must name
            // a single control, or a lookup by id would be ambiguous.
            if (c.id != resources::IDC_STATIC) {
                // insert reports false in second when the id was already in the set.
                EXPECT_TRUE(ids.insert(c.id).second) << "duplicate id";
            }
        }
        ASSERT_NE(t->caption, nullptr);
        ASSERT_NE(t->font_face, nullptr);
    }
}

// The ids are compared as a sequence, so moving a control fails the test even if nothing else
// changes. Other tests here address controls by index and rely on that order.
TEST(TemplatesDialogs, HeadersAndControlIdsInTemplateOrder) {
    struct Expected {
        int id;
        const char* caption;
        const char* face;
        int point_size;
        int cx, cy;
        std::vector<int> ids;  // in template order
    };
    const Expected cases[] = {
        {100, "Tarnel浏览器", "MS Shell Dlg", 8, 170, 62, {-1, -1, -1, 1}},
        {130,
         "",
         "Tahoma",
         9,
         718,
         22,
         {1000, 1001, 1004, 1005, 1007, 1015, 1029, 1030, 1012, 1016, 1010}},
        {133, "", "MS Shell Dlg", 8, 524, 16, {1014, 1010}},
        {150, "", "MS Shell Dlg", 8, 470, 16, {-1, 1040, 1041, 1042, 1043, 1044}},
        {151, "", "MS Shell Dlg", 8, 521, 17, {1016, 1018, 1017, 1019}},
        {163, "默认浏览器", "MS Shell Dlg", 9, 159, 71, {1033, -1, 1, 2011, 2}},
        {181, "正在更新", "MS Shell Dlg", 8, 257, 78, {2, 1016, 1017, -1}},
        {248, "添加到书签管理器", "MS Shell Dlg", 8, 187, 67, {1, 2, -1, 1015}},
        {261, "友情提示", "MS Shell Dlg", 8, 192, 66, {1, -1, -1, -1}},
        {262,
         "清除历史记录",
         "MS Shell Dlg",
         8,
         262,
         145,
         {2011, 2012, 1034, 1035, 1036, 1037, 1038, 1039, 1009}},
        {263, "版本更新", "MS Shell Dlg", 9, 183, 55, {1014, 1, -1, 2}},
        {270, "", "MS Shell Dlg", 8, 470, 16, {1045, 1046, 1047}},
        {271, "Tarnel浏览器", "MS Shell Dlg", 8, 192, 66, {-1, -1, -1, 1, 2}},
    };
    for (const auto& e : cases) {
        SCOPED_TRACE(e.id);
        const DialogTemplate* t = resources::dialog(e.id);
        ASSERT_NE(t, nullptr);
        // STREQ compares the characters; EXPECT_EQ on two char pointers would compare addresses.
        EXPECT_STREQ(t->caption, e.caption);
        EXPECT_STREQ(t->font_face, e.face);
        EXPECT_EQ(t->point_size, e.point_size);
        EXPECT_EQ(t->cx, e.cx);
        EXPECT_EQ(t->cy, e.cy);
        std::vector<int> ids;
        for (const ControlTemplate& c : t->controls) {
            ids.push_back(c.id);
        }
        EXPECT_EQ(ids, e.ids);
    }
}

// A dialog's row of two buttons lies centred in it, to within a dialog unit.
TEST(TemplatesDialogs, ButtonPairsLieCentredInTheirDialogs) {
    struct Case {
        int dialog;
        // Ids 1 and 2 are looked up by value, because their place in the template differs: in 248
        // they come first, in 263 they are second and last.
        int left, right;  // the two buttons' ids
    } cases[] = {
        {163, 1, 2},
        {248, 1, 2},
        {263, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog);
        const DialogTemplate* t = resources::dialog(c.dialog);
        ASSERT_NE(t, nullptr);
        const ControlTemplate* left = nullptr;
        const ControlTemplate* right = nullptr;
        for (const ControlTemplate& control : t->controls) {
            // Keeps the earlier find unless this control matches. The loop variable is a
            // reference, so the address taken points into the template and stays valid after the
            // loop.
            left = control.id == c.left ? &control : left;
            right = control.id == c.right ? &control : right;
        }
        ASSERT_NE(left, nullptr);
        ASSERT_NE(right, nullptr);
        EXPECT_EQ(left->y, right->y);
        // The middle of the pair is halfway between the left button's left edge and the right
        // button's right edge. Dividing by 2.0 keeps halves: dialog 163 is 159 units wide and has
        // its middle at 79.5, which whole units may not hit, hence the tolerance.
        EXPECT_NEAR((left->x + right->x + right->cx) / 2.0, t->cx / 2.0, 1.0);
    }
}

// Pins kinds, styles and positions by index, so a reordered or restyled template is noticed here
// and not first on screen.
TEST(TemplatesDialogs, ControlsTheClassesDependOn) {
    using resources::kDialogAbout;
    using resources::kDialogCleanRecords;
    using resources::kDialogNavRow;
    using resources::kDialogTabRow;
    // The About box: the program's icon, then "确定" as the default button.
    EXPECT_EQ(kDialogAbout.controls[0].kind, ControlKind::Icon);
    EXPECT_EQ(kDialogAbout.controls[0].icon, 128);
    // Index 3 is the control with id 1, the last of the four in the About box.
    EXPECT_EQ(kDialogAbout.controls[3].kind, ControlKind::DefPushButton);
    EXPECT_STREQ(kDialogAbout.controls[3].text, "确定");
    // The tab strip is the program's own window class.
    EXPECT_EQ(kDialogTabRow.controls[0].kind, ControlKind::Custom);
    EXPECT_EQ(kDialogTabRow.controls[0].id, resources::IDC_TAB_STRIP);
    // The navigation row's boxes scroll, are tab stops and have no frame;
    // its buttons are all painted by the program.
    for (const ControlTemplate& c : kDialogNavRow.controls) {
        SCOPED_TRACE(c.id);
        if (c.kind == ControlKind::Edit) {
            // Compares the whole style value, not single bits, so an added frame style would fail
            // as much as a missing tab stop.
            EXPECT_EQ(c.style, kStyleAutoHScroll | kStyleTabStop);
        } else {
            EXPECT_EQ(c.kind, ControlKind::OwnerDraw);
            EXPECT_EQ(c.style, kStyleTabStop);
        }
    }
    // The clearing dialog's progress bar waits hidden.
    const ControlTemplate& progress = kDialogCleanRecords.controls[8];
    // Index 8 is the ninth and last control of dialog 262, id 1009.
    EXPECT_EQ(progress.kind, ControlKind::ProgressBar);
    // Tests the one bit only; the bar may carry other styles beside it.
    EXPECT_NE(progress.style & kStyleHidden, 0u);
}

// A separator is an entry with command 0 and an empty text. The charset entry has command 0 as
// well, but it has a text and opens a submenu, so the command alone does not tell the two apart.
TEST(TemplatesMenu, MainMenuListsItsItemsInOrderWithSeparators) {
    const MenuTemplate* m = resources::menu(247);
    ASSERT_NE(m, nullptr);
    const std::vector<std::pair<int, std::string>> expected = {
        {32814, "新建标签(Ctrl+N)"},
        {0, ""},
        {32778, "历史记录(Ctrl+H)"},
        {32780, "书签管理器(Ctrl+I)"},
        {32797, "信息栏"},
        {0, ""},
        {32784, "检测升级"},
        {32799, "设为默认浏览器"},
        {0, ""},
        {32804, "清除上网记录(Ctrl+Shift+Del)"},
        {0, ""},
        {32781, "设置"},
        {32782, "关于"},
        // The selected page's group, on its own after the frame's items.
        {0, ""},
        {0, "编码"},
        {32867, "简繁转换"},
        {32868, "本页二维码"},
        // The browser's own group, after the page's.
        {0, ""},
        {32880, "新建隐私窗口(Ctrl+Shift+N)"},
        {32881, "拦截本站的广告和跟踪器"},
        // The records' group, after it.
        {0, ""},
        {32950, "搜索历史记录(Ctrl+Shift+H)"},
        {32951, "下载(Ctrl+J)"},
        {32952, "导入书签和历史记录"},
        {32953, "导入书签文件"},
        {32954, "导出书签"},
    };
    std::vector<std::pair<int, std::string>> actual;
    // Flattens the items into pairs of command and text, so that one comparison covers the order,
    // the numbers and the wording.
    for (const MenuItemTemplate& item : m->items) {
        actual.emplace_back(item.command, item.text);
    }
    EXPECT_EQ(actual, expected);
    // Index 14 counts the separators too: it is the charset entry, right after the separator at
    // 13.
    const MenuTemplate* charsets = m->items[14].submenu;
    ASSERT_NE(charsets, nullptr);
    std::vector<std::string> names;
    for (const MenuItemTemplate& item : charsets->items) {
        names.emplace_back(item.text);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"自动", "GB18030", "Big5", "UTF-8", "Shift_JIS",
                                               "EUC-KR", "Windows-1252"}));
    // 128, 248 and 263 are numbers of other resources, which the menu lookup must not accept.
    for (int id : {0, 128, 241, 248, 263}) {
        EXPECT_EQ(resources::menu(id), nullptr) << id;
    }
}

namespace {

// One key press and the command it must send. The modifiers are the complete set held down, not a
// minimum.
struct KeyCase {
    const char* name;
    unsigned mods;
    unsigned vk;
    int command;  // 0: no entry matches
};

}  // namespace

// Two rules show in the rows. Modifiers must match exactly: Ctrl+Delete sends nothing although
// Shift+Delete and Ctrl+Shift+Delete both have entries. Where a key has more than one entry, the
// earlier one wins, so the order of the table is part of its meaning.
TEST(TemplatesAccelerators, FirstEntryWithExactlyTheseModifiersWins) {
    // Sends are direct calls on the thread that owns the queue.
    attach_message_queue();
    const AcceleratorTable* table = resources::accelerators(128);
    ASSERT_NE(table, nullptr);
    // A fixed count catches an entry that was added or lost without a row below noticing it.
    EXPECT_EQ(table->entries.size(), 57u);
    EXPECT_EQ(resources::accelerators(129), nullptr);
    const KeyCase cases[] = {
        {"Ctrl+C is copy 32800, not the standard copy", kModControl, 'C', 32800},
        {"Ctrl+V is paste 32802, not the standard paste", kModControl, 'V', 32802},
        {"Ctrl+Insert", kModControl, VK_INSERT, 32800},
        {"Shift+Insert", kModShift, VK_INSERT, 32802},
        {"Shift+Delete is cut", kModShift, VK_DELETE, 57635},
        {"Ctrl+Shift+Delete clears records", kModControl | kModShift, VK_DELETE, 32804},
        {"Delete alone", 0, VK_DELETE, 0},
        {"Ctrl+Delete", kModControl, VK_DELETE, 0},
        {"Alt+Backspace is undo", kModAlt, VK_BACK, 57643},
        {"Ctrl+X", kModControl, 'X', 57635},
        {"Ctrl+Z", kModControl, 'Z', 57643},
        {"Ctrl+O", kModControl, 'O', 57601},
        {"Ctrl+P", kModControl, 'P', 57607},
        {"Ctrl+S", kModControl, 'S', 57603},
        {"F6", 0, VK_F6, 57680},
        {"Shift+F6", kModShift, VK_F6, 57681},
        {"Ctrl+F6", kModControl, VK_F6, 0},
        {"Ctrl+I", kModControl, 'I', 32780},
        {"Ctrl+W", kModControl, 'W', 32811},
        {"Ctrl+H", kModControl, 'H', 32778},
        {"Ctrl+N", kModControl, 'N', 32814},
        {"Ctrl+Shift+N opens a private window", kModControl | kModShift, 'N', 32880},
        {"Ctrl+Alt+C has no entry", kModControl | kModAlt, 'C', 0},
        {"C alone", 0, 'C', 0},
        {"F5 reloads", 0, VK_F5, 32790},
        {"Ctrl+R reloads", kModControl, 'R', 32790},
        {"Alt+Left goes back", kModAlt, VK_LEFT, 32791},
        {"Alt+Right goes forward", kModAlt, VK_RIGHT, 32792},
        {"Left alone stays with the widget", 0, VK_LEFT, 0},
        {"Ctrl+T is a new tab like Ctrl+N", kModControl, 'T', 32814},
        {"Ctrl+Shift+T reopens", kModControl | kModShift, 'T', 32838},
        {"Ctrl+Tab", kModControl, VK_TAB, 32836},
        {"Ctrl+Shift+Tab", kModControl | kModShift, VK_TAB, 32837},
        {"Tab alone moves the focus", 0, VK_TAB, 0},
        {"Ctrl+= zooms in", kModControl, VK_OEM_PLUS, 32831},
        {"Ctrl+plus (with Shift) zooms in", kModControl | kModShift, VK_OEM_PLUS, 32831},
        {"Ctrl+minus", kModControl, VK_OEM_MINUS, 32832},
        {"Ctrl+0", kModControl, '0', 32833},
        {"Ctrl+L", kModControl, 'L', 32835},
        {"Alt+D", kModAlt, 'D', 32835},
        {"F11", 0, VK_F11, 32834},
        {"Ctrl+F", kModControl, 'F', 32830},
        {"F12 opens the inspector", 0, VK_F12, 32839},
        {"Ctrl+Shift+I opens the inspector", kModControl | kModShift, 'I', 32839},
        {"Ctrl+U shows the source", kModControl, 'U', 32840},
        {"Ctrl+Shift+U has no entry", kModControl | kModShift, 'U', 0},
        {"Ctrl+1 selects the first tab", kModControl, '1', 32841},
        {"Ctrl+5 the fifth", kModControl, '5', 32845},
        {"Ctrl+8 the eighth", kModControl, '8', 32848},
        {"Ctrl+9 the last", kModControl, '9', 32849},
        {"1 alone goes to the page", 0, '1', 0},
        {"Ctrl+Shift+1 has no entry", kModControl | kModShift, '1', 0},
        {"Ctrl+D bookmarks the page as the star does", kModControl, 'D', 32795},
        {"Ctrl+Shift+D has no entry", kModControl | kModShift, 'D', 0},
        {"Ctrl+Shift+H searches the history", kModControl | kModShift, 'H', 32950},
        {"Ctrl+J shows the downloads", kModControl, 'J', 32951},
        {"F10 opens the main menu", 0, VK_F10, 32955},
        {"Alt+F too", kModAlt, 'F', 32955},
        {"Alt+D stays the address box's", kModAlt, 'D', 32835},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new recorder for each key, so a command from an earlier row cannot count for this one.
        test_support::CommandRecorder sink;
        bool matched = translate_accelerator(*table, &sink, WM_KEYDOWN, c.vk, c.mods);
        // The return value tells the caller whether the key was used up, so it must be false
        // exactly where the row expects no command.
        EXPECT_EQ(matched, c.command != 0);
        if (c.command) {
            // The whole list is compared: one key press must send one command, even if several
            // entries fit it.
            EXPECT_EQ(sink.words(), std::vector<WParam>{static_cast<WParam>(c.command)});
        } else {
            EXPECT_TRUE(sink.commands.empty());
        }
    }
}

TEST(TemplatesAccelerators, OnlyKeyDownsAreTranslated) {
    attach_message_queue();
    const AcceleratorTable& table = *resources::accelerators(128);
    test_support::CommandRecorder sink;
    // Ctrl+C has an entry, as the table test shows, so only the kind of message can be the reason
    // for the refusal here and in the next call.
    EXPECT_FALSE(translate_accelerator(table, &sink, WM_CHAR, 'C', kModControl));
    constexpr unsigned kKeyUp = 0x0101;
    EXPECT_FALSE(translate_accelerator(table, &sink, kKeyUp, 'C', kModControl));
    // The key and the message would match, but without a target nothing can be sent, and the key
    // must not be reported as handled.
    EXPECT_FALSE(translate_accelerator(table, nullptr, WM_KEYDOWN, 'C', kModControl));
}

// The output marks the access key with an underscore, so a literal underscore has to be doubled,
// while "&&" stands for one plain ampersand. An ampersand at the end has no character to mark and
// is dropped.
TEST(TemplatesMnemonics, AmpersandMarksTheAccessKey) {
    // Checked here because the menu and the buttons show template texts.
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"是(&Y)", "是(_Y)"}, {"A && B", "A & B"}, {"a_b", "a__b"}, {"end&", "end"}, {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mnemonic_label(c.in), c.out) << c.in;
    }
}
