#pragma once
// The steps of decoding a site icon that look at the file's bytes before any
// image loader does: the format told by the first bytes, and the frame of an
// icon file that suits the size drawn.
#include <string>

namespace platform {

// The image loader decodes the largest frame of an icon file; a 16-pixel
// icon drawn from a 256-pixel frame looks smudged. For an icon file with
// several frames this keeps only the frame closest to `size` (the smallest
// one at least that big, else the biggest, the deepest colour on a tie) as a
// one-frame icon file. An icon or cursor file whose directory is cut short
// or places no frame wholly within the file gives "", as nothing in it can
// be decoded. Anything else is returned unchanged.
std::string best_icon_frame(const std::string& bytes, int size);

// Whether the one frame of a one-frame icon or cursor file (as
// best_icon_frame leaves it) claims no more than it holds: a PNG frame, or a
// bitmap frame whose header is whole and whose colour rows, for the size and
// depth its header claims, fit in the frame. The loader sizes its buffers by
// those claims.
bool icon_frame_within(const std::string& bytes);

// The loader for the formats a site icon comes in ("png", "ico", "gif",
// "jpeg", "bmp"), told by the file's first bytes, or nullptr for anything
// else and for a bitmap whose headers claim more bytes than the file has.
const char* icon_format(const std::string& bytes);

}  // namespace platform
