// JNIGetAclList and JNIGetPermissionList.
#include <gtest/gtest.h>

#include "scenario.h"

namespace scenarios {
namespace {

Scenario aclList(std::string name) {
    return row(std::move(name), Method::GetAclList, {{"name", std::string("alice")}});
}

const std::vector<std::string> askingForTheList = {"ExceptionClear", "GetObjectClass", "GetStringUTFChars name",
                                                   "allocate name 6", "kemloAclGetAclList alice"};
const std::vector<std::string> releaseName = {"free name", "ReleaseStringUTFChars name"};

std::vector<Scenario> aclListScenarios() {
    std::vector<Scenario> rows;
    {
        Scenario s = aclList("DeliversTheListThenFreesTheSamePointer");
        s.status = 0;
        s.events = concat(askingForTheList,
                          {"NewStringUTF orders,invoices", "GetMethodID setResource (Ljava/lang/String;)V",
                           "CallVoidMethod setResource orders,invoices", "kemloAclFree"});
        s.events = concat(s.events, releaseName);
        rows.push_back(s);
    }
    {
        Scenario s = aclList("DeliversAnEmptyListThenFreesIt");
        s.library.aclList = std::string();
        s.status = 0;
        s.events = concat(askingForTheList, {"NewStringUTF ", "GetMethodID setResource (Ljava/lang/String;)V",
                                             "CallVoidMethod setResource ", "kemloAclFree"});
        s.events = concat(s.events, releaseName);
        rows.push_back(s);
    }
    for (const Scenario& s :
         failedDeliveries(aclList("FailedDeliveryStillFreesTheList"), "setResource", concat({"kemloAclFree"}, releaseName))) {
        rows.push_back(s);
    }
    Scenario nothing = aclList("NothingDeliveredOrFreed");
    nothing.events = concat(askingForTheList, releaseName);
    for (const Scenario& s : nothingDelivered(nothing, &LibraryScript::aclGetAclList, &LibraryScript::aclList)) {
        rows.push_back(s);
    }
    return rows;
}

const char* const labels[] = {"first", "second", "third"};
const char* const titles[] = {"First", "Second", "Third"};

Scenario permission(std::string name, const char* first = "alice", const char* second = "orders",
                    const char* third = "write") {
    return row(std::move(name),
                    Method::GetPermissionList,
                    {{"first", std::string(first)}, {"second", std::string(second)}, {"third", std::string(third)}});
}

const std::vector<std::string> askingForThePermission = {
    "ExceptionClear",          "GetObjectClass",    "GetStringUTFChars first",
    "allocate first 6",        "GetStringUTFChars second", "allocate second 7",
    "GetStringUTFChars third", "allocate third 6",  "kemloAclGetAcl alice orders write 50"};
const std::vector<std::string> releaseAll = {"free third",  "ReleaseStringUTFChars third",
                                             "free second", "ReleaseStringUTFChars second",
                                             "free first",  "ReleaseStringUTFChars first"};

std::vector<Scenario> permissionScenarios() {
    std::vector<Scenario> rows;
    // What the library writes into the 50-byte buffer: delivered up to its
    // first NUL; without one, nothing is delivered and the success is the
    // bridge's failure.
    struct Written {
        const char* name;
        std::string bytes;
        std::int32_t reported;
        jint returned;
        bool delivered;
    };
    const Written written[] = {
        {"PassesTheKeysInOrderWithCapacity50AndDeliversTheText", "rw", 0, 0, true},
        {"Delivers49BytesAndTheirNul", std::string(49, 'p'), 0, 0, true},
        {"DeliversAnEmptyText", "", 0, 0, true},
        {"Returns255For50BytesWithoutANul", std::string(50, 'q'), 0, 255, false},
        {"DeliversNothingWhenRefused", "rw", 8, 8, false},
        {"PassesARefusalWithoutANulThrough", std::string(50, 'q'), 8, 8, false},
    };
    for (const Written& w : written) {
        Scenario s = permission(w.name);
        s.library.permission = w.bytes;
        s.library.aclGetAcl = w.reported;
        s.status = w.returned;
        s.events = askingForThePermission;
        if (w.delivered) {
            s.events = concat(s.events, {"NewStringUTF " + w.bytes, "GetMethodID setPermission (Ljava/lang/String;)V",
                                         "CallVoidMethod setPermission " + w.bytes});
        }
        s.events = concat(s.events, releaseAll);
        rows.push_back(s);
    }
    // One argument that cannot be converted: the earlier ones given back,
    // last first, and no library called.
    for (int failing = 0; failing < 3; ++failing) {
        for (bool asNull : {false, true}) {
            Scenario s = row(std::string("Unconvertible") + (asNull ? "Null" : "Empty") + titles[failing] +
                           "GivesBackTheEarlierOnesLastFirst",
                       Method::GetPermissionList);
            for (int i = 0; i < 3; ++i) {
                std::optional<std::string> bytes = std::string("k");
                if (i == failing) bytes = asNull ? std::nullopt : std::optional<std::string>("");
                s.arguments.push_back({labels[i], bytes});
            }
            s.status = 255;
            s.events = {"ExceptionClear", "GetObjectClass"};
            for (int i = 0; i < failing; ++i) {
                s.events.push_back(std::string("GetStringUTFChars ") + labels[i]);
                s.events.push_back(std::string("allocate ") + labels[i] + " 2");
            }
            if (!asNull) {
                s.events.push_back(std::string("GetStringUTFChars ") + labels[failing]);
                s.events.push_back(std::string("ReleaseStringUTFChars ") + labels[failing]);
            }
            for (int i = failing - 1; i >= 0; --i) {
                s.events.push_back(std::string("free ") + labels[i]);
                s.events.push_back(std::string("ReleaseStringUTFChars ") + labels[i]);
            }
            rows.push_back(s);
        }
    }
    return rows;
}

}  // namespace

class JNIGetAclList : public Table {};
TEST_P(JNIGetAclList, Row) { run(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Table, JNIGetAclList, testing::ValuesIn(aclListScenarios()), named);

class JNIGetPermissionList : public Table {};
TEST_P(JNIGetPermissionList, Row) { run(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Table, JNIGetPermissionList, testing::ValuesIn(permissionScenarios()), named);

}  // namespace scenarios
