#pragma once
// The add-bookmark dialog "添加到书签管理器": the name box, preset with the
// page's title, is the only thing the user edits; the address is never shown.
// For a page bookmarked already it shows the stored name and, in a row of its
// own, "删除", which removes the bookmark; from the bookmark manager's
// "重命名" it renames the bookmark where it stands.
#include <string>

#include "platform/window/Controls.h"
#include "platform/window/Dialog.h"

class CAddBookmark : public platform::Dialog {
  public:
    enum class Mode {
        // A page not bookmarked yet: the design's dialog as it is.
        Add,
        // The star or Ctrl+D on a bookmarked page: OK stores the name and
        // puts the bookmark on top, as an addition does; "删除" removes it.
        Bookmarked,
        // "重命名" in the bookmark manager: OK renames it in its place.
        Rename,
    };

    explicit CAddBookmark(Mode mode = Mode::Add);
    ~CAddBookmark() override;

    // IDOK when it stored the name, kRemoved when "删除" removed the
    // bookmark, IDCANCEL otherwise.
    static constexpr int kRemoved = 3;

    // Tells that "bookmark.ini" could not be written (`error`, an errno
    // value), then `kept`: what became of the change for this run.
    static void TellNotSaved(int error, const char* kept);

    std::string m_strName;
    std::string m_strURL;
    platform::Edit m_editName;

    platform::LResult window_proc(unsigned msg, platform::WParam wp, platform::LParam lp) override;

  protected:
    void do_data_exchange() override;
    bool on_init_dialog() override;
    void on_ok() override;

  private:
    void OnDelete();
    Mode m_mode;
};
