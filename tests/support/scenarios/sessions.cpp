// JNIAuthenticate, JNIChkToken and JNILogout.
#include <gtest/gtest.h>

#include "scenario.h"

namespace scenarios {
namespace {

std::optional<std::string> text(const char* bytes) { return bytes ? std::optional<std::string>(bytes) : std::nullopt; }

Scenario login(std::string name, const char* user = "alice", const char* password = "secret") {
    return row(std::move(name), Method::Authenticate, {{"user", text(user)}, {"password", text(password)}});
}

// Up to the library call, both copies made.
const std::vector<std::string> loggingIn = {"ExceptionClear",         "GetObjectClass",
                                            "GetStringUTFChars user", "allocate user 6",
                                            "GetStringUTFChars password", "allocate password 7",
                                            "kemloSessLogin alice secret"};
const std::vector<std::string> releaseBoth = {"free password", "ReleaseStringUTFChars password", "free user",
                                              "ReleaseStringUTFChars user"};

std::vector<Scenario> authenticateScenarios() {
    std::vector<Scenario> rows;
    {
        Scenario s = login("DeliversTheTokenThenHandsTheSamePointerBack");
        s.library.sessFreeToken = 12;  // a failing release must not matter
        s.status = 0;
        s.events = concat(loggingIn, {"NewStringUTF tok-123", "GetMethodID setZorvaToken (Ljava/lang/String;)V",
                                      "CallVoidMethod setZorvaToken tok-123", "kemloSessFreeToken"});
        s.events = concat(s.events, releaseBoth);
        rows.push_back(s);
    }
    {
        Scenario s = login("DeliversAnEmptyTokenAndHandsItBack");
        s.library.token = std::string();
        s.status = 0;
        s.events = concat(loggingIn, {"NewStringUTF ", "GetMethodID setZorvaToken (Ljava/lang/String;)V",
                                      "CallVoidMethod setZorvaToken ", "kemloSessFreeToken"});
        s.events = concat(s.events, releaseBoth);
        rows.push_back(s);
    }
    for (const Scenario& s : failedDeliveries(login("FailedDeliveryStillHandsTheTokenBack"), "setZorvaToken",
                                              concat({"kemloSessFreeToken"}, releaseBoth))) {
        rows.push_back(s);
    }
    Scenario nothing = login("NothingDeliveredOrHandedBack");
    nothing.events = concat(loggingIn, releaseBoth);
    for (const Scenario& s : nothingDelivered(nothing, &LibraryScript::sessLogin, &LibraryScript::token)) {
        rows.push_back(s);
    }
    {
        Scenario s = login("EmptyPasswordReleasesTheUserNameAfterIt", "alice", "");
        s.status = 255;
        s.events = {"ExceptionClear",         "GetObjectClass",   "GetStringUTFChars user",
                    "allocate user 6",        "GetStringUTFChars password", "ReleaseStringUTFChars password",
                    "free user",              "ReleaseStringUTFChars user"};
        rows.push_back(s);
    }
    {
        Scenario s = login("NullUserCallsNoLibrary", nullptr);
        s.status = 255;
        s.events = {"ExceptionClear", "GetObjectClass"};
        rows.push_back(s);
    }
    {
        Scenario s = login("NullPasswordGivesBackTheUserName", "alice", nullptr);
        s.status = 255;
        s.events = {"ExceptionClear", "GetObjectClass", "GetStringUTFChars user", "allocate user 6", "free user",
                    "ReleaseStringUTFChars user"};
        rows.push_back(s);
    }
    {
        Scenario s = login("UserWithoutCharactersCallsNoLibrary");
        s.jvm.charsUnavailable = {"user"};
        s.status = 255;
        s.events = {"ExceptionClear", "GetObjectClass", "GetStringUTFChars user"};
        s.pendingAfter = "OutOfMemoryError";
        rows.push_back(s);
    }
    {
        Scenario s = login("PasswordWithoutCharactersGivesBackTheUserName");
        s.jvm.charsUnavailable = {"password"};
        s.status = 255;
        s.events = {"ExceptionClear",  "GetObjectClass", "GetStringUTFChars user", "allocate user 6",
                    "GetStringUTFChars password", "free user", "ReleaseStringUTFChars user"};
        s.pendingAfter = "OutOfMemoryError";
        rows.push_back(s);
    }
    {
        Scenario s = login("NoMemoryForThePasswordGivesBackBoth");
        s.jvm.allocationFails = {"password"};
        s.status = 255;
        s.events = {"ExceptionClear",  "GetObjectClass", "GetStringUTFChars user", "allocate user 6",
                    "GetStringUTFChars password", "allocate password 7", "ReleaseStringUTFChars password",
                    "free user", "ReleaseStringUTFChars user"};
        rows.push_back(s);
    }
    return rows;
}

// kemloSessCheck and kemloSessLogout: the library's status passes through.
std::vector<Scenario> tokenScenarios() {
    struct Method_ {
        const char* name;
        Method method;
        const char* library;
        std::int32_t LibraryScript::*status;
    };
    const Method_ methods[] = {
        {"Check", Method::ChkToken, "kemloSessCheck", &LibraryScript::sessCheck},
        {"Logout", Method::Logout, "kemloSessLogout", &LibraryScript::sessLogout},
    };
    std::vector<Scenario> rows;
    for (const Method_& m : methods) {
        for (std::int32_t reported : {0, 17, 255, -5}) {
            Scenario s = row(std::string(m.name) + "PassesStatus" + (reported < 0 ? "Minus" : "") +
                           std::to_string(reported < 0 ? -reported : reported) + "Through",
                       m.method, {{"token", std::string("tok-123")}});
            s.library.*m.status = reported;
            s.status = reported;
            s.events = {"ExceptionClear", "GetStringUTFChars token", "allocate token 8",
                        std::string(m.library) + " tok-123", "free token", "ReleaseStringUTFChars token"};
            rows.push_back(s);
        }
        Scenario s = row(std::string(m.name) + "OfAnEmptyTokenReturns255", m.method, {{"token", std::string()}});
        s.status = 255;
        s.events = {"ExceptionClear", "GetStringUTFChars token", "ReleaseStringUTFChars token"};
        rows.push_back(s);
    }
    // U+00E9 and U+0000 as the JVM encodes them reach the library byte for byte.
    const std::string bytes = "e\xC3\xA9-\xC0\x80-z";
    Scenario s = row("ModifiedUtf8ReachesTheLibraryByteForByte", Method::ChkToken, {{"token", bytes}});
    s.status = 0;
    s.events = {"ExceptionClear", "GetStringUTFChars token", "allocate token 9", "kemloSessCheck " + bytes,
                "free token", "ReleaseStringUTFChars token"};
    rows.push_back(s);
    return rows;
}

}  // namespace

class JNIAuthenticate : public Table {};
TEST_P(JNIAuthenticate, Row) { run(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Table, JNIAuthenticate, testing::ValuesIn(authenticateScenarios()), named);

class TokenMethods : public Table {};
TEST_P(TokenMethods, Row) { run(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Table, TokenMethods, testing::ValuesIn(tokenScenarios()), named);

}  // namespace scenarios
