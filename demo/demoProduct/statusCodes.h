// Status codes of the demo product. Never 255: that value is the bridge's
// own failure. Listed for Java in the demo's DemoProductStatus class and in
// docs/demo-product.md, whose table docsLinksResolve holds to this file.
#ifndef STAND_IN_DEMO_STATUS_CODES_H
#define STAND_IN_DEMO_STATUS_CODES_H

#include <cstdint>

namespace standIn::demo {

enum Status : std::int32_t {
    Ok = 0,
    NotInitialised = 10,      // no product file loaded for this library
    ProductFileUnreadable = 11,
    ProductFileMalformed = 12,
    InitStringRefused = 13,   // not product=<path>, and no test asked for the scripted mode
    InternalFailure = 19,     // out of memory, no randomness
    WrongUserOrPassword = 21, // no user of that name, or not its password: one answer, so that
                              // it does not tell which names exist (20 is not used)
    UnknownToken = 22,        // never issued, or logged out
    TokenExpired = 23,
    UnknownName = 30,         // no resource list for this name
    UnknownPermissionKey = 31,
    PermissionTooLong = 32,   // the text does not fit the caller's buffer
};

}  // namespace standIn::demo

#endif
