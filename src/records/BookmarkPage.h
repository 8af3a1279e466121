#pragma once
// Paging of the generated bookmark page, caught by the page view.
void ShowNextBookmarkPage();
void ShowPrevBookmarkPage();
