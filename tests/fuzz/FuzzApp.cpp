// The application object of the fuzz targets: the browser's parsers read
// their paths from it, and nothing else of the application is linked.
#include "common/CAppShared.h"

namespace {

class FuzzApp : public CAppShared {};

FuzzApp theFuzzApp;

}  // namespace

CAppShared& App() {
    return theFuzzApp;
}
