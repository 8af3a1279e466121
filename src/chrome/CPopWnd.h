#pragma once
// The chrome's floating window: a drop-down list that never takes the
// keyboard focus, or a one-line status tip near the bottom of the frame.
#include <cstddef>
#include <string>
#include <vector>

#include "chrome/CListBoxEx.h"
#include "platform/window/Dc.h"
#include "platform/window/Window.h"

class CPopWnd : public platform::Window {
  public:
    enum Style { kListStyle = 0, kTipStyle = 1 };

    CPopWnd();
    ~CPopWnd() override;

    // Creates the (hidden, disabled) window in the current m_nStyle.
    bool CreatePopup();
    void AddItem(const std::string& text, const std::string& address = {});
    void ResetItems();

    int m_nStyle = kListStyle;
    int m_nNotify = 0;
    bool m_bHideOnClick = true;
    std::vector<std::string> m_arrItems;
    // The address behind each entry, where the owner gives one (the recycle
    // bin): it names the chosen entry even after the list it came from
    // changed.
    std::vector<std::string> m_arrAddresses;
    CListBoxEx m_list;
    int m_nPressedItem = -1;
    std::string m_strText;
    platform::Font m_font;

    static constexpr int kListId = 1000;
    // A list shows at most this many entries.
    static constexpr std::size_t kMaxRows = 30;
    static constexpr unsigned kTipTimer = 1;
    static constexpr unsigned kTipTimerMs = 1000;

    platform::LResult window_proc(unsigned msg, platform::WParam wp, platform::LParam lp) override;

    // Fills the list with at most kMaxRows of `items` (and their `addresses`, when
    // given) and shows it at `rc` (screen coordinates, `rows` rows of 20
    // pixels high plus 5 spare), then takes the pointer; a list that is still
    // open is hidden instead. An empty list is never shown.
    void ShowList(const std::vector<std::string>& items, const platform::Rect& rc, int rows,
                  const std::vector<std::string>& addresses = {});

    // A key while the list shows: Up and Down move the marked entry, Enter
    // chooses it as a click would, Esc closes the list. False for any other
    // key, which goes on.
    bool OnListKey(unsigned key);
    // A list that answers those keys itself while it shows, wherever the
    // focus is (the recycle bin's); the address list leaves them to its box.
    bool m_bTakesKeys = false;
    bool pre_translate_message(unsigned msg, platform::WParam wp, platform::LParam lp) override;

    // The list entry under a point of the pop-up's client area, or -1.
    int EntryAt(platform::Point p) const;

  private:
    void OnPaint(platform::CDC& dc);
    void OnTimer(unsigned id);
    void OnSize();
    void OnMouseMove(platform::Point p);
    void OnLButtonDown(platform::Point p);
    void OnLButtonUp(platform::Point p);
    void Dismiss();
    void Notify(int index);
};
