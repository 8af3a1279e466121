#pragma once
// The three search engines, the stored choice and the address-or-search
// decision of the navigation row.
#include <optional>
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

// What Enter in the address box opens: the address to load, or nothing when
// the text is a search term. An empty text is an address (it opens nothing),
// and so is a text with a "." anywhere, except where one of these says
// otherwise: a text with a blank in it is a search unless it is a whole
// address (an engine scheme such as "http:" or "about:" before it, or an
// absolute path); "localhost", a one-word host with a port ("nas:8080") and
// a bracketed IPv6 literal are addresses, with or without a path; a known
// scheme is always an address, while "http://" with nothing after it is not.
// The full-width "。．：／" an input method types count as ". . : /" when
// what they give is an ASCII host, and the address has them so.
std::optional<std::string> TypedAddress(const std::string& text);
bool IsAddressText(const std::string& text);
// Whether two typed addresses are one: the same but for a leading "http://".
bool SameTypedAddress(const std::string& a, const std::string& b);

// The host of the home page setting, without scheme or path.
std::string HomePageHost();
