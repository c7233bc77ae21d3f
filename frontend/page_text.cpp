/*
 * Reads a local HTML page with libxml2 and flattens it to plain text. pageText checks the scheme,
 * turns the address into a path, reads and parses the file, then collect walks the tree and
 * appends to one string. Each failure on the way gives an empty string.
 */
#include "frontend/page_text.h"

#include <libxml/HTMLparser.h>

#include <memory>
#include <string_view>

#include "engine/storage/storage.h"

namespace frontend {
namespace {

constexpr std::size_t maxPageBytes = 1 << 20;

// libxml2's HTML parser lowercases tag names, so exact comparison is enough.
bool named(const xmlNode* node, std::initializer_list<std::string_view> names) {
    const std::string_view name = reinterpret_cast<const char*>(node->name);
    for (std::string_view candidate : names)
        if (name == candidate) return true;
    return false;
}

// Text nodes in document order; block elements end a paragraph.
void collect(const xmlNode* node, std::string& text) {
    // Loops over siblings and recurses only into children, so a null node, such as a missing root,
    // adds nothing.
    for (; node; node = node->next) {
        if (node->type == XML_TEXT_NODE && node->content) {
            for (const char* c = reinterpret_cast<const char*>(node->content); *c; ++c) {
                const bool space = *c == ' ' || *c == '\n' || *c == '\t' || *c == '\r';
                if (!space) {
                    // Whitespace is held to one space, and none starts the text or a paragraph.
                    text += *c;
                } else if (!text.empty() && text.back() != ' ' && text.back() != '\n') {
                    text += ' ';
                }
            }
        } else if (node->type == XML_ELEMENT_NODE) {
            if (named(node, {"script", "style", "head", "title"})) continue;
            collect(node->children, text);
            if (named(node, {"p", "div", "br", "li", "h1", "h2", "h3", "h4", "tr", "ul", "ol"})) {
                while (!text.empty() && text.back() == ' ') text.pop_back();
                // Nested blocks close together without piling up gaps: an li and its ul leave one
                // blank line between paragraphs.
                if (!text.empty() && !text.ends_with("\n\n"))
                    text += text.ends_with('\n') ? "\n" : "\n\n";
            }
        }
    }
}

}  // namespace

std::string pageText(const std::string& url) {
    constexpr std::string_view scheme = "file://";
    if (!url.starts_with(scheme)) return {};
    std::string path = url.substr(scheme.size());
    // The web page view writes spaces as %20; nothing else is encoded in our own paths.
    for (std::size_t at; (at = path.find("%20")) != std::string::npos;) path.replace(at, 3, " ");
    // The size cap also keeps the length within the int that libxml2 takes.
    const auto bytes = engine::readFile(path, maxPageBytes);
    if (!bytes) return {};
    const std::string& html = bytes.value();
    std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> document(
        htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, "UTF-8",
                       HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET),
        xmlFreeDoc);
    if (!document) return {};
    std::string text;
    collect(xmlDocGetRootElement(document.get()), text);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n')) text.pop_back();
    return text;
}

}  // namespace frontend
