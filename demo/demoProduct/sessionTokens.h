// The sessions of the demo product: tokens of 128 random bits as 32 hex
// characters, each valid for the file's lifetime from its login. Time comes
// in as an argument so that expiry can be tested without waiting. Not
// synchronised: the product holds its lock around it.
#ifndef STAND_IN_DEMO_SESSION_TOKENS_H
#define STAND_IN_DEMO_SESSION_TOKENS_H

#include <chrono>
#include <string>
#include <unordered_map>

#include "statusCodes.h"

namespace standIn::demo {

using Clock = std::chrono::steady_clock;

class SessionTokens {
public:
    // Ok with a new token valid until now + lifetime, or InternalFailure
    // when no randomness was had.
    Status issue(const std::string& user, Clock::time_point now, Clock::duration lifetime, std::string& token);
    // Ok, UnknownToken, or TokenExpired (the session is then forgotten).
    Status check(const std::string& token, Clock::time_point now);
    // As check, and a good token's session ends.
    Status end(const std::string& token, Clock::time_point now);
    void clear();

private:
    struct Session {
        std::string user;
        Clock::time_point expiry;
    };
    // Sessions that expire unchecked are swept out when the table has
    // doubled since the last sweep.
    void sweepExpired(Clock::time_point now);

    std::unordered_map<std::string, Session> sessions_;
    std::size_t sweepAt_ = 1024;
};

}  // namespace standIn::demo

#endif
