// A small in-memory authentication product behind the stand-in libraries,
// for demonstrations and tests without the real one. Both libraries share
// one product: the session library's init loads the users, the token
// lifetime and the server version from the product file, the ACL library's
// init loads the resource lists and permission texts from it.
//
// Every operation takes the product's lock only around its table lookups:
// a login's key derivation runs outside it, so logins do not queue behind
// one another. No exception leaves an operation: failures are statuses.
#ifndef STAND_IN_DEMO_PRODUCT_H
#define STAND_IN_DEMO_PRODUCT_H

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "productFile.h"
#include "sessionTokens.h"
#include "statusCodes.h"

#if defined(_WIN32)
#define DEMO_PRODUCT_API __declspec(dllexport)
#else
#define DEMO_PRODUCT_API __attribute__((visibility("default")))
#endif

namespace standIn::demo {

class DEMO_PRODUCT_API Product {
public:
    using Now = std::function<Clock::time_point()>;
    // Checks a password against a user's hash: passwordMatches, or a test's
    // wrapper of it.
    using PasswordCheck = std::function<bool(const char* password, const PasswordHash& hash)>;
    explicit Product(Now now = Clock::now, PasswordCheck passwordCheck = passwordMatches);

    // Load the product file for one library; a failed load leaves that
    // library uninitialised. A new session init ends every session.
    Status initSessions(const char* path);
    Status initAccessControl(const char* path);
    // Both libraries uninitialised, every session ended.
    void clear();

    Status serverVersion(std::int32_t& version);
    // An unknown user and a wrong password both get WrongUserOrPassword,
    // after the same work: an unknown user's password is checked against
    // unknownUserHash().
    Status login(const char* user, const char* password, std::string& token);
    Status check(const char* token);
    Status logout(const char* token);
    Status resourceList(const char* name, std::string& list);
    // The text must fit `capacity` bytes with its NUL.
    Status permission(const char* user, const char* resource, const char* action, std::size_t capacity,
                      std::string& text);

private:
    std::shared_ptr<const ProductFile> sessionsFile();
    std::shared_ptr<const ProductFile> accessControlFile();

    Now now_;
    PasswordCheck passwordCheck_;
    std::mutex lock_;
    std::shared_ptr<const ProductFile> sessions_;
    std::shared_ptr<const ProductFile> accessControl_;
    SessionTokens tokens_;
};

// What an unknown user's password is checked against: the default iteration
// count of new entries (not any user's own), a fixed salt, a key that no
// password is expected to give; the login fails whatever the check says.
DEMO_PRODUCT_API const PasswordHash& unknownUserHash();

// The path of an init string "product=<path>", or null for any other.
DEMO_PRODUCT_API const char* productFileNamed(const char* initParam);
// The one product of the process, shared by both libraries. Loaded, both
// are uninitialised: every call fails with NotInitialised until an init
// succeeds.
DEMO_PRODUCT_API Product& product();

}  // namespace standIn::demo

#endif
