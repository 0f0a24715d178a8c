#pragma once

// The module functions of the script package "pf" that exist only for scripts.
// All arithmetic is in single precision.
namespace PFScript {

// Sleeps `milliseconds` (truncated) when above 0. A call the program bounds
// wakes early: at a tool drawing's time limit, or at Cancel of a long
// script's progress window, which takes input while the script sleeps.
void Snooze(double milliseconds);
// What a sleep costs an untrusted script, in instructions: as much as the
// script could have run meanwhile, so that sleeping does not outlast its count.
long long SnoozeSteps(double milliseconds);
// Rounded half away from zero: 2.5 gives 3, -2.5 gives -3.
float Round(float x);
// min below min, else max above max, else x: the minimum is tested first.
float Clamp(float x, float min, float max);
float Lerp(float t, float a, float b);
// An ease from a to b: a + (b - a)(3t^2 - 2t^3).
float Slerp(float t, float a, float b);
// The axis a script's number names, truncated toward zero; a number past the
// int range (or not a number) names none, rather than wrapping round to X,
// Y or Z.
int Axis(double number);

}  // namespace PFScript
