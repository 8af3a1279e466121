#pragma once
// The two dialogs of QR codes: the text of a code read out of a page's
// picture, with the offer to open it (when it is an address) or copy it;
// and a code to scan with a phone, under a line that says what it holds.
#include <functional>
#include <string>

#include "platform/core/QrCodes.h"

namespace platform {

class Window;

enum class QrAnswer { Open, Copy, Cancel };

// Asks what to do with the text of a code over `owner`; `address` offers
// "open" as well. A text without a code says so, with one "确定".
QrAnswer ask_about_qr_text(Window* owner, const std::string& text, bool address);
void tell_no_qr_code(Window* owner);
// Shows `code` large enough to scan, `caption` above it, until closed.
void show_qr_code(Window* owner, const std::string& title, const std::string& caption,
                  const QrCode& code);

// Puts a text on the desktop's clipboard.
void copy_text_to_clipboard(const std::string& text);
// The clipboard's text, for tests; "" when it holds none.
std::string clipboard_text();

// Tests answer the dialogs themselves: the text asked about (or "" for "no
// code") and the code shown reach these instead of a dialog. Empty
// functions bring the dialogs back.
void set_qr_responder(std::function<QrAnswer(const std::string& text)> responder);
void set_qr_code_viewer(std::function<void(const std::string& caption, const QrCode&)> viewer);

}  // namespace platform
