#include "guSingleton.h"

#include "BErrHandler.h"

void guSingletonCreationFailed(unsigned int) {
    // The error handler is a singleton too: when it cannot be created either, the inner failure
    // finds this flag set and there is nobody to tell.
    static constinit bool reporting = false;
    if (reporting) return;
    reporting = true;
    if (BErrHandler* handler = guSingleton<BErrHandler>::GetInstance())
        handler->FatalError("", 0, BErrCode::OUT_OF_MEMORY);
    reporting = false;
}
