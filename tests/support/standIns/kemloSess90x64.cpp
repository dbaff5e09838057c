// Stand-in for the product's session library: driven by the shared script,
// or in product mode by the demo product (demoProduct/demoProduct.h);
// uninitialised, every call fails.
// Pointers logged in scripted mode: every string argument's address, then
// for kemloSessLogin the token it returned. Product mode logs nothing, but
// its tokens are counted out and back like the script's.
#include "kemloClientLibraries.h"

#include <cstdint>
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

void oneStringCall(Function function, char* text, int32_t* status) {
    ScriptedCall call;
    *status = call.status(function);
    if (call.recording()) call.record(Call{function, {text}, {address(text)}});
}

char* productLogin(const char* user, const char* password, int32_t* status) {
    std::string token;
    *status = demo::product().login(user, password, token);
    if (*status != demo::Ok) return nullptr;
    ScriptedCall call;
    return call.handOutToken(token);
}

}  // namespace

void kemloSessInit(char* initParam, int32_t* status) {
    if (demo::namesProductFile(initParam)) {
        *status = demo::initSessions(initParam);
        return;
    }
    *status = demo::initScripted();
    if (*status != demo::Ok) return;
    oneStringCall(Function::SessInit, initParam, status);
}

int32_t kemloSessGetSrvVersion(int32_t* status) {
    const Mode mode = demo::mode();
    if (mode == Mode::Uninitialised) {
        *status = demo::NotInitialised;
        return 0;
    }
    if (mode == Mode::Product) {
        int32_t version = 0;
        *status = demo::product().serverVersion(version);
        return version;
    }
    ScriptedCall call;
    *status = call.status(Function::SessGetSrvVersion);
    if (call.recording()) call.record(Call{Function::SessGetSrvVersion, {}, {}});
    return call.script().version;
}

char* kemloSessLogin(char* user, char* password, int32_t* status) {
    const Mode mode = demo::mode();
    if (mode == Mode::Uninitialised) {
        *status = demo::NotInitialised;
        return nullptr;
    }
    if (mode == Mode::Product) return productLogin(user, password, status);
    ScriptedCall call;
    *status = call.status(Function::SessLogin);
    char* token = nullptr;
    if (*status == 0 && call.script().echo) {
        token = call.handOutToken(std::string("token-for-") + user);
    } else if (*status == 0 && call.script().hasToken) {
        token = call.handOutToken(call.script().token);
    } else if (*status != 0 && call.script().strayOnRefusal) {
        token = call.strayToken();
    }
    if (call.recording()) call.record(Call{Function::SessLogin, {user, password}, {address(user), address(password), address(token)}});
    return token;
}

void kemloSessFreeToken(char* token, int32_t* status) {
    ScriptedCall call;
    if (demo::mode() != Mode::Scripted) {
        *status = call.takeBackToken(token) ? demo::Ok : demo::UnknownToken;
        return;
    }
    *status = call.status(Function::SessFreeToken);
    // Logged by address only: it may not be a pointer this library handed out.
    if (call.recording()) call.record(Call{Function::SessFreeToken, {}, {address(token)}});
    call.takeBackToken(token);
}

void kemloSessCheck(char* token, int32_t* status) {
    const Mode mode = demo::mode();
    if (mode == Mode::Uninitialised) {
        *status = demo::NotInitialised;
        return;
    }
    if (mode == Mode::Product) {
        *status = demo::product().check(token);
        return;
    }
    oneStringCall(Function::SessCheck, token, status);
}

void kemloSessLogout(char* token, int32_t* status) {
    const Mode mode = demo::mode();
    if (mode == Mode::Uninitialised) {
        *status = demo::NotInitialised;
        return;
    }
    if (mode == Mode::Product) {
        *status = demo::product().logout(token);
        return;
    }
    oneStringCall(Function::SessLogout, token, status);
}
