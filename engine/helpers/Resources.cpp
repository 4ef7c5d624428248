/*
 * Deciphers resources embedded in the bundle with a keystream built from SHA-256. A digest of the
 * build key, computed once, is hashed together with each 32-byte block's index, and the hash is
 * XORed over that block. decipheredResource caches each result by source pointer under a mutex, so
 * each resource is deciphered at most once per bundle.
 */
#include "engine/helpers/Resources.h"

#include <juce_cryptography/juce_cryptography.h>

#include <cstring>
#include <map>
#include <mutex>

#ifndef HALVO_RESOURCE_KEY
 #error "HALVO_RESOURCE_KEY must come from the build (resources/CMakeLists.txt)"
#endif

namespace
{
// Out of line and hidden, so every bundle keeps a digest of its own.
const juce::MemoryBlock& keyDigest()
{
    // The function-local static is built on first use, and C++ makes that initialisation run once
    // even when several threads call at the same time.
    static const juce::MemoryBlock digest = []
    {
        const char* key = HALVO_RESOURCE_KEY;
        return juce::SHA256 (key, std::strlen (key)).getRawData();
    }();
    return digest;
}
} // namespace

juce::MemoryBlock& decipherResource (juce::MemoryBlock& out, const void* data, size_t size)
{
    out.replaceAll (data, size);
    if (size == 0)
        return out;

    const auto& k = keyDigest();
    uint8_t seed[36];
    std::memcpy (seed, k.getData(), 32);

    auto* bytes = static_cast<uint8_t*> (out.getData());
    // e.g. 70 bytes use blocks 0, 1 and 2, and the last block uses only 6 bytes of its hash.
    for (size_t block = 0; block * 32 < size; ++block)
    {
        const auto i = (uint32_t) block;
        seed[32] = (uint8_t) (i & 0xff);
        seed[33] = (uint8_t) ((i >> 8) & 0xff);
        seed[34] = (uint8_t) ((i >> 16) & 0xff);
        seed[35] = (uint8_t) ((i >> 24) & 0xff);
        const auto h = juce::SHA256 (seed, sizeof (seed)).getRawData();
        const auto* hb = static_cast<const uint8_t*> (h.getData());
        const size_t base = block * 32;
        const size_t n = std::min<size_t> (32, size - base);
        for (size_t j = 0; j < n; ++j)
            bytes[base + j] ^= hb[j];
    }
    return out;
}

const juce::MemoryBlock& decipheredResource (const void* data, size_t size)
{
    // Out of line and hidden like the digest: every bundle deciphers into blocks of its own.
    static std::mutex lock;
    static std::map<const void*, juce::MemoryBlock> blocks;

    const std::lock_guard<std::mutex> guard (lock);
    // The key is the pointer alone, so a later call with the same pointer but a different size
    // gets the first result.
    auto [entry, added] = blocks.try_emplace (data);
    if (added)
        decipherResource (entry->second, data, size);
    return entry->second;
}
