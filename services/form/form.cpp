/*
 * Turns a request's query string and body into one ordered list of name and value pairs, then
 * hands out single fields as checked text or whole numbers. The query is read first and the body
 * is appended to the same list, so a name present in both counts as given twice. Parsing keeps
 * duplicates and sets no length limits; those checks wait until a field is asked for by name.
 * Failures come back as a Result holding a 400 and a message.
 */
#include "services/form/form.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace arcade::services {
namespace {

// Gives -1 for a character that is not a hex digit, which the decoder uses to test a digit before
// combining it.
int hexValue(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

// '+' is a space and %XX a byte; a '%' not followed by two hex digits stays as it is.
std::string percentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch == '+') {
            out += ' ';
        } else if (ch == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
                   hexValue(text[i + 2]) >= 0) {
            // For "%2F" this is 2 * 16 + 15 = 47, the byte '/'. The loop's own increment passes
            // the '%', so only the two digits are skipped here.
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += ch;
        }
    }
    return out;
}

// Splits before decoding, so an escaped "%26" or "%3D" ends up inside a name or value instead of
// separating them. "a=1&&b" gives ("a", "1") and ("b", "").
void readUrlEncoded(std::string_view text, std::vector<std::pair<std::string, std::string>>& out) {
    while (!text.empty()) {
        const size_t end = std::min(text.find('&'), text.size());
        const std::string_view pair = text.substr(0, end);
        // The last pair has no '&' after it, so end + 1 would pass the end of the text; the cap
        // keeps remove_prefix within its allowed range.
        text.remove_prefix(std::min(end + 1, text.size()));
        if (pair.empty()) continue;
        // Only the first '=' separates: "a=b=c" has the value "b=c".
        const size_t equals = pair.find('=');
        if (equals == std::string_view::npos)
            out.emplace_back(percentDecoded(pair), std::string());
        else
            out.emplace_back(percentDecoded(pair.substr(0, equals)),
                             percentDecoded(pair.substr(equals + 1)));
    }
}

std::string lowered(std::string_view text) {
    std::string out(text);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes above 127 can be where char is signed.
    for (char& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return out;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The value of parameter `key` in a header value such as `form-data; name="x"`; quotes
// are taken off.
std::string_view parameter(std::string_view value, std::string_view key) {
    // Items without '=' such as "form-data" are passed over. Only the item's name is lowercased,
    // so `key` must be given in lower case. The result is a view into `value` and lives no longer
    // than that text.
    while (!value.empty()) {
        const size_t end = std::min(value.find(';'), value.size());
        const std::string_view item = trimmed(value.substr(0, end));
        value.remove_prefix(std::min(end + 1, value.size()));
        const size_t equals = item.find('=');
        if (equals == std::string_view::npos || lowered(trimmed(item.substr(0, equals))) != key)
            continue;
        std::string_view found = trimmed(item.substr(equals + 1));
        if (found.size() >= 2 && found.front() == '"' && found.back() == '"')
            found = found.substr(1, found.size() - 2);
        return found;
    }
    return {};
}

// The field name of one part, from its Content-Disposition header; empty if it has none.
std::string_view partName(std::string_view headers) {
    while (!headers.empty()) {
        const size_t end = std::min(headers.find("\r\n"), headers.size());
        const std::string_view line = headers.substr(0, end);
        headers.remove_prefix(std::min(end + 2, headers.size()));
        const size_t colon = line.find(':');
        if (colon != std::string_view::npos &&
            lowered(trimmed(line.substr(0, colon))) == "content-disposition")
            return parameter(line.substr(colon + 1), "name");
    }
    return {};
}

// Appends parts as it goes, so `out` may already hold some when this returns false. Values are
// copied as raw bytes, without percent decoding.
bool readMultipart(std::string_view body, std::string_view boundary,
                   std::vector<std::pair<std::string, std::string>>& out) {
    if (boundary.empty()) return false;
    const std::string delimiter = "\r\n--" + std::string(boundary);
    // The same delimiter without its leading line break, as a view into `delimiter`, which must
    // therefore outlive it.
    const std::string_view opening = std::string_view(delimiter).substr(2);
    // The first delimiter opens the body, or ends a preamble with the line break before it.
    size_t at = 0;
    if (body.starts_with(opening)) {
        at = opening.size();
    } else {
        at = body.find(delimiter);
        if (at == std::string_view::npos) return false;
        at += delimiter.size();
    }
    for (;;) {
        // `at` is just past a delimiter here: "--" marks the closing one, and whatever follows it
        // is ignored; a line break starts another part.
        if (body.substr(at, 2) == "--") return true;
        if (body.substr(at, 2) != "\r\n") return false;
        at += 2;
        const size_t headersEnd = body.find("\r\n\r\n", at);
        if (headersEnd == std::string_view::npos) return false;
        const std::string_view name = partName(body.substr(at, headersEnd - at));
        at = headersEnd + 4;
        // The line break before the delimiter belongs to the delimiter, so it is not part of the
        // value.
        const size_t next = body.find(delimiter, at);
        if (next == std::string_view::npos || name.empty()) return false;
        out.emplace_back(std::string(name), std::string(body.substr(at, next - at)));
        at = next + delimiter.size();
    }
}

}  // namespace

// A body of another content type is left unread and is no error; the form then holds the query
// fields alone.
Result<Form> Form::parse(std::string_view query, std::string_view contentType,
                         std::string_view body) {
    Form form;
    readUrlEncoded(query, form.fields_);
    const size_t semicolon = std::min(contentType.find(';'), contentType.size());
    const std::string type = lowered(trimmed(contentType.substr(0, semicolon)));
    if (type == "application/x-www-form-urlencoded") {
        readUrlEncoded(body, form.fields_);
    } else if (type == "multipart/form-data") {
        // The slice starts at the ';', giving an empty first item that parameter() skips. Without
        // a ';' it is empty, so no boundary is found and the form is refused.
        const std::string_view boundary = parameter(contentType.substr(semicolon), "boundary");
        if (!readMultipart(body, boundary, form.fields_))
            return Failure{400, "The form could not be read"};
    }
    return form;
}

// A missing field and an empty one both give an empty string, so callers cannot tell them apart.
// `maxBytes` limits the stored value, after any percent decoding.
Result<std::string> Form::text(const std::string& name, size_t maxBytes) const {
    const auto count = std::count_if(fields_.begin(), fields_.end(),
                                     [&](const auto& field) { return field.first == name; });
    if (count > 1) return Failure{400, name + " is given more than once"};
    auto field = std::find_if(fields_.begin(), fields_.end(),
                              [&](const auto& f) { return f.first == name; });
    std::string value = field == fields_.end() ? std::string() : field->second;
    if (value.size() > maxBytes) return Failure{400, name + " is too long"};
    return value;
}

Result<int64_t> Form::integer(const std::string& name, int64_t lowest, int64_t highest) const {
    // 32 bytes is ample, as the longest int64_t in plain decimal takes 20 characters with its
    // sign.
    auto value = text(name, 32);
    if (!value) return value.failure();
    if (value->empty()) return Failure{400, name + " is required"};
    int64_t number = 0;
    const char* end = value->data() + value->size();
    auto [stop, error] = std::from_chars(value->data(), end, number);
    // from_chars takes no leading space or '+' and reports overflow as an error. It stops quietly
    // at the first non-digit, so "12abc" is refused only because `stop` falls short of `end`. Both
    // bounds are inclusive.
    if (error != std::errc() || stop != end || number < lowest || number > highest)
        return Failure{400, name + " must be a whole number from " + std::to_string(lowest) +
                                " to " + std::to_string(highest)};
    return number;
}

}  // namespace arcade::services
