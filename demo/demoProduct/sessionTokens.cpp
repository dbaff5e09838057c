#include "sessionTokens.h"

#include <algorithm>
#include <iterator>

#include "hexText.h"
#include "randomBytes.h"

namespace standIn::demo {

Status SessionTokens::issue(const std::string& user, Clock::time_point now, Clock::duration lifetime,
                            std::string& token) {
    if (sessions_.size() >= sweepAt_) sweepExpired(now);
    unsigned char bits[16];
    // A repeat of 128 random bits means the generator is broken: no token.
    if (!fillRandom(bits, sizeof bits)) return InternalFailure;
    std::string text = toHex(bits, sizeof bits);
    if (!sessions_.emplace(text, Session{user, now + lifetime}).second) return InternalFailure;
    token = std::move(text);
    return Ok;
}

Status SessionTokens::check(const std::string& token, Clock::time_point now) {
    const auto found = sessions_.find(token);
    if (found == sessions_.end()) return UnknownToken;
    if (now >= found->second.expiry) {
        sessions_.erase(found);
        return TokenExpired;
    }
    return Ok;
}

Status SessionTokens::end(const std::string& token, Clock::time_point now) {
    const Status status = check(token, now);
    if (status == Ok) sessions_.erase(token);
    return status;
}

void SessionTokens::clear() { sessions_.clear(); }

void SessionTokens::sweepExpired(Clock::time_point now) {
    for (auto session = sessions_.begin(); session != sessions_.end();) {
        session = now >= session->second.expiry ? sessions_.erase(session) : std::next(session);
    }
    sweepAt_ = std::max<std::size_t>(1024, 2 * sessions_.size());
}

}  // namespace standIn::demo
