// The demo's session library: the product's session functions over the
// demo product (demoProduct/demoProduct.h). Uninitialised until an init
// string "product=<path>" loads a product file; any other is refused.
#include "kemloClientLibraries.h"

#include <string>

#include "demoProduct/demoProduct.h"
#include "demoProduct/handedOutTexts.h"

namespace demo = standIn::demo;

void kemloSessInit(char* initParam, int32_t* status) {
    const char* path = demo::productFileNamed(initParam);
    if (path == nullptr) {
        demo::product().clear();
        *status = demo::InitStringRefused;
        return;
    }
    *status = demo::product().initSessions(path);
}

int32_t kemloSessGetSrvVersion(int32_t* status) {
    int32_t version = 0;
    *status = demo::product().serverVersion(version);
    return version;
}

char* kemloSessLogin(char* user, char* password, int32_t* status) {
    std::string token;
    *status = demo::product().login(user, password, token);
    if (*status != demo::Ok) return nullptr;
    char* handedOut = demo::handedOutTokens().handOut(token);
    if (handedOut == nullptr) *status = demo::InternalFailure;
    return handedOut;
}

void kemloSessFreeToken(char* token, int32_t* status) {
    *status = demo::handedOutTokens().takeBack(token) ? demo::Ok : demo::UnknownToken;
}

void kemloSessCheck(char* token, int32_t* status) { *status = demo::product().check(token); }

void kemloSessLogout(char* token, int32_t* status) { *status = demo::product().logout(token); }
