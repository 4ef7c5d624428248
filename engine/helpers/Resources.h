#pragma once

#include <juce_core/juce_core.h>

// Deciphers an embedded resource into out (the same routine enciphers). Byte p is XORed with byte
// p mod 32 of SHA-256(K || LE32(p / 32)), K being SHA-256 of the build's resource key.
juce::MemoryBlock& decipherResource (juce::MemoryBlock& out, const void* data, size_t size);

// The resource deciphered on its first use in this bundle and kept until the bundle is unloaded;
// later calls for the same data give the same block. Not for the audio thread.
const juce::MemoryBlock& decipheredResource (const void* data, size_t size);
