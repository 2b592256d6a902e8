/*
 * Decodes percent-encoded URL and form text through one shared decoder whose callers differ only
 * in how "+" is read, and finds query parameters by scanning the query as form text.
 */
#include "server/http/http_types.h"

namespace server {
namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// An escape counts only when two hex digits follow "%": "%41" becomes "A", while "%4" and "%zz"
// are copied as they stand.
std::string percentDecode(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%' && i + 2 < text.size()) {
            int hi = hexValue(text[i + 1]);
            int lo = hexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(plusIsSpace && c == '+' ? ' ' : c);
    }
    return out;
}

}  // namespace

std::string decodePathSegment(std::string_view text) {
    return percentDecode(text, false);
}

std::string decodeFormValue(std::string_view text) {
    return percentDecode(text, true);
}

std::string formValue(std::string_view form, std::string_view key) {
    while (!form.empty()) {
        size_t amp = form.find('&');
        // Split before decoding, so that an encoded "%26" or "%3D" stays inside its name or value.
        std::string_view pair = form.substr(0, amp);
        size_t eq = pair.find('=');
        // The first match wins: "a" in "a=1&a=2" gives "1". A bare "a" gives an empty string, as
        // an absent key does.
        if (decodeFormValue(pair.substr(0, eq)) == key) {
            return eq == std::string_view::npos ? std::string()
                                                : decodeFormValue(pair.substr(eq + 1));
        }
        if (amp == std::string_view::npos) break;
        form.remove_prefix(amp + 1);
    }
    return {};
}

std::string HttpRequest::queryValue(std::string_view key) const {
    return formValue(query, key);
}

}  // namespace server
