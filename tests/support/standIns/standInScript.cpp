#include "standInScript.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "scriptedMode.h"

namespace standIn {
namespace {

struct State {
    std::mutex lock;
    std::atomic<bool> recording{true};
    Script script;
    std::vector<Call> log;
    std::unordered_set<std::uintptr_t> tokensOut;
    std::unordered_set<std::uintptr_t> listsOut;
    int foreignReleases = 0;
};

State& state() {
    static State* instance = new State;  // never destroyed: calls may outlive static destruction
    return *instance;
}

const char* const functionNames[] = {
    "kemloSessInit",  "kemloSessGetSrvVersion", "kemloSessLogin", "kemloSessFreeToken",
    "kemloSessCheck", "kemloSessLogout",        "kemloAclInit",   "kemloAclGetAclList",
    "kemloAclFree",   "kemloAclGetAcl",
};

char strayTokenText[] = "stray-token";
char strayAclListText[] = "stray-list";

bool isStray(const char* text) { return text == strayTokenText || text == strayAclListText; }

char* heapCopy(const std::string& text) {
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy == nullptr) std::abort();
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

char* handOut(std::unordered_set<std::uintptr_t>& out, bool counting, const std::string& text) {
    char* copy = heapCopy(text);
    if (counting) out.insert(reinterpret_cast<std::uintptr_t>(copy));
    return copy;
}

// A pointer never handed out is counted and left alone: freeing it could
// corrupt the heap of the process under test.
bool takeBack(std::unordered_set<std::uintptr_t>& out, bool counting, char* text) {
    if (isStray(text)) {
        if (counting) ++state().foreignReleases;
        return false;
    }
    if (counting) {
        if (out.erase(reinterpret_cast<std::uintptr_t>(text)) == 0) {
            ++state().foreignReleases;
            return false;
        }
    }
    std::free(text);
    return true;
}

}  // namespace

void reset() {
    std::lock_guard<std::mutex> guard(state().lock);
    State& s = state();
    s.script = Script{};
    s.log.clear();
    s.foreignReleases = 0;
    // Texts still out are freed here; giving one back later counts as foreign.
    for (std::uintptr_t p : s.tokensOut) std::free(reinterpret_cast<void*>(p));
    for (std::uintptr_t p : s.listsOut) std::free(reinterpret_cast<void*>(p));
    s.tokensOut.clear();
    s.listsOut.clear();
    s.recording = true;
    demo::enterScriptedMode();
}

void setRecording(bool recording) {
    std::lock_guard<std::mutex> guard(state().lock);
    state().recording = recording;
}

void setStatus(Function function, std::int32_t status) {
    std::lock_guard<std::mutex> guard(state().lock);
    state().script.status[static_cast<int>(function)] = status;
}

void setVersion(std::int32_t version) {
    std::lock_guard<std::mutex> guard(state().lock);
    state().script.version = version;
}

void setToken(bool hasText, const std::string& text) {
    std::lock_guard<std::mutex> guard(state().lock);
    state().script.hasToken = hasText;
    state().script.token = text;
}

void setAclList(bool hasText, const std::string& text) {
    std::lock_guard<std::mutex> guard(state().lock);
    state().script.hasAclList = hasText;
    state().script.aclList = text;
}

void setPermission(const std::string& bytes) {
    std::lock_guard<std::mutex> guard(state().lock);
    state().script.permission = bytes;
}

void setEcho(bool echo) {
    std::lock_guard<std::mutex> guard(state().lock);
    state().script.echo = echo;
}

void setStrayOnRefusal(bool stray) {
    std::lock_guard<std::mutex> guard(state().lock);
    state().script.strayOnRefusal = stray;
}

std::vector<Call> calls() {
    std::lock_guard<std::mutex> guard(state().lock);
    return state().log;
}

int outstandingTokens() {
    std::lock_guard<std::mutex> guard(state().lock);
    return static_cast<int>(state().tokensOut.size());
}

int outstandingLists() {
    std::lock_guard<std::mutex> guard(state().lock);
    return static_cast<int>(state().listsOut.size());
}

int foreignReleases() {
    std::lock_guard<std::mutex> guard(state().lock);
    return state().foreignReleases;
}

const char* functionName(Function function) { return functionNames[static_cast<int>(function)]; }

bool functionByName(const char* name, Function& function) {
    for (int i = 0; i < static_cast<int>(Function::Count); ++i) {
        if (std::strcmp(functionNames[i], name) == 0) {
            function = static_cast<Function>(i);
            return true;
        }
    }
    return false;
}

ScriptedCall::ScriptedCall() : recording_(state().recording.load()) {
    if (recording_) state().lock.lock();
}

ScriptedCall::~ScriptedCall() {
    if (recording_) state().lock.unlock();
}

const Script& ScriptedCall::script() const { return state().script; }

std::int32_t ScriptedCall::status(Function function) const {
    return state().script.status[static_cast<int>(function)];
}

void ScriptedCall::record(Call call) {
    if (recording_) state().log.push_back(std::move(call));
}

char* ScriptedCall::handOutToken(const std::string& text) {
    return handOut(state().tokensOut, recording_, text);
}

bool ScriptedCall::takeBackToken(char* token) { return takeBack(state().tokensOut, recording_, token); }

char* ScriptedCall::handOutAclList(const std::string& text) {
    return handOut(state().listsOut, recording_, text);
}

bool ScriptedCall::takeBackAclList(char* list) { return takeBack(state().listsOut, recording_, list); }

char* ScriptedCall::strayToken() { return strayTokenText; }

char* ScriptedCall::strayAclList() { return strayAclListText; }

}  // namespace standIn
