// The demo product's file: a line-based text, printable ASCII, one entry per
// line, words separated by spaces or tabs. Blank lines and lines starting
// with '#' are ignored; a trailing CR is dropped. An integer is 0, or an
// optional '-' and digits without a leading zero.
//
//   kemlo-demo-product 1                         first entry: format and version
//   server-version <integer>                     once; 32-bit
//   token-lifetime <n>ms | <n>s | <n>min         once; n from 1
//   user <name> <password hash>                  see passwordHash.h
//   resources <name> <list text>                 the rest of the line
//   permission <user> <resource> <action> <text> the rest of the line
//
// Names, keys and hashes are single words; a name, (user, resource, action)
// key or user given twice makes the file malformed, as does anything else
// out of this form.
#ifndef STAND_IN_DEMO_PRODUCT_FILE_H
#define STAND_IN_DEMO_PRODUCT_FILE_H

#include <chrono>
#include <cstdint>
#include <map>
#include <string>

#include "passwordHash.h"
#include "statusCodes.h"

namespace standIn::demo {

struct ProductFile {
    std::int32_t serverVersion = 0;
    std::chrono::milliseconds tokenLifetime{0};
    std::map<std::string, PasswordHash> users;
    std::map<std::string, std::string> resourceLists;
    // Keyed by permissionKey(user, resource, action).
    std::map<std::string, std::string> permissions;
};

std::string permissionKey(const std::string& user, const std::string& resource, const std::string& action);

// Why a file was refused: the first bad line (0 for the file as a whole) and
// what is wrong, in words for the person who wrote the file.
struct ProductFileProblem {
    std::size_t line = 0;
    std::string what;
};

// Ok, or ProductFileMalformed with the problem of the first bad line, or of
// a required entry missing.
Status parseProductFile(const std::string& text, ProductFile& file, ProductFileProblem& problem);

// Ok, ProductFileUnreadable (missing, unreadable, not a regular file, over
// 1 MiB), or as parseProductFile.
Status readProductFile(const std::string& path, ProductFile& file, ProductFileProblem& problem);

// One line: "<path>: line <n>: <what>", or "<path>: <what>".
std::string describeProductFileProblem(const std::string& path, const ProductFileProblem& problem);

}  // namespace standIn::demo

#endif
