#pragma once

namespace camcore {

// The calling thread to ordinary scheduling (never real-time, whatever the
// thread that started it had) at the camera checks' nice value: a thread
// that receives frames or watches a camera's link must not wait behind
// ordinary processes for a core. Without the privilege it stays as it is.
void raiseCameraThread();

}  // namespace camcore
