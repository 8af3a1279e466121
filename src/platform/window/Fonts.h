#pragma once
// The one rule for which installed fonts stand in for the families the
// browser's templates and controls name. Only the layer's sources use it:
// painted text (Pango) and the toolkit's controls (CSS) ask for the same list.
#include <string>
#include <vector>

namespace platform {

// The families to ask for, in order. "Tahoma" and the dialog families ("MS
// Shell Dlg", "MS Shell Dlg 2", or none) are rarely installed here: Tahoma
// comes first, so a metric-compatible font is used once installed, then a
// sans that is always present. Any other family comes first itself. A sans
// that covers Chinese and the generic "sans-serif" end every list.
std::vector<std::string> font_families(const std::string& family);

// The generic family that ends every list; it is a keyword, never quoted.
inline constexpr const char* kGenericFamily = "sans-serif";

}  // namespace platform
