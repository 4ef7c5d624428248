#pragma once

// Every bundle of the suite plans its FFTs under JUCE's lock, but that lock is private to each
// bundle while FFTW's planner is shared by the whole host process: this makes FFTW itself
// serialise planning, so two bundles (or another plug-in) preparing at once cannot race.
// Safe to call from any thread and any number of times; it does its work once per bundle.
void makeFftPlanningThreadSafe() noexcept;
