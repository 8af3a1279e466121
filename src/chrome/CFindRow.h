#pragma once
// The find bar: a row below the navigation row, shown by Ctrl+F for the
// selected page. It holds the text to find, previous and next, the count
// "n/m" and a close button; each of them asks the frame (WM_FIND_COMMAND),
// which searches the page and hands the number of matches back.
#include <string>

#include "chrome/CSkinRow.h"
#include "platform/window/Controls.h"

// Which match of how many the row shows. The page reports only how many
// matches there are; the one shown is counted here, from the first at each
// new search, stepping round at the ends as the page's search wraps.
class CFindPosition {
  public:
    // The most matches a search counts; a count at it reads "1000+".
    static constexpr unsigned kMaxCount = 1000;

    void NewSearch();
    // The page's count for the search.
    void Counted(unsigned matches);
    void Step(bool forward);
    unsigned Current() const { return m_nCurrent; }
    unsigned Count() const { return m_nCount; }
    // "n/m"; "" before the first count of a search.
    std::string Text() const;

  private:
    unsigned m_nCurrent = 0;
    unsigned m_nCount = 0;
    bool m_bCounted = false;
};

class CFindRow : public CSkinRow {
  public:
    CFindRow();

    platform::Edit m_editText;
    platform::Button m_btnPrev;
    platform::Button m_btnNext;
    platform::Button m_btnClose;
    platform::Static m_stcCount;
    CFindPosition m_pos;

    // Shows m_pos in the count.
    void ShowCount();
    // The count empties for a new search, until the page counts it.
    void NewSearch();
    // The page's count of matches for the search.
    void ShowCounted(unsigned matches);
    // The search moved on to the next (or previous) match.
    void StepMatch(bool forward);
    // The text to find.
    std::string Text() const;
    // Focuses the text box with its text selected, ready to be typed over.
    void FocusText();
    // While the text box has the focus, copies its selection (or pastes into
    // it) and answers true; else false, and the frame's copy and paste go to
    // the page.
    bool CopyOrPasteInBox(bool copy);

    platform::LResult window_proc(unsigned msg, platform::WParam wp, platform::LParam lp) override;
    bool pre_translate_message(unsigned msg, platform::WParam wp, platform::LParam lp) override;

  protected:
    void do_data_exchange() override;
    bool on_init_dialog() override;

  private:
    static void Ask(int code);
};
