#pragma once
// The navigation row: page buttons, the address box with its typed-address
// drop-down, and the search box with its engine chooser and search button.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "chrome/CPopWnd.h"
#include "chrome/CSkinButton.h"
#include "chrome/CSkinRow.h"
#include "platform/engine/BrowserControl.h"
#include "platform/window/Controls.h"
#include "platform/window/Dialog.h"

class CNavRow : public CSkinRow {
  public:
    CNavRow();
    ~CNavRow() override;

    CSkinButton m_btnBack;
    CSkinButton m_btnForward;
    CSkinButton m_btnStop;
    CSkinButton m_btnRefresh;
    CSkinButton m_btnHome;
    CSkinButton m_btnAddBookmark;
    CSkinButton m_btnEngine;
    CSkinButton m_btnSearch;
    platform::Edit m_editSearch;
    platform::Edit m_editAddress;
    CPopWnd m_wndEnginePop;
    CPopWnd m_wndAddressPop;
    CSkinButton m_btnAddressList;
    std::vector<std::string> m_arrTypedUrls;

    // The address box as the frame uses it.
    std::string AddressText() const;
    void SetAddressText(const std::string& text);
    // Shows a page's address. A box selected whole is about to be typed over
    // (Ctrl+L, a click), and so is an empty one (a new tab): the new address
    // is selected then, so the first key replaces it rather than going in
    // front of it.
    void ShowAddress(const std::string& address);
    // True while the person is typing an address: the box was changed since
    // it last showed one and is its window's focus, also while they are
    // briefly in another program.
    bool AddressBeingEdited() const;
    // The typing is over; the address the page lands on may show next.
    void EndAddressEdit();
    // Focuses the address box with its text selected, ready to be typed over.
    void FocusAddress();
    void SelectAddress();
    bool AddressHasFocus() const;
    // True while the address box's completion list is showing.
    bool AddressCompletionShown() const;
    std::string SearchText() const;
    // Focuses the search box with its text selected.
    void FocusSearch();
    bool SearchHasFocus() const;
    // Copies from or pastes into the address or search box, whichever has
    // the focus; false when neither has it.
    bool CopyOrPasteInBox(bool copy);
    // Whether `pop` is the drop-down of typed addresses.
    bool IsAddressList(const CPopWnd* pop) const;
    // Hides the engine list and the typed-address drop-down.
    void HideLists();
    // Draws the engine button again, for an engine just chosen.
    void ShowChosenEngine();

    // Records an address typed into the address box: most recent first,
    // one entry per address (with and without "http://" are one), written to
    // "Input.ini" on top of what the file holds then, so nothing the file held
    // is lost, also when another writer changed it; one too long to be read
    // back is not kept. The list is loaded first when this run has not read
    // it yet; an address that could not be written is written with the next.
    void StoreTypedUrl(const std::string& url);
    void LoadTypedUrls();
    // Enables or disables the back and forward buttons, each with its faces.
    void ShowBackForward(bool canGoBack, bool canGoForward);
    // The stop button can be pressed only while the page loads.
    void ShowLoading(bool loading);
    // The star is filled while the page shown is bookmarked.
    void ShowBookmarked(bool bookmarked);
    bool ShowsBookmarked() const { return m_bBookmarked; }
    // The mark at the start of the address box: how the page shown came.
    void ShowSecurity(platform::PageSecurity security);
    void ShowPopupList(CPopWnd* pop, const std::vector<std::string>& items,
                       const platform::Rect& rc);
    // What the address box offers for a text typed so far: matching typed
    // addresses, then visited pages, then pages and bookmarks whose titles
    // the text spells in pinyin ("bd" for 百度).
    std::vector<std::string> Completions(const std::string& typed);
    // Empties the typed addresses, the drop-down's copy of them included, and
    // deletes "Input.ini". Interface thread only, like every use of the list.
    void ClearTypedUrls();

    // The page buttons' actions, shared with the frame's commands.
    static void OnBack();
    static void OnForward();
    static void OnStop();
    static void OnRefresh();
    static void OnHome();
    // Button 1029: asks the frame for the add-bookmark dialog of the selected
    // page, if any.
    static void OnAddBookmark();

    platform::LResult window_proc(unsigned msg, platform::WParam wp, platform::LParam lp) override;
    bool pre_translate_message(unsigned msg, platform::WParam wp, platform::LParam lp) override;

    // The address box keeps at least this width in a narrow row (about
    // twenty characters of an address); below it the search box gives up
    // width for it, down to its own least width.
    static constexpr int kMinAddressWidth = 180;
    static constexpr int kSearchWidth = 180;
    static constexpr int kMinSearchWidth = 80;
    // How many pixels the search box gives the address box in a row `cx`
    // wide: none while the address box has kMinAddressWidth.
    static int SearchGivesUp(int cx);

  protected:
    void do_data_exchange() override;
    bool on_init_dialog() override;

  private:
    bool m_bBookmarked = false;
    void OnSize(int cx);
    void OnEraseBkgnd(platform::CDC* dc);
    void OnCommand(int id);
    void OnEngineList();
    void OnAddressList();
    void OnSearch();
    bool SelectOnFirstClick(platform::Edit& box, platform::Point screen);
    void WriteTypedUrls();

    // The titles of the history and the bookmarks by their pinyin, made
    // anew on a worker thread once the one in use is a few seconds old.
    struct TitleIndex;
    std::shared_ptr<TitleIndex> m_titles;
    std::vector<std::string> PinyinCompletions(const std::string& typed, std::size_t limit);

    bool m_bTypedLoaded = false;
    // Typed addresses not yet in "Input.ini", oldest first.
    std::vector<std::string> m_arrUnsavedTypedUrls;
};
