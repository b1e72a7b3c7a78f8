#pragma once
// The tick's part in the waits of the Linux backend.

// Runs the tick handler once for every tick that has come since the last call.
void TickDispatch();
