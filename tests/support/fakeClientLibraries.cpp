// The ten client-library functions, faked: each logs itself with its string
// arguments into the current FakeJvm, checks that every string it gets is
// one of the bridge's argument copies, then runs the test's slot.
#include "fakeJvm.h"
#include "kemloClientLibraries.h"

namespace {

fake::FakeJvm& jvm() { return fake::FakeJvm::current(); }

std::string argument(char* text) {
    if (jvm().copies.count(text) == 0) jvm().violations.push_back("library got a string that is not a copy");
    return text;
}

}  // namespace

void kemloSessInit(char* initParam, int32_t* status) {
    jvm().record("kemloSessInit " + argument(initParam));
    if (jvm().library.sessInit) jvm().library.sessInit(initParam, status);
}

int32_t kemloSessGetSrvVersion(int32_t* status) {
    jvm().record("kemloSessGetSrvVersion");
    return jvm().library.sessGetSrvVersion ? jvm().library.sessGetSrvVersion(status) : 0;
}

char* kemloSessLogin(char* user, char* password, int32_t* status) {
    jvm().record("kemloSessLogin " + argument(user) + " " + argument(password));
    return jvm().library.sessLogin ? jvm().library.sessLogin(user, password, status) : nullptr;
}

void kemloSessFreeToken(char* token, int32_t* status) {
    jvm().record("kemloSessFreeToken");
    if (jvm().library.sessFreeToken) jvm().library.sessFreeToken(token, status);
}

void kemloSessCheck(char* token, int32_t* status) {
    jvm().record("kemloSessCheck " + argument(token));
    if (jvm().library.sessCheck) jvm().library.sessCheck(token, status);
}

void kemloSessLogout(char* token, int32_t* status) {
    jvm().record("kemloSessLogout " + argument(token));
    if (jvm().library.sessLogout) jvm().library.sessLogout(token, status);
}

int32_t kemloAclInit(char* initParam) {
    jvm().record("kemloAclInit " + argument(initParam));
    return jvm().library.aclInit ? jvm().library.aclInit(initParam) : 0;
}

int32_t kemloAclGetAclList(char* name, char** list) {
    jvm().record("kemloAclGetAclList " + argument(name));
    return jvm().library.aclGetAclList ? jvm().library.aclGetAclList(name, list) : 0;
}

void kemloAclFree(char* list) {
    jvm().record("kemloAclFree");
    if (jvm().library.aclFree) jvm().library.aclFree(list);
}

int32_t kemloAclGetAcl(char* first, char* second, char* third, char* buffer, int32_t capacity) {
    jvm().record("kemloAclGetAcl " + argument(first) + " " + argument(second) + " " + argument(third) + " " +
                 std::to_string(capacity));
    return jvm().library.aclGetAcl ? jvm().library.aclGetAcl(first, second, third, buffer, capacity) : 0;
}
