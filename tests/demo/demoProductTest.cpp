// The stand-ins' demo product below the libraries: password hashing against
// a published vector, the product file's finer rules, token expiry on a
// clock of the test's own, one answer for a wrong user or password.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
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
        demo::ProductFileProblem problem;
        ASSERT_EQ(demo::Ok, demo::parseProductFile(header + "token-lifetime " + c.text + "\n", file, problem)) << c.text;
        EXPECT_EQ(c.milliseconds, file.tokenLifetime.count()) << c.text;
        EXPECT_EQ(-4, file.serverVersion);
    }
    for (const char* bad : {"0ms", "5h", "ms", "-5s", "5 s", "5sec", "1.5s"}) {
        demo::ProductFile file;
        demo::ProductFileProblem problem;
        EXPECT_EQ(demo::ProductFileMalformed,
                  demo::parseProductFile(header + "token-lifetime " + bad + "\n", file, problem))
            << bad;
        EXPECT_EQ(3u, problem.line) << bad;
    }
}

// Integers are decimal in canonical form over exactly their range.
TEST(ProductFile, IntegersTakeExactlyTheirRange) {
    struct Case {
        const char* text;
        bool accepted;
        std::int32_t value;
    };
    const Case cases[] = {
        {"0", true, 0},
        {"7", true, 7},
        {"-1", true, -1},
        {"2147483647", true, INT32_MAX},
        {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"99999999999", false, 0},
        {"-0", false, 0},
        {"-00", false, 0},
        {"00", false, 0},
        {"007", false, 0},
        {"-07", false, 0},
        {"+1", false, 0},
        {"-", false, 0},
        {"--1", false, 0},
        {"1-", false, 0},
        {"0x10", false, 0},
    };
    for (const Case& c : cases) {
        demo::ProductFile file;
        demo::ProductFileProblem problem;
        const std::string text = std::string("kemlo-demo-product 1\nserver-version ") + c.text + "\ntoken-lifetime 1s\n";
        EXPECT_EQ(c.accepted ? demo::Ok : demo::ProductFileMalformed, demo::parseProductFile(text, file, problem))
            << c.text;
        if (c.accepted) {
            EXPECT_EQ(c.value, file.serverVersion) << c.text;
        }
    }
    for (const char* lifetime : {"1000000000ms", "1000000001ms", "01s", "-1s", "+1s"}) {
        demo::ProductFile file;
        demo::ProductFileProblem problem;
        const bool accepted = std::string(lifetime) == "1000000000ms";
        EXPECT_EQ(accepted ? demo::Ok : demo::ProductFileMalformed,
                  demo::parseProductFile(header + "token-lifetime " + lifetime + "\n", file, problem))
            << lifetime;
    }
}

// A FIFO, a device or a folder is refused before it is read: reading a FIFO
// would wait for a writer. Should a read wait, writers come after a few
// seconds, so that the test fails instead of hanging.
TEST(ProductFile, OnlyARegularFileIsRead) {
    const std::string fifo = ::testing::TempDir() + "demoProductTest.fifo";
    std::remove(fifo.c_str());
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600)) << std::strerror(errno);
    std::atomic<bool> done{false};
    std::atomic<bool> hadToWrite{false};
    std::thread writers([&] {
        for (int i = 0; i < 500 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        while (!done) {
            const int descriptor = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);  // never waits itself
            if (descriptor >= 0) {
                hadToWrite = true;
                close(descriptor);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    demo::Product product;
    EXPECT_EQ(demo::ProductFileUnreadable, product.initSessions(fifo.c_str()));
    for (const std::string& path : {fifo, std::string("/dev/null"), ::testing::TempDir()}) {
        demo::ProductFile file;
        demo::ProductFileProblem problem;
        EXPECT_EQ(demo::ProductFileUnreadable, demo::readProductFile(path, file, problem)) << path;
        EXPECT_EQ(path + ": not a regular file", demo::describeProductFileProblem(path, problem));
    }
    done = true;
    writers.join();
    EXPECT_FALSE(hadToWrite) << "a read waited for a writer";
    std::remove(fifo.c_str());
}

TEST(ProductFile, ReportsTheFirstBadLine) {
    const std::string text = header + "\n# comment\r\ntoken-lifetime 1s\r\n  \nresources a x\nresources b\nbogus\n";
    demo::ProductFile file;
    demo::ProductFileProblem problem;
    EXPECT_EQ(demo::ProductFileMalformed, demo::parseProductFile(text, file, problem));
    EXPECT_EQ(8u, problem.line);
    EXPECT_TRUE(file.resourceLists.empty());  // nothing of a failed parse is kept
}

TEST(ProductFile, TextsAreTheRestOfTheLineTrimmed) {
    const std::string text = header + "token-lifetime 1s\nresources\tops \t a, b  c \t\r\n" +
                             "permission u  r\ta  read only \n";
    demo::ProductFile file;
    demo::ProductFileProblem problem;
    ASSERT_EQ(demo::Ok, demo::parseProductFile(text, file, problem));
    EXPECT_EQ("a, b  c", file.resourceLists.at("ops"));
    EXPECT_EQ("read only", file.permissions.at(demo::permissionKey("u", "r", "a")));
    EXPECT_EQ(0u, file.permissions.count(demo::permissionKey("u", "ra", "")));
}

TEST(ProductFile, MissingFileIsUnreadableAndSaysWhy) {
    demo::ProductFile file;
    demo::ProductFileProblem problem;
    EXPECT_EQ(demo::ProductFileUnreadable, demo::readProductFile("/nonexistent/product.txt", file, problem));
    EXPECT_EQ("/nonexistent/product.txt: cannot be opened: No such file or directory",
              demo::describeProductFileProblem("/nonexistent/product.txt", problem));
}

// Each malformed file names its first bad line (0: the file as a whole) and
// what is wrong with it.
TEST(ProductFile, SaysWhatIsWrongAndWhere) {
    const std::string hash = "pbkdf2-sha256$1000$00112233445566778899aabbccddeeff$" + std::string(64, '0');
    const std::string lifetime = "token-lifetime 1s\n";
    struct Case {
        std::string text;
        std::size_t line;
        const char* what;
    };
    const Case cases[] = {
        {"", 0, "no entries: the first must be \"kemlo-demo-product 1\""},
        {"# only a comment\nkemlo-demo-product 2\n", 2, "the first entry must be \"kemlo-demo-product 1\""},
        {header, 0, "no token-lifetime entry"},
        {"kemlo-demo-product 1\n" + lifetime, 0, "no server-version entry"},
        {header + lifetime + "server-version 3\n", 4, "a second server-version entry"},
        {"kemlo-demo-product 1\nserver-version 2147483648\n", 2, "server-version needs a 32-bit integer"},
        {header + "token-lifetime 5h\n", 3, "token-lifetime needs <n>ms, <n>s or <n>min, n from 1 to 1000000000"},
        {header + lifetime + lifetime, 4, "a second token-lifetime entry"},
        {header + lifetime + "usr alice " + hash + "\n", 4,
         "unknown entry: expected server-version, token-lifetime, user, resources or permission"},
        {header + lifetime + "user alice\n", 4, "user needs a name and a password hash, no more"},
        {header + lifetime + "user alice " + hash + " extra\n", 4, "user needs a name and a password hash, no more"},
        {header + lifetime + "user alice sha1$abc\n", 4,
         "the password hash is not pbkdf2-sha256$<iterations>$<salt>$<key> (make one with kemloMakeUserEntry)"},
        {header + lifetime + "user a " + hash + "\nuser a " + hash + "\n", 5, "a second user entry of this name"},
        {header + lifetime + "resources ops\n", 4, "resources needs a name and a list text"},
        {header + lifetime + "resources ops a\nresources ops b\n", 5, "a second resources entry of this name"},
        {header + lifetime + "permission u r read\n", 4, "permission needs a user, a resource, an action and a text"},
        {header + lifetime + "permission u r a x\npermission u r a y\n", 5,
         "a second permission entry of this user, resource and action"},
        {header + lifetime + "resources ops caf\xc3\xa9\n", 4, "a character that is not printable ASCII"},
    };
    for (const Case& c : cases) {
        demo::ProductFile file;
        demo::ProductFileProblem problem;
        EXPECT_EQ(demo::ProductFileMalformed, demo::parseProductFile(c.text, file, problem)) << c.text;
        EXPECT_EQ(c.line, problem.line) << c.text;
        EXPECT_EQ(c.what, problem.what) << c.text;
    }
    const demo::ProductFileProblem onLine{7, "what"};
    EXPECT_EQ("/p/f.txt: line 7: what", demo::describeProductFileProblem("/p/f.txt", onLine));
    const demo::ProductFileProblem whole{0, "what"};
    EXPECT_EQ("/p/f.txt: what", demo::describeProductFileProblem("/p/f.txt", whole));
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
        ASSERT_EQ(demo::Ok, product_.initSessions(path_.c_str()));
        ASSERT_EQ(demo::Ok, product_.initAccessControl(path_.c_str()));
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

// An unknown user and a wrong password get the one answer, the unknown one
// after a key derivation of the default count, not of some user's own:
// neither the status nor the time taken tells which names exist.
TEST_F(ProductOnFile, UnknownUserAndWrongPasswordLookAlike) {
    std::vector<std::uint32_t> derivations;
    demo::Product product(demo::Clock::now, [&](const char* password, const demo::PasswordHash& hash) {
        derivations.push_back(hash.iterations);
        return demo::passwordMatches(password, hash);
    });
    ASSERT_EQ(demo::Ok, product.initSessions(path_.c_str()));
    std::string token;
    EXPECT_EQ(demo::WrongUserOrPassword, product.login("alice", "pw-bob", token));
    EXPECT_EQ(demo::WrongUserOrPassword, product.login("bob", "pw-alice", token));
    EXPECT_TRUE(token.empty());
    EXPECT_EQ((std::vector<std::uint32_t>{1, demo::defaultIterations}), derivations);
    EXPECT_EQ(demo::defaultIterations, demo::unknownUserHash().iterations);
    EXPECT_EQ(demo::saltBytes, demo::unknownUserHash().salt.size());
    EXPECT_EQ(demo::derivedKeyBytes, demo::unknownUserHash().derivedKey.size());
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
            if (product_.initAccessControl(path_.c_str()) != demo::Ok) ++failures;
            advance(std::chrono::milliseconds(1));
        }
    });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(0, failures.load());
}

}  // namespace
