// Shared state of the two stand-in client libraries: what each function is
// scripted to report, and a log of every call with the exact bytes of its
// string arguments and the identity of its pointers. Tests drive it through
// the control API below (from C++ or, via StandInLibraries, from Java).
//
// Calls are serialised by one lock while recording. With recording off the
// libraries only read the script and keep no log or counts: set the script
// while no calls run.
#ifndef STAND_IN_SCRIPT_H
#define STAND_IN_SCRIPT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#if defined(_WIN32)
#define STAND_IN_API __declspec(dllexport)
#else
#define STAND_IN_API __attribute__((visibility("default")))
#endif

namespace standIn {

enum class Function : int {
    SessInit,
    SessGetSrvVersion,
    SessLogin,
    SessFreeToken,
    SessCheck,
    SessLogout,
    AclInit,
    AclGetAclList,
    AclFree,
    AclGetAcl,
    Count
};

struct Call {
    Function function;
    std::vector<std::string> strings;  // bytes of each string argument, in order
    std::vector<std::uintptr_t> pointers;  // see the libraries for what each holds
    std::int32_t capacity = 0;  // kemloAclGetAcl only
};

// Control.
// Also enters, and from then on allows, the scripted mode
// (demoProduct/demoProduct.h).
STAND_IN_API void reset();
STAND_IN_API void setRecording(bool recording);
STAND_IN_API void setStatus(Function function, std::int32_t status);
STAND_IN_API void setVersion(std::int32_t version);
// Absent (hasText false) means the library reports its status with a null
// token or list.
STAND_IN_API void setToken(bool hasText, const std::string& text);
STAND_IN_API void setAclList(bool hasText, const std::string& text);
// Written to the buffer as given, cut at the capacity, and followed by a NUL
// only where room is left: 50 bytes without NUL leave no terminator.
STAND_IN_API void setPermission(const std::string& bytes);
// On: each answer is made from the call's own arguments instead of the
// script's texts, so that concurrent callers can tell their answers apart:
// token "token-for-<user>", list "list-for-<name>", permission
// "<first>/<second>/<third>" cut to fit the buffer with its NUL.
STAND_IN_API void setEcho(bool echo);
// On: a refused kemloSessLogin or kemloAclGetAclList still hands back a
// pointer, to a text of the stand-in's own ("stray-token", "stray-list")
// that is never handed out: a release of it counts as foreign and leaves it
// alone.
STAND_IN_API void setStrayOnRefusal(bool stray);

STAND_IN_API std::vector<Call> calls();
STAND_IN_API int outstandingTokens();
STAND_IN_API int outstandingLists();
// Releases of pointers this library never handed out (or handed back twice).
STAND_IN_API int foreignReleases();

STAND_IN_API const char* functionName(Function function);
STAND_IN_API bool functionByName(const char* name, Function& function);

// What the libraries report.
struct Script {
    std::int32_t status[static_cast<int>(Function::Count)] = {};
    std::int32_t version = 900;
    bool hasToken = true;
    std::string token = "stand-in-token";
    bool hasAclList = true;
    std::string aclList = "stand-in-list";
    std::string permission = "stand-in-permission";
    bool echo = false;
    bool strayOnRefusal = false;
};

// One library call, used by the stand-in libraries: holds the lock for its
// whole length while recording, so a call's script, log entry and counts
// agree.
class STAND_IN_API ScriptedCall {
public:
    ScriptedCall();
    ~ScriptedCall();
    ScriptedCall(const ScriptedCall&) = delete;
    ScriptedCall& operator=(const ScriptedCall&) = delete;

    const Script& script() const;
    std::int32_t status(Function function) const;
    // Off while measuring: the libraries then skip building log entries,
    // whose string copies would cost more than the call itself.
    bool recording() const { return recording_; }
    void record(Call call);
    // Texts handed out are fresh heap copies, counted until taken back.
    char* handOutToken(const std::string& text);
    bool takeBackToken(char* token);
    char* handOutAclList(const std::string& text);
    bool takeBackAclList(char* list);
    // What a refused call hands back when the script asks for a stray pointer.
    char* strayToken();
    char* strayAclList();

private:
    bool recording_;
};

}  // namespace standIn

#endif
