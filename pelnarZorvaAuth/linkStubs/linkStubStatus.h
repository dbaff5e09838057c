// What every function of a link stub reports: a failure, never a success.
#ifndef PELNARZORVAAUTH_LINK_STUB_STATUS_H
#define PELNARZORVAAUTH_LINK_STUB_STATUS_H

#include <stdint.h>

constexpr int32_t LINK_STUB_STATUS = -1;

#endif
