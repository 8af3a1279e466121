#pragma once
// What page scripts reach as window.external: three names, one of which is
// accepted and ignored so that pages adding a favourite run on, and two that
// show a fixed message box.
#include <string>

class CExternalImp {
  public:
    static constexpr int DISPID_ADDFAVORITE = 20;
    static constexpr int DISPID_GONEXTPAGE = 21;
    static constexpr int DISPID_GBLASTPAGE = 22;
    static constexpr int DISPID_UNKNOWN = -1;

    // "addFavorite" in any letter case, "goNextPage" and "gbLastPage" exactly.
    static int GetIDOfName(const std::string& name);
    // Runs a call; an unknown id does nothing. A call with a message box
    // only becomes pending here, since the box runs a loop of its own and
    // the engine's callback must return first: the view then asks the frame
    // to show it. While a box is pending or showing, further calls are
    // dropped, so a page calling in a loop cannot stack boxes. Once a box has
    // been shown, the page's next one waits for the person to act on the
    // page (`gestures`, its count of presses, moved on): a page calling on a
    // timer would otherwise bring a new box the moment one closes and keep
    // the person from the rest of the browser. True when a box became
    // pending.
    bool Invoke(int dispid, unsigned long gestures);

    // The text each id shows, "" for none (tests and the message box alike).
    static const char* MessageFor(int dispid);
    // Shows the box of an id and waits until it is closed.
    static void ShowMessage(int dispid);

    // The pending box has been shown and closed; `gestures` is the page's
    // count of presses at that moment.
    void Done(unsigned long gestures);

    long m_cRef = 0;
    // The id whose box is pending or showing, DISPID_UNKNOWN when none.
    int m_nPending = DISPID_UNKNOWN;
    bool m_bShowing = false;
    // Whether a box was shown, and the page's count of presses when it closed.
    bool m_bShownBefore = false;
    unsigned long m_nGesturesAtLastBox = 0;
};
