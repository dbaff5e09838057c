// Makes a user entry for the demo product file:
//   kemloMakeUserEntry [--iterations N] <user name>
// reads the password from the terminal without echo (or, when standard
// input is no terminal, its first line) and prints
//   user <name> pbkdf2-sha256$<iterations>$<salt>$<key>
#include <termios.h>
#include <unistd.h>

#include <openssl/crypto.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "passwordHash.h"

namespace {

using standIn::demo::PasswordHash;

int usage() {
    std::cerr << "usage: kemloMakeUserEntry [--iterations N] <user name>\n";
    return 2;
}

// Terminal echo off for the holder's lifetime.
class EchoOff {
public:
    EchoOff() : active_(isatty(STDIN_FILENO) == 1 && tcgetattr(STDIN_FILENO, &saved_) == 0) {
        if (!active_) return;
        termios quiet = saved_;
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    ~EchoOff() {
        if (!active_) return;
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
        std::cerr << '\n';
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    termios saved_{};
    bool active_;
};

bool readPassword(std::string& password) {
    if (isatty(STDIN_FILENO) == 1) std::cerr << "Password: " << std::flush;
    EchoOff echoOff;
    return static_cast<bool>(std::getline(std::cin, password)) && !password.empty();
}

bool isUserName(const char* name) {
    if (*name == '\0') return false;
    for (const char* c = name; *c != '\0'; ++c) {
        if (*c < 0x21 || *c > 0x7e) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::uint32_t iterations = standIn::demo::defaultIterations;
    int next = 1;
    if (argc == 4 && std::strcmp(argv[1], "--iterations") == 0) {
        char* end = nullptr;
        const unsigned long value = std::strtoul(argv[2], &end, 10);
        if (*end != '\0' || value == 0 || value > standIn::demo::maximumIterations) return usage();
        iterations = static_cast<std::uint32_t>(value);
        next = 3;
    }
    if (argc != next + 1 || !isUserName(argv[next])) return usage();

    std::string password;
    if (!readPassword(password)) {
        std::cerr << "no password given\n";
        return 1;
    }
    PasswordHash hash;
    const bool made = standIn::demo::makePasswordHash(password.c_str(), iterations, hash);
    OPENSSL_cleanse(&password[0], password.size());
    if (!made) {
        std::cerr << "could not make the hash\n";
        return 1;
    }
    std::cout << "user " << argv[next] << ' ' << standIn::demo::formatPasswordHash(hash) << '\n';
    return 0;
}
