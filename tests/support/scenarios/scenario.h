// One call of an entry point as a row of a table, shared by the suites that
// drive the bridge through the fake JNIEnv: its arguments, what the client
// libraries are scripted to answer, the status it returns and the events it
// causes, in order. Each suite runs the same rows through its own Harness:
// the native suite against the bridge's objects, fake client libraries and
// a fake heap; the Windows suite against the DLL, the stand-in DLLs and its
// global-memory heap.
//
// Events, in both: the fake JNIEnv's ("GetStringUTFChars user", ...); one
// per client-library call, its name and string arguments
// ("kemloSessLogin alice secret", "kemloAclGetAcl a b c 50" with the
// buffer's capacity); one per argument copy, "allocate <label> <size>" and
// "free <label>", the label that of the string whose characters were
// fetched just before the allocation. What the setter receives is its
// CallVoidMethod event.
#ifndef TEST_SUPPORT_SCENARIO_H
#define TEST_SUPPORT_SCENARIO_H

#include <jni.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "entryPoints.h"
#include "fakeJvm.h"

namespace scenarios {

// In the order of reliability::entryPoints.
enum class Method { ZorvaInit, GetVersion, Authenticate, ChkToken, Logout, GetAclList, GetPermissionList };

struct Argument {
    std::string label;
    std::optional<std::string> bytes;  // none: a null reference
};

// What the client libraries answer. Statuses are what each function
// reports; a text that is none is a null pointer with that status.
struct LibraryScript {
    std::int32_t sessInit = 0;
    std::int32_t sessGetSrvVersion = 0;
    std::int32_t sessLogin = 0;
    std::int32_t sessFreeToken = 0;
    std::int32_t sessCheck = 0;
    std::int32_t sessLogout = 0;
    std::int32_t aclInit = 0;
    std::int32_t aclGetAclList = 0;
    std::int32_t aclGetAcl = 0;
    std::int32_t version = 902;
    std::optional<std::string> token = std::string("tok-123");
    std::optional<std::string> aclList = std::string("orders,invoices");
    // Written into the buffer, cut at its capacity, then a NUL where room is
    // left.
    std::string permission = "rw";
    // A refused login or list call still hands back a pointer, never handed
    // out: the bridge must leave it alone.
    bool strayOnRefusal = false;
};

// Failures staged in the fake JNIEnv (and its heap).
struct JvmStage {
    std::string pendingBefore;  // an exception pending on entry
    std::set<std::string> charsUnavailable;
    std::set<std::string> allocationFails;
    bool newStringFails = false;
    std::set<std::string> missingMethods;
    std::set<std::string> throwingMethods;
};

// The ways a delivery to a String setter fails, as in fake::deliveryFailures:
// each leaves the JVM's exception pending.
struct Scenario {
    std::string name;  // letters and digits: the test's name
    Method method;
    std::vector<Argument> arguments;
    LibraryScript library;
    JvmStage jvm;
    jint status = 0;
    std::vector<std::string> events;  // all of them, or with eventsAreTail the last ones
    bool eventsAreTail = false;
    std::string pendingAfter;  // the exception the caller sees, or ""
};

inline Scenario row(std::string name, Method method, std::vector<Argument> arguments = {}) {
    Scenario s;
    s.name = std::move(name);
    s.method = method;
    s.arguments = std::move(arguments);
    return s;
}

inline std::vector<std::string> concat(std::vector<std::string> first, const std::vector<std::string>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// A delivering call's rows for the ways its delivery fails (as in
// fake::deliveryFailures): each ends with `ending` and leaves its exception
// pending. Named base's name and the failure.
std::vector<Scenario> failedDeliveries(const Scenario& base, const std::string& setter,
                                       const std::vector<std::string>& ending);

// Its rows for the ways the library hands back nothing to deliver (as in
// fake::nothingToDeliver), with base's events: a refusal, with or without a
// stray pointer, returning its status; and status 0 with a null text,
// returning 255.
std::vector<Scenario> nothingDelivered(const Scenario& base, std::int32_t LibraryScript::*status,
                                       std::optional<std::string> LibraryScript::*text);

void PrintTo(const Scenario& scenario, std::ostream* out);
// The row's name, as its test's.
std::string named(const testing::TestParamInfo<Scenario>& info);

// How one suite calls the bridge and sees what it did. A new Harness for
// each row.
class Harness {
public:
    virtual ~Harness() = default;
    virtual fake::FakeJvm& jvm() = 0;
    virtual const bridge::EntryPoints& entryPoints() = 0;
    virtual void script(const LibraryScript& library) = 0;
    // The events of the call, in the vocabulary above.
    virtual std::vector<std::string> trace() = 0;
    // Nothing kept from the call: every copy freed (and, where the suite
    // can see it, wiped), every token and list handed back to the library
    // that handed it out, nothing handed back that it did not hand out.
    virtual void expectEverythingGivenBack() = 0;
};

// Defined by each suite.
std::unique_ptr<Harness> makeHarness();

// Runs the row through a new Harness and checks all it says.
void run(const Scenario& scenario);

// Parametrised tests of one table: TEST_P bodies call run(GetParam()).
class Table : public testing::TestWithParam<Scenario> {};

}  // namespace scenarios

#endif
