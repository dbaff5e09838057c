// Link stub of the session library: see CMakeLists.txt.
#include "kemloClientLibraries.h"
#include "linkStubStatus.h"

void kemloSessInit(char*, int32_t* status) { *status = LINK_STUB_STATUS; }

int32_t kemloSessGetSrvVersion(int32_t* status) {
    *status = LINK_STUB_STATUS;
    return 0;
}

char* kemloSessLogin(char*, char*, int32_t* status) {
    *status = LINK_STUB_STATUS;
    return nullptr;
}

void kemloSessFreeToken(char*, int32_t* status) { *status = LINK_STUB_STATUS; }

void kemloSessCheck(char*, int32_t* status) { *status = LINK_STUB_STATUS; }

void kemloSessLogout(char*, int32_t* status) { *status = LINK_STUB_STATUS; }
