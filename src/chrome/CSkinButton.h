#pragma once
// The chrome's one image button: its face is a bitmap chosen by state
// (normal, hover, pressed), hover comes from a 25 ms poll of the pointer, the
// pointer is a hand over it, and the right button acts as the left.
#include <string>

#include "platform/window/Controls.h"

class CSkinButton : public platform::Button {
  public:
    CSkinButton();
    ~CSkinButton() override;

    // Gives the button its faces and sizes it to the normal bitmap.
    void SetBitmaps(int normal, int hover, int pressed, const std::string& tip);
    void SizeToBitmap();

    bool IsHovering() const { return m_bHover; }
    bool IsPollIdle() const { return m_bPollIdle; }
    int NormalBitmap() const { return m_nNormalBitmap; }
    int HoverBitmap() const { return m_nHoverBitmap; }
    int PressedBitmap() const { return m_nPressedBitmap; }
    // The bitmap the next paint shows for this pressed state.
    int FaceFor(bool selected) const;

    platform::LResult window_proc(unsigned msg, platform::WParam wp, platform::LParam lp) override;

    static constexpr unsigned kHoverTimer = 1;
    static constexpr unsigned kHoverPollMs = 25;

  protected:
    void draw_item(const platform::DrawItemInfo& info) override;

  private:
    void PreSubclassWindow();
    void OnMouseMove(platform::Point point);
    void OnTimer();
    bool OnSetCursor();

    bool m_bPollIdle = true;
    platform::Window* m_pParent = nullptr;
    int m_nHoverBitmap = 0;
    int m_nNormalBitmap = 0;
    int m_nPressedBitmap = 0;
    std::string m_strTip;
    bool m_bHandCursor = false;
    bool m_bHover = false;
};
