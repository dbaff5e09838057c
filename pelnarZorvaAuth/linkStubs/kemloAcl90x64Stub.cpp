// Link stub of the ACL library: see CMakeLists.txt.
#include "kemloClientLibraries.h"
#include "linkStubStatus.h"

int32_t kemloAclInit(char*) { return LINK_STUB_STATUS; }

int32_t kemloAclGetAclList(char*, char**) { return LINK_STUB_STATUS; }

void kemloAclFree(char*) {}

int32_t kemloAclGetAcl(char*, char*, char*, char*, int32_t) { return LINK_STUB_STATUS; }
