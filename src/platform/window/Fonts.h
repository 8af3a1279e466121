#pragma once
// The one rule for which installed fonts stand in for the families the
// browser's templates and controls name. Only the layer's sources use it:
// painted text (Pango) and the toolkit's controls (CSS) ask for the same list.
#include <string>
#include <vector>

namespace platform {

// The families to ask for, in order. "Tahoma" and the dialog families ("MS
// Shell Dlg", "MS Shell Dlg 2", or none) are rarely installed here: Tahoma
// comes first, so a metric-compatible font is used once installed. Any other
// family comes first itself. Then comes the sans that covers Chinese, which
// the package installs: its Latin letters are about as wide as Tahoma's, so
// the templates' texts fit their controls (a wider sans such as DejaVu cuts
// "Cookies" off), and it is there on every machine the package is. The
// generic "sans-serif" ends every list.
std::vector<std::string> font_families(const std::string& family);

// The generic family that ends every list; it is a keyword, never quoted.
inline constexpr const char* kGenericFamily = "sans-serif";

}  // namespace platform
