#pragma once
// The three search engines, the stored choice and the address-or-search
// decision of the navigation row.
#include <string>

inline constexpr int kEngineCount = 3;

// The engine names as the chooser lists them; an engine's number is its
// position.
const char* EngineName(int engine);
// The icon of engine `engine` (0, 1, 2), or 0 for any other number.
int EngineIconId(int engine);
// The icon of the engine with this name, or 0 when it names none.
int EngineIconForName(const std::string& name);

// The engine stored in config.ini (0 when none is stored; the value is not
// checked).
int StoredEngine();

// The chosen engine's result page for `term`, or "" when the stored engine is
// not 0, 1 or 2. The term is percent-encoded whole, in GB18030 for the engine
// whose form declares gb2312 and in UTF-8 for the others, so every engine
// receives exactly what was typed.
std::string BuildSearchUrl(const std::string& term);
// The same for a given engine number and hosts, for tests.
std::string BuildSearchUrlFor(int engine, const std::string& term);

// A text with a "." anywhere, or an empty one, is an address; any other
// text is a search term.
bool IsAddressText(const std::string& text);

// The host of the home page setting, without scheme or path.
std::string HomePageHost();
