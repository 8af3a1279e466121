#pragma once
// A small per-user stand-in for the registry: one INI-like file with a
// section per full key path ("[HKEY_CURRENT_USER\Software\tarnel]") and one
// line per value ("name=value", "@" for the key's default value). Key paths
// compare ignoring ASCII case; every change replaces the file atomically;
// deleting a key deletes its whole subtree. Values are escaped in the file
// (backslash, CR, LF), so no value can forge a line or a section.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

class RegistryStore {
  public:
    // The store holds a few dozen values, some kilobytes. A file larger
    // than this is damage or another program's doing: it is neither read
    // (every value reads as missing, so the defaults apply) nor replaced, so
    // it costs the start nothing and nothing in it is lost. A file of this
    // size still parses in a few milliseconds.
    static constexpr std::size_t kMaxFileBytes = 1 << 20;

    explicit RegistryStore(std::string file);

    // The store of this user: $XDG_CONFIG_HOME/tarnel/registry.ini.
    static RegistryStore& user();

    const std::string& file() const { return file_; }

    std::optional<std::string> get_value(std::string_view key_path, std::string_view name) const;
    // Creates the key when missing. False when the file cannot be written or the
    // key path or name is unusable (empty, or holding a line break or "]").
    bool set_value(std::string_view key_path, std::string_view name, std::string_view value);
    // Gives the key every value of `values` it does not have yet, in one
    // write, and none when it has them all. False as set_value is.
    bool set_missing_values(std::string_view key_path,
                            const std::vector<std::pair<std::string, std::string>>& values);
    bool delete_value(std::string_view key_path, std::string_view name);
    // Deletes the key and every key below it.
    bool delete_key(std::string_view key_path);
    bool create_key(std::string_view key_path);
    bool key_exists(std::string_view key_path) const;
    // Names of the values of a key, in file order; each gives its value.
    std::vector<std::string> value_names(std::string_view key_path) const;

  private:
    std::string file_;
};

}  // namespace platform
