// The demo's ACL library: the product's access control functions over the
// demo product (demoProduct/demoProduct.h). Uninitialised until an init
// string "product=<path>" loads a product file; any other is refused.
#include "kemloClientLibraries.h"

#include <cstring>
#include <string>

#include "demoProduct/demoProduct.h"
#include "demoProduct/handedOutTexts.h"

namespace demo = standIn::demo;

int32_t kemloAclInit(char* initParam) {
    const char* path = demo::productFileNamed(initParam);
    if (path == nullptr) {
        demo::product().clear();
        return demo::InitStringRefused;
    }
    return demo::product().initAccessControl(path);
}

int32_t kemloAclGetAclList(char* name, char** list) {
    std::string text;
    const int32_t status = demo::product().resourceList(name, text);
    if (status != demo::Ok) return status;
    *list = demo::handedOutLists().handOut(text);
    return *list == nullptr ? demo::InternalFailure : status;
}

void kemloAclFree(char* list) { demo::handedOutLists().takeBack(list); }

int32_t kemloAclGetAcl(char* first, char* second, char* third, char* buffer, int32_t capacity) {
    std::string text;
    const std::size_t room = capacity > 0 ? static_cast<std::size_t>(capacity) : 0;
    const int32_t status = demo::product().permission(first, second, third, room, text);
    if (status == demo::Ok) std::memcpy(buffer, text.c_str(), text.size() + 1);
    return status;
}
