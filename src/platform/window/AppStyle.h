#pragma once
// The application's look for the toolkit's own controls: a style sheet that
// lets entries, buttons, check boxes and progress bars fit rectangles
// measured in dialog units, the colour dialogs are painted in, and the way a
// resource text marks its access key.
#include <string>
#include <string_view>

#include "platform/window/Dc.h"

namespace platform {

// Loads the application style sheet once; later calls do nothing. Needs an
// open display, so the first call after ui_init() is the one that counts.
void install_app_style();

// The background of dialogs and of the static texts on them.
inline constexpr Color kDialogBackground = RGB(240, 240, 240);

// Style classes that the style sheet sizes; each native control carries one.
inline constexpr const char* kCssClassEdit = "tarnel-edit";
inline constexpr const char* kCssClassButton = "tarnel-button";
inline constexpr const char* kCssClassCheck = "tarnel-check";
inline constexpr const char* kCssClassProgress = "tarnel-progress";

// A resource text ("是(&Y)", "A && B") in the toolkit's mnemonic form
// ("是(_Y)", "A & B"), with literal underscores doubled.
std::string mnemonic_label(std::string_view text);

// Gives a native widget (a GtkWidget*) the family, size and weight of `font`;
// children such as a button's label inherit it. A later call replaces it.
void set_widget_font(void* widget, const Font& font);

}  // namespace platform
