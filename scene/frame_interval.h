// How long a frame may take: the rule by which the motion and the frame throttle treat an
// interval that no real frame can take (the clock jumped, the machine slept, the time base moved).
#pragma once

// The shortest period of a full-screen frame with its wait.
constexpr double minimumFramePeriodMs = 17.0;
constexpr double minimumFramePeriodSeconds = minimumFramePeriodMs / 1000.0;
// The longest interval a real frame can take, in seconds. At the smallest processor share and
// the slowest frames an interval reaches about 20 s; anything longer is a jump of the clock.
constexpr double longestFrameIntervalSeconds = 60.0;

// Whether a real frame can take this many seconds (false for a negative or not-a-number one).
inline bool isRealFrameInterval(double seconds) {
    return seconds >= 0.0 && seconds <= longestFrameIntervalSeconds;
}

// The interval a frame may use: as measured when a real frame can take it, otherwise one frame
// of the minimum period.
inline double usableFrameInterval(double seconds) {
    return isRealFrameInterval(seconds) ? seconds : minimumFramePeriodSeconds;
}

// The same rule for a duration in milliseconds, as the throttle measures frames.
inline double usableFrameMilliseconds(double milliseconds) {
    return isRealFrameInterval(milliseconds / 1000.0) ? milliseconds : minimumFramePeriodMs;
}
