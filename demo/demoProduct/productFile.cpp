#include "productFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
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

// A decimal integer in canonical form: 0, or an optional '-' and digits
// without a leading zero (no '+', no -0), from minimum to maximum.
bool parseInteger(const std::string& text, std::int64_t minimum, std::int64_t maximum, std::int64_t& value) {
    const bool negative = !text.empty() && text[0] == '-';
    const std::string digits = text.substr(negative ? 1 : 0);
    if (digits.empty() || digits.size() > 10) return false;  // ten digits hold every 32-bit value
    if (digits[0] == '0' && (digits.size() > 1 || negative)) return false;
    std::int64_t parsed = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        parsed = parsed * 10 + (c - '0');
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

// Each entry yields nullptr when it is well-formed, else what is wrong with it.
class Parser {
public:
    explicit Parser(ProductFile& file) : file_(file) {}

    const char* entry(const std::string& line) {
        std::vector<std::string> words;
        std::string rest;
        if (!splitWords(line, 1, words, rest)) return "an empty entry";
        const std::string& keyword = words[0];
        if (!sawHeader_) {
            sawHeader_ = keyword == "kemlo-demo-product" && rest == "1";
            return sawHeader_ ? nullptr : "the first entry must be \"kemlo-demo-product 1\"";
        }
        if (keyword == "server-version") return serverVersion(rest);
        if (keyword == "token-lifetime") return tokenLifetime(rest);
        if (keyword == "user") return user(line);
        if (keyword == "resources") return resources(line);
        if (keyword == "permission") return permission(line);
        return "unknown entry: expected server-version, token-lifetime, user, resources or permission";
    }

    // What a file without further entries lacks, or nullptr.
    const char* missing() const {
        if (!sawHeader_) return "no entries: the first must be \"kemlo-demo-product 1\"";
        if (!sawVersion_) return "no server-version entry";
        if (!sawLifetime_) return "no token-lifetime entry";
        return nullptr;
    }

private:
    const char* serverVersion(const std::string& value) {
        std::int64_t version = 0;
        if (sawVersion_) return "a second server-version entry";
        if (!parseInteger(value, INT32_MIN, INT32_MAX, version)) return "server-version needs a 32-bit integer";
        file_.serverVersion = static_cast<std::int32_t>(version);
        sawVersion_ = true;
        return nullptr;
    }

    const char* tokenLifetime(const std::string& value) {
        if (sawLifetime_) return "a second token-lifetime entry";
        if (!parseLifetime(value, file_.tokenLifetime)) {
            return "token-lifetime needs <n>ms, <n>s or <n>min, n from 1 to 1000000000";
        }
        sawLifetime_ = true;
        return nullptr;
    }

    const char* user(const std::string& line) {
        std::vector<std::string> words;
        std::string rest;
        PasswordHash hash;
        if (!splitWords(line, 3, words, rest) || !rest.empty()) return "user needs a name and a password hash, no more";
        if (!parsePasswordHash(words[2], hash)) {
            return "the password hash is not pbkdf2-sha256$<iterations>$<salt>$<key> (make one with kemloMakeUserEntry)";
        }
        return file_.users.emplace(words[1], std::move(hash)).second ? nullptr : "a second user entry of this name";
    }

    const char* resources(const std::string& line) {
        std::vector<std::string> words;
        std::string list;
        if (!splitWords(line, 2, words, list) || list.empty()) return "resources needs a name and a list text";
        return file_.resourceLists.emplace(words[1], list).second ? nullptr
                                                                  : "a second resources entry of this name";
    }

    const char* permission(const std::string& line) {
        std::vector<std::string> words;
        std::string text;
        if (!splitWords(line, 4, words, text) || text.empty()) {
            return "permission needs a user, a resource, an action and a text";
        }
        return file_.permissions.emplace(permissionKey(words[1], words[2], words[3]), text).second
                   ? nullptr
                   : "a second permission entry of this user, resource and action";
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

Status parseProductFile(const std::string& text, ProductFile& file, ProductFileProblem& problem) {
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
        const char* wrong = isPrintableLine(line) ? parser.entry(line) : "a character that is not printable ASCII";
        if (wrong != nullptr) {
            problem = ProductFileProblem{lineNumber, wrong};
            return ProductFileMalformed;
        }
    }
    if (const char* wrong = parser.missing()) {
        problem = ProductFileProblem{0, wrong};
        return ProductFileMalformed;
    }
    file = std::move(parsed);
    return Ok;
}

namespace {

// The file as a descriptor, closed when it goes.
class OpenFile {
public:
    explicit OpenFile(const std::string& path) : descriptor_(::open(path.c_str(), O_RDONLY | openFlags)) {}
    ~OpenFile() {
        if (descriptor_ >= 0) ::close(descriptor_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int descriptor() const { return descriptor_; }

private:
#ifdef _WIN32
    static constexpr int openFlags = O_BINARY;
#else
    // Without O_NONBLOCK, opening a FIFO waits for a writer.
    static constexpr int openFlags = O_NONBLOCK | O_CLOEXEC;
#endif
    int descriptor_;
};

std::string reason() { return errno != 0 ? std::strerror(errno) : "unknown reason"; }

}  // namespace

// Anything but a regular file (a FIFO, a device, a folder) is refused once
// opened and before it is read: reading a FIFO could wait forever.
Status readProductFile(const std::string& path, ProductFile& file, ProductFileProblem& problem) {
    errno = 0;
    const OpenFile opened(path);
    if (opened.descriptor() < 0) {
        problem = ProductFileProblem{0, "cannot be opened: " + reason()};
        return ProductFileUnreadable;
    }
    struct stat status {};
    if (::fstat(opened.descriptor(), &status) != 0) {
        problem = ProductFileProblem{0, "cannot be read: " + reason()};
        return ProductFileUnreadable;
    }
    if ((status.st_mode & S_IFMT) != S_IFREG) {
        problem = ProductFileProblem{0, "not a regular file"};
        return ProductFileUnreadable;
    }
#ifndef _WIN32
    const int flags = ::fcntl(opened.descriptor(), F_GETFL);
    if (flags != -1) ::fcntl(opened.descriptor(), F_SETFL, flags & ~O_NONBLOCK);
#endif
    std::string text;
    char chunk[4096];
    for (;;) {
        const auto count = ::read(opened.descriptor(), chunk, sizeof chunk);
        if (count == 0) break;
        if (count < 0) {
            if (errno == EINTR) continue;
            problem = ProductFileProblem{0, "cannot be read: " + reason()};
            return ProductFileUnreadable;
        }
        text.append(chunk, static_cast<std::size_t>(count));
        if (text.size() > maximumFileBytes) {
            problem = ProductFileProblem{0, "larger than 1 MiB"};
            return ProductFileUnreadable;
        }
    }
    return parseProductFile(text, file, problem);
}

std::string describeProductFileProblem(const std::string& path, const ProductFileProblem& problem) {
    std::string text = path;
    if (problem.line != 0) text += ": line " + std::to_string(problem.line);
    return text + ": " + problem.what;
}

}  // namespace standIn::demo
