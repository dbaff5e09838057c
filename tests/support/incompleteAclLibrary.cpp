// A library with the ACL library's name that lacks one of its functions,
// kemloAclFree, as a wrong or partial installation of the product would.
#include "kemloClientLibraries.h"

int32_t kemloAclInit(char*) { return 1; }

int32_t kemloAclGetAclList(char*, char**) { return 1; }

int32_t kemloAclGetAcl(char*, char*, char*, char*, int32_t) { return 1; }
