// Converts a filter list in the common filter syntax into the engine's
// content-blocker rules at build time, and prints what was kept:
//   filter_convert LIST.txt OUT.json
// The rules are written beside a stamp of the list they came from (its size
// and modification time), which names the compiled rules at run time.
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "platform/core/FilterListConverter.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: filter_convert LIST.txt OUT.json\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    struct stat st {};
    if (!in || ::stat(argv[1], &st) != 0) {
        std::fprintf(stderr, "filter_convert: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const platform::ConvertedFilterList list = platform::FilterListConverter::convert(text);
    if (list.refused) {
        std::fprintf(stderr, "filter_convert: %s is no filter list\n", argv[1]);
        return 1;
    }
    const std::string out = argv[2];
    std::ofstream json(out, std::ios::binary | std::ios::trunc);
    json << list.json;
    std::ofstream stamp(out + ".stamp", std::ios::binary | std::ios::trunc);
    stamp << platform::FilterListConverter::kVersion << '-' << st.st_size << '-'
          << st.st_mtim.tv_sec;
    if (!json || !stamp) {
        std::fprintf(stderr, "filter_convert: cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("%s: %zu filters kept as %zu rules, %zu skipped", argv[1], list.kept, list.rules,
                list.skipped);
    for (std::size_t i = 0; i < platform::kFilterSkipCount; ++i) {
        if (list.skipped_by[i]) {
            std::printf(
                "%s %zu %s", i ? "," : " (", list.skipped_by[i],
                platform::FilterListConverter::skip_name(static_cast<platform::FilterSkip>(i)));
        }
    }
    std::printf("%s\n", list.skipped ? ")" : "");
    return 0;
}
