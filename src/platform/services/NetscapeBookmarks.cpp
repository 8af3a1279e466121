#include "platform/services/NetscapeBookmarks.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <memory>

#include "platform/core/Text.h"

namespace platform {
namespace {

std::string node_text(xmlNode* node) {
    xmlChar* text = xmlNodeGetContent(node);
    std::string out = text ? reinterpret_cast<const char*>(text) : "";
    xmlFree(text);
    return utf8_sanitize(out);
}

bool named(xmlNode* node, const char* name) {
    return node->type == XML_ELEMENT_NODE && node->name &&
           xmlStrcasecmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

// The links under `node` in document order. The walk keeps its own stack:
// the parser's tree may be as deep as its own limit allows.
void collect_links(xmlNode* root, std::vector<ImportedRecord>& out, bool& list) {
    std::vector<xmlNode*> stack{root};
    while (!stack.empty() && out.size() < kMaxImportedRecords) {
        xmlNode* node = stack.back();
        stack.pop_back();
        if (named(node, "dl")) {
            list = true;
        }
        if (named(node, "a")) {
            xmlChar* href = xmlGetProp(node, reinterpret_cast<const xmlChar*>("href"));
            if (href) {
                out.push_back(ImportedRecord{trim_blanks(node_text(node)),
                                             utf8_sanitize(reinterpret_cast<const char*>(href)),
                                             0});
                xmlFree(href);
            }
            continue;
        }
        std::vector<xmlNode*> children;
        for (xmlNode* child = node->children; child; child = child->next) {
            children.push_back(child);
        }
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
}

}  // namespace

std::optional<std::vector<ImportedRecord>> parse_netscape_bookmarks(const std::string& html) {
    if (html.size() > kMaxBookmarkFileBytes) {
        return std::nullopt;
    }
    // No network, no messages; a file that is not well formed is read as
    // far as it goes, as browsers read these files.
    htmlDocPtr doc = htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, "UTF-8",
                                    HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                                        HTML_PARSE_NONET | HTML_PARSE_NOBLANKS);
    if (!doc) {
        return std::nullopt;
    }
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> hold(doc, xmlFreeDoc);
    xmlNode* root = xmlDocGetRootElement(doc);
    if (!root) {
        return std::nullopt;
    }
    std::vector<ImportedRecord> out;
    bool list = false;
    collect_links(root, out, list);
    if (!list) {
        return std::nullopt;
    }
    return out;
}

std::string write_netscape_bookmarks(const std::vector<ImportedRecord>& bookmarks) {
    std::string text =
        "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
        "<!-- This is an automatically generated file.\n"
        "     It will be read and overwritten.\n"
        "     DO NOT EDIT! -->\n"
        "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
        "<TITLE>Bookmarks</TITLE>\n"
        "<H1>Bookmarks</H1>\n"
        "<DL><p>\n";
    for (const ImportedRecord& b : bookmarks) {
        text += "    <DT><A HREF=\"" + escape_html(b.url) + "\">" + escape_html(b.title) + "</A>\n";
    }
    text += "</DL><p>\n";
    return text;
}

}  // namespace platform
