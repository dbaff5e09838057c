#include "productFile.h"

#include <fstream>
#include <vector>

namespace standIn::demo {
namespace {

constexpr std::size_t maximumFileBytes = 1 << 20;

bool isSeparator(char c) { return c == ' ' || c == '\t'; }

bool isPrintableLine(const std::string& line) {
    for (char c : line) {
        if (!isSeparator(c) && (c < 0x21 || c > 0x7e)) return false;
    }
    return true;
}

// The first `count` words of the line, and what follows them with the
// separators around it trimmed. False when the line has fewer words.
bool splitWords(const std::string& line, std::size_t count, std::vector<std::string>& words, std::string& rest) {
    words.clear();
    std::size_t at = 0;
    for (std::size_t i = 0; i < count; ++i) {
        while (at < line.size() && isSeparator(line[at])) ++at;
        if (at == line.size()) return false;
        const std::size_t start = at;
        while (at < line.size() && !isSeparator(line[at])) ++at;
        words.push_back(line.substr(start, at - start));
    }
    while (at < line.size() && isSeparator(line[at])) ++at;
    std::size_t end = line.size();
    while (end > at && isSeparator(line[end - 1])) --end;
    rest = line.substr(at, end - at);
    return true;
}

bool parseInteger(const std::string& text, std::int64_t minimum, std::int64_t maximum, std::int64_t& value) {
    if (text.empty() || text.size() > 10) return false;
    std::size_t at = 0;
    bool negative = false;
    if (text[0] == '-') {
        negative = true;
        at = 1;
        if (text.size() == 1) return false;
    }
    std::int64_t parsed = 0;
    for (; at < text.size(); ++at) {
        if (text[at] < '0' || text[at] > '9') return false;
        parsed = parsed * 10 + (text[at] - '0');
    }
    if (negative) parsed = -parsed;
    if (parsed < minimum || parsed > maximum) return false;
    value = parsed;
    return true;
}

bool parseLifetime(const std::string& text, std::chrono::milliseconds& lifetime) {
    struct Unit {
        const char* suffix;
        std::int64_t milliseconds;
    };
    static const Unit units[] = {{"ms", 1}, {"min", 60000}, {"s", 1000}};
    for (const Unit& unit : units) {
        const std::string suffix = unit.suffix;
        if (text.size() <= suffix.size() || text.compare(text.size() - suffix.size(), suffix.size(), suffix) != 0) {
            continue;
        }
        std::int64_t count = 0;
        if (!parseInteger(text.substr(0, text.size() - suffix.size()), 1, 1000000000, count)) return false;
        lifetime = std::chrono::milliseconds(count * unit.milliseconds);
        return true;
    }
    return false;
}

class Parser {
public:
    explicit Parser(ProductFile& file) : file_(file) {}

    // One entry; false if it is malformed.
    bool entry(const std::string& line) {
        std::vector<std::string> words;
        std::string rest;
        if (!splitWords(line, 1, words, rest)) return false;
        const std::string& keyword = words[0];
        if (!sawHeader_) return sawHeader_ = keyword == "kemlo-demo-product" && rest == "1";
        if (keyword == "server-version") return serverVersion(rest);
        if (keyword == "token-lifetime") return tokenLifetime(rest);
        if (keyword == "user") return user(line);
        if (keyword == "resources") return resources(line);
        if (keyword == "permission") return permission(line);
        return false;
    }

    bool complete() const { return sawHeader_ && sawVersion_ && sawLifetime_; }

private:
    bool serverVersion(const std::string& value) {
        std::int64_t version = 0;
        if (sawVersion_ || !parseInteger(value, INT32_MIN, INT32_MAX, version)) return false;
        file_.serverVersion = static_cast<std::int32_t>(version);
        return sawVersion_ = true;
    }

    bool tokenLifetime(const std::string& value) {
        if (sawLifetime_ || !parseLifetime(value, file_.tokenLifetime)) return false;
        return sawLifetime_ = true;
    }

    bool user(const std::string& line) {
        std::vector<std::string> words;
        std::string rest;
        PasswordHash hash;
        if (!splitWords(line, 3, words, rest) || !rest.empty() || !parsePasswordHash(words[2], hash)) return false;
        return file_.users.emplace(words[1], std::move(hash)).second;
    }

    bool resources(const std::string& line) {
        std::vector<std::string> words;
        std::string list;
        if (!splitWords(line, 2, words, list) || list.empty()) return false;
        return file_.resourceLists.emplace(words[1], list).second;
    }

    bool permission(const std::string& line) {
        std::vector<std::string> words;
        std::string text;
        if (!splitWords(line, 4, words, text) || text.empty()) return false;
        return file_.permissions.emplace(permissionKey(words[1], words[2], words[3]), text).second;
    }

    ProductFile& file_;
    bool sawHeader_ = false;
    bool sawVersion_ = false;
    bool sawLifetime_ = false;
};

}  // namespace

std::string permissionKey(const std::string& user, const std::string& resource, const std::string& action) {
    // Words hold no NUL, so the key is unambiguous.
    std::string key = user;
    key.push_back('\0');
    key += resource;
    key.push_back('\0');
    key += action;
    return key;
}

Status parseProductFile(const std::string& text, ProductFile& file, std::size_t& badLine) {
    ProductFile parsed;
    Parser parser(parsed);
    std::size_t lineNumber = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::size_t first = 0;
        while (first < line.size() && isSeparator(line[first])) ++first;
        if (first == line.size() || line[first] == '#') continue;
        if (!isPrintableLine(line) || !parser.entry(line)) {
            badLine = lineNumber;
            return ProductFileMalformed;
        }
    }
    if (!parser.complete()) {
        badLine = 0;
        return ProductFileMalformed;
    }
    file = std::move(parsed);
    return Ok;
}

Status readProductFile(const std::string& path, ProductFile& file, std::size_t& badLine) {
    std::ifstream stream(path, std::ios::binary);
    if (!stream) return ProductFileUnreadable;
    std::string text;
    char chunk[4096];
    while (stream.read(chunk, sizeof chunk) || stream.gcount() > 0) {
        text.append(chunk, static_cast<std::size_t>(stream.gcount()));
        if (text.size() > maximumFileBytes) return ProductFileUnreadable;
    }
    if (stream.bad()) return ProductFileUnreadable;
    return parseProductFile(text, file, badLine);
}

}  // namespace standIn::demo
