// The test double's mode. Loaded, both libraries are uninitialised: every
// call fails with NotInitialised until an init succeeds. An init string
// "product=<path>" names a product file and puts both in product mode (the
// demo product). The scripted mode, which answers whatever a test scripts,
// is allowed only once the control API asked for it (standIn::reset());
// from then on any other init string enters it. Without that, such a
// string is refused and leaves both libraries uninitialised: no real
// deployment's init string makes a stand-in say yes.
#ifndef STAND_IN_SCRIPTED_MODE_H
#define STAND_IN_SCRIPTED_MODE_H

#include "demoProduct/demoProduct.h"
#include "standInScript.h"

namespace standIn::demo {

enum class Mode { Uninitialised, Scripted, Product };
STAND_IN_API Mode mode();
STAND_IN_API bool namesProductFile(const char* initParam);
STAND_IN_API Status initSessions(const char* initParam);
STAND_IN_API Status initAccessControl(const char* initParam);
// An init string that names no product file: Ok and the scripted mode
// where the control API allowed it, else InitStringRefused.
STAND_IN_API Status initScripted();
// The control API's reset: scripted mode, allowed from now on.
STAND_IN_API void enterScriptedMode();

}  // namespace standIn::demo

#endif
