// Stand-in for the product's ACL library, driven by the shared script.
// Pointers logged: every string argument's address, then for
// kemloAclGetAclList the list it returned and for kemloAclGetAcl the buffer.
#include "kemloClientLibraries.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "standInScript.h"

using standIn::Call;
using standIn::Function;
using standIn::ScriptedCall;

namespace {

std::uintptr_t address(const void* pointer) { return reinterpret_cast<std::uintptr_t>(pointer); }

}  // namespace

int32_t kemloAclInit(char* initParam) {
    ScriptedCall call;
    if (call.recording()) call.record(Call{Function::AclInit, {initParam}, {address(initParam)}});
    return call.status(Function::AclInit);
}

int32_t kemloAclGetAclList(char* name, char** list) {
    ScriptedCall call;
    const int32_t status = call.status(Function::AclGetAclList);
    if (status == 0 && call.script().echo) {
        *list = call.handOutAclList(std::string("list-for-") + name);
    } else if (status == 0) {
        *list = call.script().hasAclList ? call.handOutAclList(call.script().aclList) : nullptr;
    }
    if (call.recording()) call.record(Call{Function::AclGetAclList, {name}, {address(name), address(status == 0 ? *list : nullptr)}});
    return status;
}

void kemloAclFree(char* list) {
    ScriptedCall call;
    if (call.recording()) call.record(Call{Function::AclFree, {}, {address(list)}});
    call.takeBackAclList(list);
}

int32_t kemloAclGetAcl(char* first, char* second, char* third, char* buffer, int32_t capacity) {
    ScriptedCall call;
    const int32_t status = call.status(Function::AclGetAcl);
    const std::size_t room = capacity > 0 ? static_cast<std::size_t>(capacity) : 0;
    std::string text = call.script().permission;
    if (call.script().echo) {
        text = std::string(first) + "/" + second + "/" + third;
        if (room > 0 && text.size() >= room) text.resize(room - 1);
    }
    const std::size_t written = std::min(text.size(), room);
    std::memcpy(buffer, text.data(), written);
    if (written < room) buffer[written] = '\0';
    if (call.recording()) {
        Call entry{Function::AclGetAcl, {first, second, third}, {address(first), address(second), address(third), address(buffer)}};
        entry.capacity = capacity;
        call.record(std::move(entry));
    }
    return status;
}
