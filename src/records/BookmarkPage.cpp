#include "records/BookmarkPage.h"

// The generated page and its paging arrive with the bookmark manager; until
// then a paging link is caught and goes nowhere.
void ShowNextBookmarkPage() {}
void ShowPrevBookmarkPage() {}
