/*
 * Builds a three-entry font list: the first choice, then two fixed fallbacks. Names compare
 * without regard to ASCII case, so "tahoma" also gives "Tahoma".
 */
#include "platform/window/Fonts.h"

#include "platform/core/Text.h"

namespace platform {

std::vector<std::string> font_families(const std::string& family) {
    std::vector<std::string> list;
    if (family.empty() || iequals_ascii(family, "Tahoma") ||
        iequals_ascii(family, "MS Shell Dlg") || iequals_ascii(family, "MS Shell Dlg 2")) {
        list = {"Tahoma"};
    } else {
        list = {family};
    }
    list.emplace_back("WenQuanYi Micro Hei");
    list.emplace_back(kGenericFamily);
    return list;
}

}  // namespace platform
