// Test and tool control of the particle code's shared state. Game code never includes this.
#pragma once

// Puts the generators behind m3dRandomSampleFloat and m3dRandomSampleInt back to seed 0 and
// tParticleArray::globalNumParticles back to 0, as at start-up.
void tParticleControlReset();
