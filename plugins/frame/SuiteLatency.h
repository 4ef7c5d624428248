#pragma once

// The latency every instance that meets on the link reports: the longest of the linked
// processors' own paths at this sample rate and prepared block size.
//
// Hosts label a block with different instants: some with the time of its input, others (Ardour
// and hosts built on it) with the time at which its output is heard, its input lying that much
// later in the recording. Everything on the link is labelled with the host's position, so two
// instances agree on an instant of the recording under both conventions only if they report the
// same latency. Each linked processor therefore pads its own path to this figure.
int suiteLatency (double sampleRate, int blockSize) noexcept;
