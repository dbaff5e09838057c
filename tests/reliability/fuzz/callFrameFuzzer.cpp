// libFuzzer target over the call frame and the seven entry points, on the
// fake JNIEnv of nativeTests/. The input picks an entry point, each String
// argument (any bytes but NUL, possibly huge, possibly null), which JNI
// calls fail, and everything the client libraries report; each run then
// checks what must hold on every path:
// - every string's characters are released exactly once, after its copy
//   is freed, and in reverse order of conversion;
// - after a failed conversion no library function is called, nothing is
//   delivered, and the result is 255; otherwise the result is exactly the
//   library's status, whatever its value, but for a status 0 that hands
//   back no token, no list or no NUL within the permission buffer: 255;
// - a text is delivered only with status 0, exactly as the library gave
//   it, and a token or list is handed back exactly once, after delivery;
// - the permission buffer is 50 bytes and nothing past it is read (the
//   fakes read a delivered text to its NUL, under AddressSanitizer);
// - the fakes see no JNI misuse, no copy freed without its wipe, no block
//   or characters left held.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "entryPoints.h"
#include "fakeJvm.h"

using fake::FakeJvm;
using reliability::EntryPoint;
using reliability::entryPoints;

namespace {

constexpr std::size_t PERMISSION_CAPACITY = 50;
constexpr std::size_t LARGEST_ARGUMENT = 256 << 10;
constexpr jint BRIDGE_FAILURE = 255;

void require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

enum class ArgumentFate { Converted, Null, CharsUnavailable, AllocationFails };

struct Argument {
    std::string label;
    std::string bytes;
    ArgumentFate fate;
    bool converts() const { return fate == ArgumentFate::Converted && !bytes.empty(); }
};

// What the client libraries report in this run.
struct LibraryScript {
    int32_t firstStatus = 0;   // the session status, or the ACL status
    int32_t secondStatus = 0;  // kemloAclInit after kemloSessInit
    int32_t version = 0;
    bool handsOutText = true;  // token or list present with status 0
    std::string text;          // token or list
    unsigned char permission[PERMISSION_CAPACITY] = {};
};

int32_t status(FuzzedDataProvider& input) {
    return input.ConsumeBool() ? 0 : input.ConsumeIntegral<int32_t>();
}

std::string bytesWithoutNul(FuzzedDataProvider& input, std::size_t maxLength) {
    std::string bytes = input.ConsumeRandomLengthString(maxLength);
    bytes.erase(std::remove(bytes.begin(), bytes.end(), '\0'), bytes.end());
    return bytes;
}

Argument argument(FuzzedDataProvider& input, int index) {
    Argument a{"arg" + std::to_string(index), bytesWithoutNul(input, 256), ArgumentFate::Converted};
    // One argument in 32 is huge, 128 or 256 KiB of its bytes repeated: rare
    // enough that the run stays fast, as each costs a hundred small ones.
    const unsigned growth = input.ConsumeIntegralInRange<unsigned>(0, 63);
    if (growth > 61 && !a.bytes.empty()) {
        const std::size_t target = LARGEST_ARGUMENT >> (63 - growth);
        const std::size_t copies = std::max<std::size_t>(1, target / a.bytes.size());
        std::string huge;
        huge.reserve(a.bytes.size() * copies);
        for (std::size_t i = 0; i < copies && huge.size() < LARGEST_ARGUMENT; ++i) huge += a.bytes;
        a.bytes = huge;
    }
    if (input.ConsumeBool()) a.fate = static_cast<ArgumentFate>(input.ConsumeIntegralInRange<int>(1, 3));
    return a;
}

// Pointer the library handed out, and how often it came back.
struct HandedOut {
    char* pointer = nullptr;
    int returns = 0;
    bool wrongPointer = false;
    std::size_t eventsAtReturn = 0;
};

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

std::size_t indexOf(const std::vector<std::string>& events, const std::string& prefix) {
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (startsWith(events[i], prefix)) return i;
    }
    return events.size();
}

std::size_t countOf(const std::vector<std::string>& events, const std::string& prefix) {
    return static_cast<std::size_t>(
        std::count_if(events.begin(), events.end(), [&](const std::string& e) { return startsWith(e, prefix); }));
}

// Characters and copies are taken and given back like a stack: fetched in
// parameter order, each copy freed just before its characters are
// released, the last converted argument first.
void checkHoldingDiscipline(const FakeJvm& jvm, const std::vector<Argument>& arguments) {
    std::vector<std::string> held;
    std::size_t nextFetched = 0;
    bool copyFreed = false;
    for (const std::string& event : jvm.events) {
        if (startsWith(event, "GetStringUTFChars ")) {
            require(nextFetched < arguments.size() && event == "GetStringUTFChars " + arguments[nextFetched].label,
                    "arguments fetched in parameter order");
            if (arguments[nextFetched].fate != ArgumentFate::CharsUnavailable) held.push_back(arguments[nextFetched].label);
            ++nextFetched;
        } else if (startsWith(event, "free ")) {
            require(!held.empty() && event == "free " + held.back() && !copyFreed, "copy freed last converted first");
            copyFreed = true;
        } else if (startsWith(event, "ReleaseStringUTFChars ")) {
            require(!held.empty() && event == "ReleaseStringUTFChars " + held.back(),
                    "characters released in reverse order");
            held.pop_back();
            copyFreed = false;
        }
    }
    require(held.empty() && jvm.charsOutstanding() == 0, "every string's characters released");
    require(jvm.copiesOutstanding() == 0, "every copy freed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const EntryPoint& entry = entryPoints[input.ConsumeIntegralInRange<std::size_t>(0, std::size(entryPoints) - 1)];

    FakeJvm jvm;
    std::vector<Argument> arguments;
    for (int k = 0; k < entry.stringCount; ++k) arguments.push_back(argument(input, k));
    jvm.newStringFails = input.ConsumeBool();
    if (entry.setter != nullptr && input.ConsumeBool()) jvm.missingMethods = {entry.setter};
    if (entry.setter != nullptr && input.ConsumeBool()) jvm.throwingMethods = {entry.setter};

    LibraryScript script;
    script.firstStatus = status(input);
    script.secondStatus = status(input);
    script.version = input.ConsumeIntegral<int32_t>();
    script.handsOutText = input.ConsumeBool();
    script.text = bytesWithoutNul(input, 128);
    input.ConsumeData(script.permission, PERMISSION_CAPACITY);

    HandedOut handedOut;
    std::vector<char> textBlock(script.text.begin(), script.text.end());
    textBlock.push_back('\0');
    char* text = script.handsOutText ? textBlock.data() : nullptr;
    int32_t capacitySeen = -1;

    auto sessStatus = [&](char*, int32_t* out) { *out = script.firstStatus; };
    jvm.library.sessInit = sessStatus;
    jvm.library.sessCheck = sessStatus;
    jvm.library.sessLogout = sessStatus;
    jvm.library.aclInit = [&](char*) { return script.secondStatus; };
    jvm.library.sessGetSrvVersion = [&](int32_t* out) {
        *out = script.firstStatus;
        return script.version;
    };
    jvm.library.sessLogin = [&](char*, char*, int32_t* out) {
        *out = script.firstStatus;
        handedOut.pointer = text;
        return text;
    };
    auto takeBack = [&](char* pointer) {
        ++handedOut.returns;
        handedOut.wrongPointer |= pointer != handedOut.pointer;
        handedOut.eventsAtReturn = jvm.events.size();
    };
    jvm.library.sessFreeToken = [&](char* token, int32_t* out) {
        takeBack(token);
        *out = script.secondStatus;
    };
    jvm.library.aclGetAclList = [&](char*, char** list) {
        handedOut.pointer = text;
        *list = text;
        return script.firstStatus;
    };
    jvm.library.aclFree = [&](char* list) { takeBack(list); };
    jvm.library.aclGetAcl = [&](char*, char*, char*, char* buffer, int32_t capacity) {
        capacitySeen = capacity;
        std::memcpy(buffer, script.permission, std::min<std::size_t>(PERMISSION_CAPACITY, capacity));
        return script.firstStatus;
    };

    jstring strings[3] = {};
    for (std::size_t k = 0; k < arguments.size(); ++k) {
        if (arguments[k].fate == ArgumentFate::Null) continue;
        strings[k] = jvm.string(arguments[k].label, arguments[k].bytes);
        if (arguments[k].fate == ArgumentFate::CharsUnavailable) jvm.charsUnavailable.insert(arguments[k].label);
        if (arguments[k].fate == ArgumentFate::AllocationFails) jvm.allocationFails.insert(arguments[k].label);
    }

    const jint result = entry.call(bridge::linked(), jvm.env(), jvm.receiver(), strings);

    for (const std::string& violation : jvm.violations) std::fprintf(stderr, "fake JVM: %s\n", violation.c_str());
    require(jvm.violations.empty(), "no JNI misuse, every copy wiped at its free");
    checkHoldingDiscipline(jvm, arguments);

    const bool allConverted =
        std::all_of(arguments.begin(), arguments.end(), [](const Argument& a) { return a.converts(); });
    if (!allConverted) {
        require(result == BRIDGE_FAILURE, "a failed conversion returns 255");
        require(indexOf(jvm.events, "kemlo") == jvm.events.size(), "no library call after a failed conversion");
        require(indexOf(jvm.events, "NewStringUTF") == jvm.events.size(), "nothing delivered after a failed conversion");
        require(indexOf(jvm.events, "CallVoidMethod") == jvm.events.size(), "no setter after a failed conversion");
        const auto failed = std::find_if(arguments.begin(), arguments.end(), [](const Argument& a) { return !a.converts(); });
        for (auto later = failed + 1; later != arguments.end(); ++later) {
            require(countOf(jvm.events, "GetStringUTFChars " + later->label) == 0, "no conversion after a failed one");
        }
        return 0;
    }

    const std::string name = entry.name;
    int32_t expected = script.firstStatus;
    if (name == "JNIZorvaInit") {
        require(countOf(jvm.events, "kemloAclInit") == (script.firstStatus == 0 ? 1u : 0u),
                "ACL library initialised only after the session library");
        if (script.firstStatus == 0) expected = script.secondStatus;
    }
    const bool textToDeliver =
        script.firstStatus == 0 &&
        ((entry.handsTextBack && text != nullptr) ||
         (name == "JNIGetPermissionList" && std::memchr(script.permission, '\0', PERMISSION_CAPACITY) != nullptr));
    if (entry.setter != nullptr && name != "JNIGetVersion" && script.firstStatus == 0 && !textToDeliver) {
        expected = BRIDGE_FAILURE;
    }
    require(result == expected, "the library's status is returned unchanged, a success without a text as 255");
    if (name == "JNIGetPermissionList") require(capacitySeen == 50, "the permission capacity is 50");
    if (entry.handsTextBack) {
        const bool handOut = script.firstStatus == 0 && text != nullptr;
        require(handedOut.returns == (handOut ? 1 : 0), "a text handed out is handed back exactly once");
        require(!handedOut.wrongPointer, "the text handed back is the one handed out");
        if (handOut) {
            require(handedOut.eventsAtReturn > indexOf(jvm.events, "NewStringUTF"), "handed back after delivery");
        }
    }

    if (name == "JNIGetVersion") {
        const bool found = jvm.missingMethods.empty();
        require(countOf(jvm.events, "GetMethodID setVersion (I)V") == (script.firstStatus == 0 ? 1u : 0u),
                "setVersion looked up only with status 0");
        require(countOf(jvm.events, "CallVoidMethod setVersion " + std::to_string(script.version)) ==
                    (script.firstStatus == 0 && found ? 1u : 0u),
                "setVersion gets the version exactly");
    } else if (entry.setter != nullptr) {
        const std::string delivered =
            name == "JNIGetPermissionList"
                ? std::string(reinterpret_cast<const char*>(script.permission),
                              strnlen(reinterpret_cast<const char*>(script.permission), PERMISSION_CAPACITY))
                : script.text;
        require(countOf(jvm.events, "NewStringUTF") == (textToDeliver ? 1u : 0u), "a text is delivered only with status 0");
        if (textToDeliver) {
            require(jvm.events[indexOf(jvm.events, "NewStringUTF")] == "NewStringUTF " + delivered,
                    "the text is delivered exactly as the library gave it");
            const bool setterCalled = !jvm.newStringFails && jvm.missingMethods.empty();
            require(countOf(jvm.events, std::string("CallVoidMethod ") + entry.setter + " " + delivered) ==
                        (setterCalled ? 1u : 0u),
                    "the setter gets the text when the JVM lets it");
        }
    } else {
        require(indexOf(jvm.events, "NewStringUTF") == jvm.events.size(), "no delivery from a method without setter");
    }
    return 0;
}
