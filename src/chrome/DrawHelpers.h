#pragma once
// Drawing and non-client helpers shared by the chrome's rows.
#include "platform/window/Dc.h"
#include "platform/window/Window.h"

// Draws bitmap `id` at (x, y) at its own size, or stretched to cx x cy when
// `stretch` is set. Nothing happens without a context or an image.
void DrawBitmapResource(platform::CDC* dc, int x, int y, int id, bool stretch = false, int cx = 0,
                        int cy = 0);
// Draws icon `id` 16 x 16 at (x, y).
void DrawIconResource(platform::CDC* dc, int id, int x, int y);

// The rows' outer 3 pixels as the frame's left and right sizing borders:
// HTLEFT / HTRIGHT for a screen point near the row's edges, otherwise (and
// always while the frame is maximised by the caption row) HTCLIENT.
int OnNcHitTestRow(platform::Window* row, platform::Point screen);
// A press on a sizing border starts sizing the frame from that edge; nothing
// while maximised or for other hit codes.
void OnNcLButtonDownRow(platform::Window* row, int hit, platform::Point screen);
