// A library under the ACL library's name that lacks kemloAclGetAcl: what an
// operator has when an older or wrong library is found first. For the
// diagnosis tests only; every function it has refuses.
#include "kemloClientLibraries.h"

namespace {
constexpr int32_t refused = 10;
}

int32_t kemloAclInit(char*) { return refused; }

int32_t kemloAclGetAclList(char*, char** list) {
    *list = nullptr;
    return refused;
}

void kemloAclFree(char*) {}
