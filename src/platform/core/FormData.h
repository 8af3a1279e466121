#pragma once
// What the person typed into the ordinary text fields of a site's forms, to
// be offered back in the same fields: per site and field name, the newest
// values first, one value a line ("origin TAB field TAB value", tabs, line
// breaks and backslashes escaped) in a small file of the user's, read once
// and replaced atomically at every change. Lines that are no such value are
// dropped on reading. The clearing dialog's form-data box erases it.
// Interface thread only.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class FormData {
  public:
    // The values kept in `file`; "" keeps them in memory only (for tests).
    explicit FormData(std::string file);

    // The values of this user: $XDG_DATA_HOME/tarnel/form-data.txt.
    static FormData& user();
    static constexpr const char* kFileName = "form-data.txt";
    // The most values kept for one field, and the longest field name and
    // value: a longer one is nothing a person typed to be offered again.
    static constexpr std::size_t kMaxPerField = 20;
    static constexpr std::size_t kMaxText = 200;
    // The most values kept in all: beyond it the oldest give way, and the
    // file is read no further.
    static constexpr std::size_t kMaxValues = 20000;

    const std::string& file() const { return file_; }

    struct Value {
        std::string origin;
        std::string field;
        std::string value;
        bool operator==(const Value&) const = default;
    };

    // Keeps the values of one sent form, each the newest of its field.
    // Values that are empty or too long, and a text that is no origin, are
    // left out. False when the file could not be written (they are kept for
    // this run all the same).
    bool remember(std::string_view origin,
                  const std::vector<std::pair<std::string, std::string>>& fields);
    // The values of one field of a site, newest first.
    std::vector<std::string> values(std::string_view origin, std::string_view field) const;
    // Forgets everything; false when the file could not be removed.
    bool clear();
    // Every value, newest first.
    std::vector<Value> entries() const;

    // The values a file holds, newest first, each once (per site and
    // field), at most kMaxPerField to a field; lines that are no value are
    // left out.
    static std::vector<Value> parse(std::string_view text);
    // The file for a list of values; parse() gives the list back.
    static std::string serialize(const std::vector<Value>& values);

  private:
    void load() const;
    bool save() const;

    std::string file_;
    mutable bool loaded_ = false;
    mutable std::vector<Value> values_;
};

}  // namespace platform
