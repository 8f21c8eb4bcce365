#pragma once

// On X11 a held key repeats as pairs of a release and a press, which the toolkit tells from a
// real release only by looking ahead for the press, and not always in time on a loaded machine.
// This asks the X server for the repeated presses alone (its detectable auto-repeat), so that a
// release always means the key went up. Elsewhere, and where the server cannot, it does nothing.
void reportHeldKeysAsPresses();
