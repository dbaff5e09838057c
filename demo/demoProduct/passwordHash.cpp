#include "passwordHash.h"

#include "hexText.h"
#include "keyDerivation.h"
#include "randomBytes.h"

namespace standIn::demo {
namespace {

const char scheme[] = "pbkdf2-sha256";

bool parseIterations(const std::string& text, std::uint32_t& iterations) {
    if (text.empty() || text.size() > 8 || text[0] == '0') return false;
    std::uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (value > maximumIterations) return false;
    iterations = value;
    return true;
}

}  // namespace

bool parsePasswordHash(const std::string& text, PasswordHash& hash) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('$', start);
        fields.push_back(text.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    if (fields.size() != 4 || fields[0] != scheme) return false;
    PasswordHash parsed;
    if (!parseIterations(fields[1], parsed.iterations)) return false;
    if (!fromHex(fields[2], parsed.salt) || parsed.salt.size() < 8 || parsed.salt.size() > 64) return false;
    if (!fromHex(fields[3], parsed.derivedKey) || parsed.derivedKey.size() != derivedKeyBytes) return false;
    hash = std::move(parsed);
    return true;
}

std::string formatPasswordHash(const PasswordHash& hash) {
    return std::string(scheme) + "$" + std::to_string(hash.iterations) + "$" +
           toHex(hash.salt.data(), hash.salt.size()) + "$" + toHex(hash.derivedKey.data(), hash.derivedKey.size());
}

bool makePasswordHash(const char* password, std::uint32_t iterations, PasswordHash& hash) {
    PasswordHash made;
    made.iterations = iterations;
    made.salt.resize(saltBytes);
    made.derivedKey.resize(derivedKeyBytes);
    if (!fillRandom(made.salt.data(), made.salt.size())) return false;
    if (!deriveKey(password, iterations, made.salt, made.derivedKey.data(), derivedKeyBytes)) return false;
    hash = std::move(made);
    return true;
}

bool passwordMatches(const char* password, const PasswordHash& hash) {
    unsigned char key[derivedKeyBytes];
    const bool derived = deriveKey(password, hash.iterations, hash.salt, key, derivedKeyBytes);
    const bool same = derived && hash.derivedKey.size() == derivedKeyBytes &&
                      sameBytesConstantTime(key, hash.derivedKey.data(), derivedKeyBytes);
    cleanse(key, sizeof key);
    return same;
}

}  // namespace standIn::demo
