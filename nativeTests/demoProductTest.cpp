// The stand-ins' demo product below the libraries: password hashing against
// a published vector, the product file's finer rules, token expiry on a
// clock of the test's own.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "demoProduct.h"
#include "hexText.h"
#include "passwordHash.h"
#include "productFile.h"
#include "sessionTokens.h"

namespace demo = standIn::demo;

namespace {

std::vector<unsigned char> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

TEST(PasswordHash, MatchesThePublishedPbkdf2HmacSha256Vector) {
    // RFC 7914, section 11: P "passwd", S "salt", c 1 (first 32 bytes of dkLen 64).
    demo::PasswordHash hash;
    hash.iterations = 1;
    hash.salt = bytesOf("salt");
    ASSERT_TRUE(demo::fromHex("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc", hash.derivedKey));
    EXPECT_TRUE(demo::passwordMatches("passwd", hash));
    EXPECT_FALSE(demo::passwordMatches("passwe", hash));
    EXPECT_FALSE(demo::passwordMatches("passwd ", hash));
    hash.iterations = 2;
    EXPECT_FALSE(demo::passwordMatches("passwd", hash));
}

TEST(PasswordHash, MadeEntriesVerifyAndDifferBySalt) {
    demo::PasswordHash first;
    demo::PasswordHash second;
    ASSERT_TRUE(demo::makePasswordHash("pw", 10, first));
    ASSERT_TRUE(demo::makePasswordHash("pw", 10, second));
    EXPECT_NE(first.salt, second.salt);
    EXPECT_NE(first.derivedKey, second.derivedKey);

    demo::PasswordHash parsed;
    ASSERT_TRUE(demo::parsePasswordHash(demo::formatPasswordHash(first), parsed));
    EXPECT_TRUE(demo::passwordMatches("pw", parsed));
    EXPECT_FALSE(demo::passwordMatches("pW", parsed));
}

TEST(PasswordHash, RefusesEntriesOutOfForm) {
    const std::string salt = "00112233445566778899aabbccddeeff";
    const std::string key(64, 'a');
    const std::string malformed[] = {
        "pbkdf2-sha256$1000$" + salt,
        "pbkdf2-sha256$1000$" + salt + "$" + key + "$",
        "pbkdf2-sha256$01000$" + salt + "$" + key,
        "pbkdf2-sha256$10000001$" + salt + "$" + key,
        "pbkdf2-sha256$-1$" + salt + "$" + key,
        "pbkdf2-sha256$1000$0011223344556677$" + key.substr(2),
        "pbkdf2-sha256$1000$00112233445566$" + key,
        "pbkdf2-sha256$1000$" + std::string(130, '0') + "$" + key,
        "pbkdf2-sha256$1000$" + salt + "0$" + key,
    };
    demo::PasswordHash hash;
    ASSERT_TRUE(demo::parsePasswordHash("pbkdf2-sha256$1000$" + salt + "$" + key, hash));
    for (const std::string& text : malformed) EXPECT_FALSE(demo::parsePasswordHash(text, hash)) << text;
}

const std::string header = "kemlo-demo-product 1\nserver-version -4\n";

TEST(ProductFile, LifetimeUnits) {
    struct Case {
        const char* text;
        long long milliseconds;
    };
    const Case cases[] = {{"250ms", 250}, {"7s", 7000}, {"15min", 900000}, {"1ms", 1}};
    for (const Case& c : cases) {
        demo::ProductFile file;
        std::size_t badLine = 99;
        ASSERT_EQ(demo::Ok, demo::parseProductFile(header + "token-lifetime " + c.text + "\n", file, badLine)) << c.text;
        EXPECT_EQ(c.milliseconds, file.tokenLifetime.count()) << c.text;
        EXPECT_EQ(-4, file.serverVersion);
    }
    for (const char* bad : {"0ms", "5h", "ms", "-5s", "5 s", "5sec", "1.5s"}) {
        demo::ProductFile file;
        std::size_t badLine = 0;
        EXPECT_EQ(demo::ProductFileMalformed,
                  demo::parseProductFile(header + "token-lifetime " + bad + "\n", file, badLine))
            << bad;
        EXPECT_EQ(3u, badLine) << bad;
    }
}

TEST(ProductFile, ReportsTheFirstBadLine) {
    const std::string text = header + "\n# comment\r\ntoken-lifetime 1s\r\n  \nresources a x\nresources b\nbogus\n";
    demo::ProductFile file;
    std::size_t badLine = 0;
    EXPECT_EQ(demo::ProductFileMalformed, demo::parseProductFile(text, file, badLine));
    EXPECT_EQ(8u, badLine);
    EXPECT_TRUE(file.resourceLists.empty());  // nothing of a failed parse is kept
}

TEST(ProductFile, TextsAreTheRestOfTheLineTrimmed) {
    const std::string text = header + "token-lifetime 1s\nresources\tops \t a, b  c \t\r\n" +
                             "permission u  r\ta  read only \n";
    demo::ProductFile file;
    std::size_t badLine = 0;
    ASSERT_EQ(demo::Ok, demo::parseProductFile(text, file, badLine));
    EXPECT_EQ("a, b  c", file.resourceLists.at("ops"));
    EXPECT_EQ("read only", file.permissions.at(demo::permissionKey("u", "r", "a")));
    EXPECT_EQ(0u, file.permissions.count(demo::permissionKey("u", "ra", "")));
}

TEST(ProductFile, MissingFileIsUnreadable) {
    demo::ProductFile file;
    std::size_t badLine = 0;
    EXPECT_EQ(demo::ProductFileUnreadable, demo::readProductFile("/nonexistent/product.txt", file, badLine));
}

TEST(SessionTokens, ExpireExactlyAtTheirLifetime) {
    demo::SessionTokens tokens;
    const demo::Clock::time_point start{std::chrono::hours(1)};
    const auto lifetime = std::chrono::milliseconds(500);
    std::string token;
    ASSERT_EQ(demo::Ok, tokens.issue("alice", start, lifetime, token));
    EXPECT_EQ(32u, token.size());

    EXPECT_EQ(demo::Ok, tokens.check(token, start + lifetime - std::chrono::nanoseconds(1)));
    EXPECT_EQ(demo::TokenExpired, tokens.check(token, start + lifetime));
    EXPECT_EQ(demo::UnknownToken, tokens.check(token, start + lifetime));
}

TEST(SessionTokens, LogoutOfAnExpiredTokenReportsTheExpiry) {
    demo::SessionTokens tokens;
    const demo::Clock::time_point start{};
    std::string token;
    ASSERT_EQ(demo::Ok, tokens.issue("alice", start, std::chrono::seconds(1), token));
    EXPECT_EQ(demo::TokenExpired, tokens.end(token, start + std::chrono::seconds(2)));
    EXPECT_EQ(demo::UnknownToken, tokens.end(token, start));
}

TEST(SessionTokens, SessionsOutliveTheSweepOfExpiredOnes) {
    demo::SessionTokens tokens;
    const demo::Clock::time_point start{};
    std::string lasting;
    ASSERT_EQ(demo::Ok, tokens.issue("alice", start, std::chrono::hours(1), lasting));
    std::string token;
    for (int i = 0; i < 3000; ++i) ASSERT_EQ(demo::Ok, tokens.issue("bob", start, std::chrono::seconds(1), token));
    EXPECT_EQ(demo::Ok, tokens.check(lasting, start + std::chrono::seconds(2)));
    EXPECT_EQ(demo::TokenExpired, tokens.check(token, start + std::chrono::seconds(2)));
}

// A product on a file of its own, on a clock that the test moves.
class ProductOnFile : public ::testing::Test {
protected:
    void SetUp() override {
        demo::PasswordHash alice;
        ASSERT_TRUE(demo::makePasswordHash("pw-alice", 1, alice));
        path_ = ::testing::TempDir() + "demoProductTest.txt";
        std::ofstream(path_) << "kemlo-demo-product 1\nserver-version 900\ntoken-lifetime 10s\n"
                             << "user alice " << demo::formatPasswordHash(alice) << "\n"
                             << "resources alice a,b\npermission alice a read yes\n";
        ASSERT_EQ(demo::Ok, product_.initSessions(path_));
        ASSERT_EQ(demo::Ok, product_.initAccessControl(path_));
    }
    void TearDown() override { std::remove(path_.c_str()); }

    void advance(std::chrono::milliseconds by) { nowNanos_ += std::chrono::nanoseconds(by).count(); }

    std::atomic<long long> nowNanos_{0};
    demo::Product product_{[this] { return demo::Clock::time_point(std::chrono::nanoseconds(nowNanos_.load())); }};
    std::string path_;
};

TEST_F(ProductOnFile, TokensExpireOnTheProductsClock) {
    std::string token;
    ASSERT_EQ(demo::Ok, product_.login("alice", "pw-alice", token));
    advance(std::chrono::milliseconds(9999));
    EXPECT_EQ(demo::Ok, product_.check(token.c_str()));
    advance(std::chrono::milliseconds(1));
    EXPECT_EQ(demo::TokenExpired, product_.check(token.c_str()));
}

TEST_F(ProductOnFile, ConcurrentCallsWhileTheAclIsLoadedAgain) {
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                std::string token;
                std::string list;
                std::string permission;
                if (product_.login("alice", "pw-alice", token) != demo::Ok) ++failures;
                if (product_.check(token.c_str()) != demo::Ok) ++failures;
                if (product_.resourceList("alice", list) != demo::Ok || list != "a,b") ++failures;
                if (product_.permission("alice", "a", "read", 50, permission) != demo::Ok) ++failures;
                if (product_.logout(token.c_str()) != demo::Ok) ++failures;
                if (product_.check(token.c_str()) != demo::UnknownToken) ++failures;
            }
        });
    }
    threads.emplace_back([&] {
        for (int i = 0; i < 50; ++i) {
            if (product_.initAccessControl(path_) != demo::Ok) ++failures;
            advance(std::chrono::milliseconds(1));
        }
    });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(0, failures.load());
}

}  // namespace
