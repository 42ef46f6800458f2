// Test control of the multi-controller's shared state. Game code never includes this.
#pragma once

// Clears the once-a-process flag of SetFrame's warning, as at start-up.
void tMultiControllerControlReset();
