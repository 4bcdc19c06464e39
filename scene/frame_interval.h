// How long a frame may take: the rule by which the motion and the frame throttle treat an
// interval that no real frame can take (the clock jumped, the machine slept, the time base moved).
#pragma once

// The longest interval a real frame can take, in seconds. At the smallest processor share and
// the slowest frames an interval reaches about 20 s; anything longer is a jump of the clock.
constexpr double longestFrameIntervalSeconds = 60.0;
// What the motion counts for an interval no real frame can take: one short frame.
constexpr double jumpedFrameIntervalSeconds = 0.017;

// Whether a real frame can take this many seconds (false for a negative or not-a-number one).
inline bool isRealFrameInterval(double seconds) {
    return seconds >= 0.0 && seconds <= longestFrameIntervalSeconds;
}

// The interval the motion may use: as measured when a real frame can take it, otherwise one
// short frame.
inline double usableFrameInterval(double seconds) {
    return isRealFrameInterval(seconds) ? seconds : jumpedFrameIntervalSeconds;
}
