// The colour of an object's inner surfaces: a fully saturated colour from an angle.
#pragma once

// hue in radians; writes rgb[0..2] only. As the hue grows the colour runs red, magenta, blue,
// cyan, green, yellow and back to red.
void colorFromHue(float hue, float rgb[3]);

// One turn in radians, 2 pi: the hues' period.
constexpr double fullTurn = 6.283185307179586;
