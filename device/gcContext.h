// The console render context: the base context of the device layer over the interface, and the
// console's context over it. The device layer defines them; the layers below reach the render
// context only through the mddiRenderContext interface.
#pragma once
#include "mddiRenderContext.h"

class mddiBaseContext : public mddiRenderContext {};

class gcContext : public mddiBaseContext {};
