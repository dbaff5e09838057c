#include "demoProduct.h"

#include <cstdio>
#include <cstring>

namespace standIn::demo {
namespace {

const char productPrefix[] = "product=";

// Runs one operation; an exception (out of memory) becomes a status.
template <typename Operation>
Status guarded(Operation operation) {
    try {
        return operation();
    } catch (...) {
        return InternalFailure;
    }
}

// A file that is refused is named on stderr with what is wrong: the status
// alone does not tell the person who wrote it which line to mend.
Status loadFile(const std::string& path, std::shared_ptr<const ProductFile>& loaded) {
    auto file = std::make_shared<ProductFile>();
    ProductFileProblem problem;
    const Status status = readProductFile(path, *file, problem);
    if (status == Ok) {
        loaded = std::move(file);
    } else {
        std::fprintf(stderr, "kemloDemoProduct: %s\n", describeProductFileProblem(path, problem).c_str());
    }
    return status;
}

}  // namespace

Product::Product(Now now, PasswordCheck passwordCheck)
    : now_(std::move(now)), passwordCheck_(std::move(passwordCheck)) {}

Status Product::initSessions(const char* path) {
    return guarded([&] {
        std::shared_ptr<const ProductFile> loaded;
        const Status status = loadFile(path, loaded);
        std::lock_guard<std::mutex> guard(lock_);
        sessions_ = std::move(loaded);
        tokens_.clear();
        return status;
    });
}

Status Product::initAccessControl(const char* path) {
    return guarded([&] {
        std::shared_ptr<const ProductFile> loaded;
        const Status status = loadFile(path, loaded);
        std::lock_guard<std::mutex> guard(lock_);
        accessControl_ = std::move(loaded);
        return status;
    });
}

void Product::clear() {
    std::lock_guard<std::mutex> guard(lock_);
    sessions_.reset();
    accessControl_.reset();
    tokens_.clear();
}

std::shared_ptr<const ProductFile> Product::sessionsFile() {
    std::lock_guard<std::mutex> guard(lock_);
    return sessions_;
}

std::shared_ptr<const ProductFile> Product::accessControlFile() {
    std::lock_guard<std::mutex> guard(lock_);
    return accessControl_;
}

Status Product::serverVersion(std::int32_t& version) {
    const auto file = sessionsFile();
    if (!file) return NotInitialised;
    version = file->serverVersion;
    return Ok;
}

Status Product::login(const char* user, const char* password, std::string& token) {
    return guarded([&] {
        const auto file = sessionsFile();
        if (!file) return NotInitialised;
        const auto entry = file->users.find(user);
        if (entry == file->users.end()) {
            passwordCheck_(password, unknownUserHash());
            return WrongUserOrPassword;
        }
        if (!passwordCheck_(password, entry->second)) return WrongUserOrPassword;
        std::lock_guard<std::mutex> guard(lock_);
        if (sessions_ != file) return NotInitialised;  // initialised again meanwhile
        return tokens_.issue(user, now_(), file->tokenLifetime, token);
    });
}

Status Product::check(const char* token) {
    return guarded([&] {
        std::lock_guard<std::mutex> guard(lock_);
        if (!sessions_) return NotInitialised;
        return tokens_.check(token, now_());
    });
}

Status Product::logout(const char* token) {
    return guarded([&] {
        std::lock_guard<std::mutex> guard(lock_);
        if (!sessions_) return NotInitialised;
        return tokens_.end(token, now_());
    });
}

Status Product::resourceList(const char* name, std::string& list) {
    return guarded([&] {
        const auto file = accessControlFile();
        if (!file) return NotInitialised;
        const auto found = file->resourceLists.find(name);
        if (found == file->resourceLists.end()) return UnknownName;
        list = found->second;
        return Ok;
    });
}

Status Product::permission(const char* user, const char* resource, const char* action, std::size_t capacity,
                           std::string& text) {
    return guarded([&] {
        const auto file = accessControlFile();
        if (!file) return NotInitialised;
        const auto found = file->permissions.find(permissionKey(user, resource, action));
        if (found == file->permissions.end()) return UnknownPermissionKey;
        if (found->second.size() >= capacity) return PermissionTooLong;
        text = found->second;
        return Ok;
    });
}

const PasswordHash& unknownUserHash() {
    static const PasswordHash hash{defaultIterations, std::vector<unsigned char>(saltBytes, 0),
                                   std::vector<unsigned char>(derivedKeyBytes, 0)};
    return hash;
}

const char* productFileNamed(const char* initParam) {
    if (std::strncmp(initParam, productPrefix, sizeof productPrefix - 1) != 0) return nullptr;
    return initParam + sizeof productPrefix - 1;
}

Product& product() {
    static Product* instance = new Product;  // never destroyed: calls may outlive static destruction
    return *instance;
}

}  // namespace standIn::demo
