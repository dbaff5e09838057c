// Makes a user entry for the demo product file, or checks such a file:
//   kemloMakeUserEntry [--iterations N] <user name>
//   kemloMakeUserEntry --check <product file>
//   kemloMakeUserEntry --help
// The password is read from the terminal without echo, twice (or, when
// standard input is no terminal, from its first line, a trailing CR
// dropped; a NUL in it is refused); the entry printed is
//   user <name> pbkdf2-sha256$<iterations>$<salt>$<key>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <openssl/crypto.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>

#include "passwordHash.h"
#include "productFile.h"

namespace {

namespace demo = standIn::demo;

const char program[] = "kemloMakeUserEntry";
constexpr int usageError = 2;

const char helpText[] =
    "usage: kemloMakeUserEntry [--iterations N] <user name>\n"
    "       kemloMakeUserEntry --check <product file>\n"
    "       kemloMakeUserEntry --help\n"
    "\n"
    "Makes a user entry for the demo product file from a password typed twice\n"
    "without echo (or the first line of standard input, when that is no terminal,\n"
    "a trailing CR dropped; a password holding a NUL byte is refused):\n"
    "  user <name> pbkdf2-sha256$<iterations>$<salt>$<key>\n"
    "The entry alone lets the user log in and no more: to see anything, the user\n"
    "also needs lines of the file like\n"
    "  resources <name> <list text>\n"
    "  permission <name> <resource> <action> <text>\n"
    "\n"
    "  --iterations N  PBKDF2 iterations, 1 to 10000000 (default 600000)\n"
    "  --check FILE    read FILE as the demo product does and say what is wrong\n"
    "                  with it (exit status 11: unreadable, 12: malformed)\n"
    "  -h, --help      this text\n";

int usage(const std::string& reason) {
    std::cerr << program << ": " << reason << "\nTry '" << program << " --help'.\n";
    return usageError;
}

// The terminal as it was before the prompts and as the prompts want it, and
// the prompt being answered, for the signal handler as well.
termios savedTerminal{};
termios quietTerminal{};
constexpr std::string_view prompts[] = {"Password: ", "Password again: "};
volatile sig_atomic_t promptShown = 0;
const int promptSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGTSTP};

// A signal at the prompt: the terminal as it was, then the signal's own
// course (async-signal-safe calls only). SIGTSTP stops the program with
// echo on; continued, it turns echo off and only then prompts again (what
// was typed before Ctrl-Z is gone).
extern "C" void restoreTerminalAndResignal(int signalNumber) {
    const int savedErrno = errno;
    tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
    if (signalNumber != SIGTSTP) {
        const ssize_t written = write(STDERR_FILENO, "\n", 1);  // the shell's prompt on a line of its own
        (void)written;
    }
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    struct sigaction ours {};
    sigaction(signalNumber, &byDefault, &ours);
    raise(signalNumber);
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, signalNumber);
    sigprocmask(SIG_UNBLOCK, &blocked, nullptr);  // ends or stops the program here
    sigaction(signalNumber, &ours, nullptr);      // continued after SIGTSTP
    tcsetattr(STDIN_FILENO, TCSANOW, &quietTerminal);
    const std::string_view prompt = prompts[promptShown];
    const ssize_t written = write(STDERR_FILENO, prompt.data(), prompt.size());
    (void)written;
    errno = savedErrno;
}

// Terminal echo off for the holder's lifetime, and given back on a signal
// that ends or stops the program meanwhile; nothing when standard input is
// no terminal.
class EchoOff {
public:
    EchoOff() : active_(isatty(STDIN_FILENO) == 1 && tcgetattr(STDIN_FILENO, &savedTerminal) == 0) {
        if (!active_) return;
        quietTerminal = savedTerminal;
        quietTerminal.c_lflag &= static_cast<tcflag_t>(~ECHO);
        struct sigaction handler {};
        handler.sa_handler = restoreTerminalAndResignal;
        handler.sa_flags = SA_RESTART;  // the read of the password goes on once continued
        sigemptyset(&handler.sa_mask);
        for (std::size_t i = 0; i < signalCount; ++i) {
            sigaction(promptSignals[i], nullptr, &previous_[i]);
            // A signal ignored (nohup, a background job) stays ignored.
            if (previous_[i].sa_handler != SIG_IGN) sigaction(promptSignals[i], &handler, nullptr);
        }
        tcsetattr(STDIN_FILENO, TCSADRAIN, &quietTerminal);  // keeps what was typed ahead
    }
    ~EchoOff() {
        if (!active_) return;
        tcsetattr(STDIN_FILENO, TCSADRAIN, &savedTerminal);
        for (std::size_t i = 0; i < signalCount; ++i) sigaction(promptSignals[i], &previous_[i], nullptr);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    static constexpr std::size_t signalCount = sizeof promptSignals / sizeof promptSignals[0];
    struct sigaction previous_[signalCount] {};
    bool active_;
};

// A string wiped when it goes.
class Secret {
public:
    Secret() = default;
    ~Secret() {
        if (!text.empty()) OPENSSL_cleanse(&text[0], text.size());
    }
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;

    std::string text;
};

// One line of standard input as the password: a trailing CR dropped, as the
// product file's lines drop it; false at the end of input.
bool readPasswordLine(Secret& line) {
    if (!std::getline(std::cin, line.text)) return false;
    if (!line.text.empty() && line.text.back() == '\r') line.text.pop_back();
    return true;
}

// A prompt, written with echo already off, and its answer; the newline that
// the unechoed Enter did not show.
bool readLine(std::size_t promptNumber, Secret& line) {
    promptShown = static_cast<sig_atomic_t>(promptNumber);
    std::cerr << prompts[promptNumber] << std::flush;
    const bool read = readPasswordLine(line);
    std::cerr << '\n';
    return read;
}

// The password: on a terminal typed twice, the same both times, with echo
// off from before the first prompt until the second answer is in, so that
// nothing typed ahead is ever shown. A NUL is refused: the hash would cover
// only what comes before it.
int readPassword(Secret& password) {
    const bool terminal = isatty(STDIN_FILENO) == 1;
    const EchoOff echoOff;
    if (!(terminal ? readLine(0, password) : readPasswordLine(password)) || password.text.empty()) {
        std::cerr << program << ": no password given\n";
        return 1;
    }
    if (password.text.find('\0') != std::string::npos) {
        std::cerr << program << ": the password holds a NUL byte, which no login can give\n";
        return 1;
    }
    if (!terminal) return 0;
    Secret again;
    if (!readLine(1, again) || again.text != password.text) {
        std::cerr << program << ": the passwords differ\n";
        return 1;
    }
    return 0;
}

bool isUserName(const char* name) {
    if (*name == '\0') return false;
    for (const char* c = name; *c != '\0'; ++c) {
        if (*c < 0x21 || *c > 0x7e) return false;
    }
    return true;
}

// The demo product's verdict on a file, in the words the stand-ins write.
int checkProductFile(const char* path) {
    demo::ProductFile file;
    demo::ProductFileProblem problem;
    const demo::Status status = demo::readProductFile(path, file, problem);
    if (status != demo::Ok) {
        std::cerr << demo::describeProductFileProblem(path, problem) << '\n';
        return status;
    }
    std::cout << path << ": ok: " << file.users.size() << " users, " << file.resourceLists.size()
              << " resource lists, " << file.permissions.size() << " permissions\n";
    return 0;
}

int makeEntry(const char* user, std::uint32_t iterations) {
    Secret password;
    if (const int failed = readPassword(password)) return failed;
    demo::PasswordHash hash;
    if (!demo::makePasswordHash(password.text.c_str(), iterations, hash)) {
        std::cerr << program << ": could not make the hash\n";
        return 1;
    }
    std::cout << "user " << user << ' ' << demo::formatPasswordHash(hash) << '\n';
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::uint32_t iterations = demo::defaultIterations;
    const char* check = nullptr;
    const char* user = nullptr;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (optionsEnded || argument.empty() || argument[0] != '-') {
            if (user != nullptr) return usage("one user name only: '" + argument + "' is a second");
            if (!isUserName(argv[i])) return usage("a user name is printable ASCII without spaces: '" + argument + "'");
            user = argv[i];
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--help" || argument == "-h") {
            std::cout << helpText;
            return 0;
        } else if (argument == "--iterations") {
            if (!hasValue) return usage("--iterations needs a count");
            char* end = nullptr;
            errno = 0;
            const unsigned long long value = std::strtoull(argv[++i], &end, 10);
            if (*argv[i] == '\0' || *argv[i] == '-' || *end != '\0' || errno != 0 || value == 0 ||
                value > demo::maximumIterations) {
                return usage(std::string("--iterations: '") + argv[i] + "' is not a count from 1 to 10000000");
            }
            iterations = static_cast<std::uint32_t>(value);
        } else if (argument == "--check") {
            if (!hasValue) return usage("--check needs a product file");
            check = argv[++i];
        } else {
            return usage("unknown option '" + argument + "'");
        }
    }
    if (check != nullptr) {
        if (user != nullptr) return usage("--check takes a product file, not a user name");
        return checkProductFile(check);
    }
    if (user == nullptr) return usage("no user name given");
    return makeEntry(user, iterations);
}
