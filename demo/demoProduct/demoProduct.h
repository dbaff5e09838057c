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
#include "standInScript.h"
#include "statusCodes.h"

namespace standIn::demo {

class STAND_IN_API Product {
public:
    using Now = std::function<Clock::time_point()>;
    explicit Product(Now now = Clock::now);

    // Load the product file for one library; a failed load leaves that
    // library uninitialised. A new session init ends every session.
    Status initSessions(const std::string& path);
    Status initAccessControl(const std::string& path);
    // Both libraries uninitialised, every session ended.
    void clear();

    Status serverVersion(std::int32_t& version);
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
    std::mutex lock_;
    std::shared_ptr<const ProductFile> sessions_;
    std::shared_ptr<const ProductFile> accessControl_;
    SessionTokens tokens_;
};

// The process's mode. Loaded, both libraries are uninitialised: every call
// fails with NotInitialised until an init succeeds. An init string
// "product=<path>" names a product file and puts both in product mode. The
// scripted mode, which answers whatever a test scripts, is allowed only
// once the control API asked for it (standIn::reset()); from then on any
// other init string enters it. Without that, such a string is refused and
// leaves both libraries uninitialised: no real deployment's init string
// makes a stand-in say yes.
enum class Mode { Uninitialised, Scripted, Product };
STAND_IN_API Mode mode();
STAND_IN_API bool namesProductFile(const char* initParam);
STAND_IN_API Status initSessions(const char* initParam);
STAND_IN_API Status initAccessControl(const char* initParam);
// An init string that names no product file: Ok and the scripted mode
// where the control API allowed it, else InitStringRefused.
STAND_IN_API Status initScripted();
// The control API's reset: scripted mode, allowed from now on.
STAND_IN_API void enterScriptedMode();
STAND_IN_API Product& product();

}  // namespace standIn::demo

#endif
