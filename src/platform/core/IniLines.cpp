/*
 * Splits raw file text into classified lines, answers lookups by scanning them, and joins them
 * again for writing. Parsing runs each line through classify, and so do insertions, so a line
 * built in memory gets the same kind and name as one read from disk. No index is kept beside the
 * line list: sections and entries are plain positions in it, and a position at or past an
 * insertion or erasure must be looked up again.
 */
#include "platform/core/IniLines.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "platform/core/Files.h"
#include "platform/core/Text.h"

namespace platform::ini {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";

// Moves the text into the line before viewing it, so the name and value offset are taken from the
// stored copy. A line that matches no rule stays Other.
Line classify(std::string text, std::string eol) {
    Line line;
    line.text = std::move(text);
    line.eol = std::move(eol);
    const std::string_view t = line.text;
    const std::size_t first = t.find_first_not_of(" \t\v\f\r");
    if (first == std::string_view::npos) {
        line.kind = Line::Kind::Blank;
        return line;
    }
    if (t[first] == '[') {
        // A header torn before its ']' starts no section; it is kept as junk.
        const std::size_t close = t.find(']', first + 1);
        if (close != std::string_view::npos) {
            line.kind = Line::Kind::Section;
            line.name = trim_blanks(t.substr(first + 1, close - first - 1));
        }
        // Returns even without a ']', so a torn "[a=b" cannot fall through and become an entry.
        return line;
    }
    // Only ';' starts a comment; "#a=b" is an entry whose key is "#a".
    if (t[first] == ';') {
        return line;
    }
    // The first '=' splits the line: "a = b=c" gives the key "a", value_pos 3 and the raw value "
    // b=c".
    const std::size_t eq = t.find('=');
    if (eq != std::string_view::npos) {
        line.kind = Line::Kind::Entry;
        line.name = trim_blanks(t.substr(0, eq));
        line.value_pos = eq + 1;
    }
    return line;
}

}  // namespace

std::string_view Line::raw_value() const {
    // The clamp matters because substr throws when the offset lies past the end, which could
    // happen if `text` was shortened directly. The view is valid only while `text` is unchanged.
    return std::string_view(text).substr(std::min(value_pos, text.size()));
}

void Line::replace_value(std::string_view value) {
    // `value` must not view this line's own text, which is cut here before the append reads it.
    text.resize(value_pos);
    text.append(value);
}

Document Document::parse(std::string_view raw) {
    Document doc;
    // Declared outside the branch because `text` views it throughout the loop.
    std::string decoded;
    std::string_view text = raw;
    if (raw.starts_with(kUtf16LeBom)) {
        decoded = from_utf16le(raw.substr(kUtf16LeBom.size()));
        text = decoded;
    }
    // A second mark after the UTF-16 one is a mark too: written back as
    // UTF-8 it is one, and the first line must mean the same before and
    // after a write.
    if (text.starts_with(kUtf8Bom)) {
        doc.bom_ = kUtf8Bom;
        text.remove_prefix(kUtf8Bom.size());
    }
    std::size_t pos = 0;
    // "a\r\nb" gives "a" with a CRLF, then "b" with no break. Text ending in LF adds no empty last
    // line, and empty text gives no lines.
    while (pos < text.size()) {
        const std::size_t lf = text.find('\n', pos);
        if (lf == std::string_view::npos) {
            // A CR ending the file ends its last line, as it would before
            // an LF: the line means the same once a write adds lines after it.
            std::string_view last = text.substr(pos);
            const bool cr = last.ends_with('\r');
            last.remove_suffix(cr ? 1 : 0);
            doc.lines.push_back(classify(std::string(last), cr ? "\r" : ""));
            break;
        }
        const bool crlf = lf > pos && text[lf - 1] == '\r';
        const std::size_t end = crlf ? lf - 1 : lf;
        doc.lines.push_back(
            classify(std::string(text.substr(pos, end - pos)), crlf ? "\r\n" : "\n"));
        pos = lf + 1;
    }
    return doc;
}

bool Document::load(const std::string& path, Document& doc) {
    std::string raw;
    if (read_file(path, raw)) {
        doc = parse(raw);
        return true;
    }
    struct stat st {};
    // Only a missing path counts as empty; a folder or unreadable file returns false and leaves
    // `doc` untouched.
    if (::stat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
        doc = Document();
        return true;
    }
    return false;
}

std::string Document::serialize() const {
    std::string out = bom_;
    for (const Line& line : lines) {
        out += line.text;
        out += line.eol;
    }
    return out;
}

std::size_t Document::find_section(std::string_view name) const {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind == Line::Kind::Section && iequals_ascii(lines[i].name, name)) {
            return i;
        }
    }
    return npos;
}

std::size_t Document::section_end(std::size_t header) const {
    // `header` must be a real index: npos + 1 wraps to 0 and would scan the lines before the first
    // section.
    std::size_t i = header + 1;
    while (i < lines.size() && lines[i].kind != Line::Kind::Section) {
        ++i;
    }
    return i;
}

std::size_t Document::find_entry(std::size_t header, std::string_view key) const {
    const std::size_t end = section_end(header);
    for (std::size_t i = header + 1; i < end; ++i) {
        if (lines[i].kind == Line::Kind::Entry && iequals_ascii(lines[i].name, key)) {
            return i;
        }
    }
    return npos;
}

void Document::add_entry(std::size_t header, std::string_view key, std::string_view value) {
    add_entries(header, {{std::string(key), std::string(value)}});
}

void Document::add_entries(std::size_t header,
                           const std::vector<std::pair<std::string, std::string>>& entries) {
    const std::size_t end = section_end(header);
    // With a header at 0, an entry at 1 and a blank at 2, `at` becomes 2, ahead of the blank.
    std::size_t at = header + 1;
    for (std::size_t i = header + 1; i < end; ++i) {
        if (lines[i].kind == Line::Kind::Entry) {
            at = i + 1;
        }
    }
    std::vector<std::string> texts;
    texts.reserve(entries.size());
    for (const auto& [key, value] : entries) {
        // The joined text is classified again, so a key containing '=' would be cut at it.
        texts.push_back(key + '=' + value);
    }
    insert_lines(at, std::move(texts));
}

std::size_t Document::add_section(std::string_view name) {
    std::string text = "[";
    text.append(name);
    text += ']';
    insert_lines(lines.size(), {std::move(text)});
    return lines.size() - 1;
}

// Removes the half-open range from `first` up to but excluding `last`, so a header and its
// section_end remove a whole section.
void Document::erase(std::size_t first, std::size_t last) {
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(first),
                lines.begin() + static_cast<std::ptrdiff_t>(last));
}

void Document::insert_lines(std::size_t at, std::vector<std::string> texts) {
    if (texts.empty()) {
        return;
    }
    // Read before the preceding line's break is changed, so the file's existing style decides.
    const std::string eol = newline();
    // A last line without its break would otherwise run into the new line;
    // one that ends the file in a lone CR gets the LF of a CRLF.
    if (at > 0 && lines[at - 1].eol.empty()) {
        lines[at - 1].eol = eol;
    } else if (at > 0 && lines[at - 1].eol == "\r") {
        lines[at - 1].eol = "\r\n";
    }
    std::vector<Line> added;
    added.reserve(texts.size());
    for (std::string& text : texts) {
        added.push_back(classify(std::move(text), eol));
    }
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at),
                 std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
}

std::string Document::newline() const {
    for (const Line& line : lines) {
        // The first full break wins in a mixed file. A lone CR is passed over since parsing yields
        // it only at the file's end.
        if (!line.eol.empty() && line.eol != "\r") {
            return line.eol;
        }
    }
    return "\n";
}

}  // namespace platform::ini
