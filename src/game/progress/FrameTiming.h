#pragma once
// Timed steps of the progress services advance by the frame time. Frame times such as 1/60 do not
// add up exactly, so "the time has been reached" allows for the rounding of the sum; otherwise a
// 0.25 s run at 60 frames per second could take a sixteenth frame for a few billionths of a second.
namespace Quillory::frame_timing {

inline bool Reached(double elapsed, double duration) {
    return elapsed >= duration - 1e-6;
}

// The linear fraction of `duration` after `elapsed`, in [0, 1]; 1 once reached.
inline double Fraction(double elapsed, double duration) {
    if (Reached(elapsed, duration) || duration <= 0.0)
        return 1.0;
    const double f = elapsed / duration;
    return f < 0.0 ? 0.0 : f;
}

}  // namespace Quillory::frame_timing
