// Stand-in for the product's ACL library: driven by the shared script, or
// in product mode by the demo product (demoProduct/demoProduct.h);
// uninitialised, every call fails.
// Pointers logged in scripted mode: every string argument's address, then
// for kemloAclGetAclList the list it returned and for kemloAclGetAcl the
// buffer. Product mode logs nothing, but its lists are counted out and back.
#include "kemloClientLibraries.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "scriptedMode.h"
#include "standInScript.h"

using standIn::Call;
using standIn::Function;
using standIn::ScriptedCall;
namespace demo = standIn::demo;
using Mode = demo::Mode;

namespace {

std::uintptr_t address(const void* pointer) { return reinterpret_cast<std::uintptr_t>(pointer); }

int32_t productAclList(const char* name, char** list) {
    std::string text;
    const int32_t status = demo::product().resourceList(name, text);
    if (status != demo::Ok) return status;
    ScriptedCall call;
    *list = call.handOutAclList(text);
    return status;
}

int32_t productPermission(const char* user, const char* resource, const char* action, char* buffer,
                          int32_t capacity) {
    std::string text;
    const std::size_t room = capacity > 0 ? static_cast<std::size_t>(capacity) : 0;
    const int32_t status = demo::product().permission(user, resource, action, room, text);
    if (status == demo::Ok) std::memcpy(buffer, text.c_str(), text.size() + 1);
    return status;
}

}  // namespace

int32_t kemloAclInit(char* initParam) {
    if (demo::namesProductFile(initParam)) return demo::initAccessControl(initParam);
    const int32_t refused = demo::initScripted();
    if (refused != demo::Ok) return refused;
    ScriptedCall call;
    if (call.recording()) call.record(Call{Function::AclInit, {initParam}, {address(initParam)}});
    return call.status(Function::AclInit);
}

int32_t kemloAclGetAclList(char* name, char** list) {
    const Mode mode = demo::mode();
    if (mode == Mode::Uninitialised) return demo::NotInitialised;
    if (mode == Mode::Product) return productAclList(name, list);
    ScriptedCall call;
    const int32_t status = call.status(Function::AclGetAclList);
    if (status == 0 && call.script().echo) {
        *list = call.handOutAclList(std::string("list-for-") + name);
    } else if (status == 0) {
        *list = call.script().hasAclList ? call.handOutAclList(call.script().aclList) : nullptr;
    } else if (call.script().strayOnRefusal) {
        *list = call.strayAclList();
    }
    if (call.recording()) call.record(Call{Function::AclGetAclList, {name}, {address(name), address(*list)}});
    return status;
}

void kemloAclFree(char* list) {
    ScriptedCall call;
    if (demo::mode() != Mode::Scripted) {
        call.takeBackAclList(list);
        return;
    }
    if (call.recording()) call.record(Call{Function::AclFree, {}, {address(list)}});
    call.takeBackAclList(list);
}

int32_t kemloAclGetAcl(char* first, char* second, char* third, char* buffer, int32_t capacity) {
    const Mode mode = demo::mode();
    if (mode == Mode::Uninitialised) return demo::NotInitialised;
    if (mode == Mode::Product) return productPermission(first, second, third, buffer, capacity);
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
