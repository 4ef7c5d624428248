/*
 * Checks decipherResource, which XORs data with a key stream from SHA-256. Each 32-byte block of
 * the stream is the SHA-256 digest of the key's digest followed by the block number in four
 * little-endian bytes. The decoder is compared byte by byte with a separate reference written
 * here, and applying it twice must restore the input. The tests also check that each bundled
 * resource deciphers to a WAV or PNG that loads, and that the generated resource table finds
 * resources by name.
 */
#include "engine/helpers/Resources.h"

#include "BinaryData.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_cryptography/juce_cryptography.h>
#include <juce_graphics/juce_graphics.h>
#include <gtest/gtest.h>

#include <cstring>

namespace
{
// The key stream byte by byte, as the format defines it, without the decoder's block loop.
uint8_t keyStreamByte (const std::string& key, size_t p)
{
    // k is the 32-byte digest of the key, the start of every block's seed.
    const auto k = juce::SHA256 (key.data(), key.size()).getRawData();
    juce::MemoryBlock seed (k);
    // Byte p belongs to stream block p / 32 and is byte p % 32 of that block's digest. For
    // example, p = 33 is byte 1 of block 1.
    const uint32_t block = (uint32_t) (p / 32);
    // The block number is laid out little-endian byte by byte, so the reference does not depend on
    // the host's byte order.
    const uint8_t le[4] = { (uint8_t) block, (uint8_t) (block >> 8), (uint8_t) (block >> 16), (uint8_t) (block >> 24) };
    seed.append (le, 4);
    const auto h = juce::SHA256 (seed).getRawData();
    return static_cast<const uint8_t*> (h.getData())[p % 32];
}
} // namespace

// Checks the hash primitive alone, independent of any key, using the standard digest of "abc".
TEST (DecipherResource, Sha256KnownAnswer)
{
    // The primitive itself, against the published test vector.
    EXPECT_EQ (juce::SHA256 ("abc", 3).toHexString(),
               "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// The sizes cover empty input, a partial first block, exactly one block, one byte into the second
// block, and several blocks.
TEST (DecipherResource, MatchesTheKeyStreamForEveryLength)
{
    const std::string key = HALVO_TEST_RESOURCE_KEY;
    for (size_t size : { (size_t) 0, (size_t) 1, (size_t) 31, (size_t) 32, (size_t) 33, (size_t) 100 })
    {
        std::vector<uint8_t> plain (size);
        for (size_t i = 0; i < size; ++i)
            plain[i] = (uint8_t) (i * 37 + 11);

        juce::MemoryBlock out;
        decipherResource (out, plain.data(), plain.size());
        ASSERT_EQ (out.getSize(), size);
        for (size_t p = 0; p < size; ++p)
            ASSERT_EQ (static_cast<const uint8_t*> (out.getData())[p], (uint8_t) (plain[p] ^ keyStreamByte (key, p)))
                << "size " << size << " byte " << p;

        // XOR with the same stream cancels, so deciphering the output must give back the original
        // bytes.
        juce::MemoryBlock back;
        decipherResource (back, out.getData(), out.getSize());
        EXPECT_EQ (back, juce::MemoryBlock (plain.data(), plain.size()));
    }
}

TEST (DecipherResource, BuiltResourcesDecipherToTheirFiles)
{
    struct Expect
    {
        const char* data;
        int size;
        const char* kind;
    };
    const Expect resources[] = {
        { BinaryData::chamber_ir_48_bin, BinaryData::chamber_ir_48_binSize, "wav" },
        { BinaryData::body_48_bin, BinaryData::body_48_binSize, "wav" },
        { BinaryData::halvoro_logo_bin, BinaryData::halvoro_logo_binSize, "png" },
        { BinaryData::nimikirjoitus_kp_bin, BinaryData::nimikirjoitus_kp_binSize, "png" },
    };
    for (const auto& r : resources)
    {
        juce::MemoryBlock plain;
        decipherResource (plain, r.data, (size_t) r.size);
        const auto* b = static_cast<const char*> (plain.getData());
        if (std::strcmp (r.kind, "wav") == 0)
        {
            // A WAV starts with RIFF, then four bytes of chunk size, then WAVE at offset 8.
            ASSERT_EQ (std::memcmp (b, "RIFF", 4), 0);
            ASSERT_EQ (std::memcmp (b + 8, "WAVE", 4), 0);
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatReader> reader (
                wav.createReaderFor (new juce::MemoryInputStream (plain, false), true));
            ASSERT_NE (reader, nullptr);
            EXPECT_EQ (reader->sampleRate, 48000.0);
            EXPECT_GT (reader->lengthInSamples, 1000);
        }
        else
        {
            // The fixed 8-byte PNG signature; the image must then decode and carry an alpha
            // channel.
            ASSERT_EQ (std::memcmp (b, "\x89PNG\r\n\x1a\n", 8), 0);
            const auto image = juce::ImageFileFormat::loadFrom (plain.getData(), plain.getSize());
            EXPECT_TRUE (image.isValid());
            EXPECT_TRUE (image.hasAlphaChannel());
        }
    }

    juce::MemoryBlock chamber;
    decipherResource (chamber, BinaryData::chamber_ir_48_bin, (size_t) BinaryData::chamber_ir_48_binSize);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::MemoryInputStream (chamber, false), true));
    // Beyond the common checks, the chamber response must be stereo and longer than 2.5 seconds.
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_GT (reader->lengthInSamples / reader->sampleRate, 2.5);
}

TEST (DecipherResource, ResourceTableLooksUpByName)
{
    int size = -1;
    // A known name returns the same pointer as the named symbol and sets its size. An unknown name
    // returns nullptr and sets size to 0. The original file name restores the dot that the symbol
    // name replaced.
    EXPECT_EQ (BinaryData::getNamedResource ("body_48_bin", size), BinaryData::body_48_bin);
    EXPECT_EQ (size, BinaryData::body_48_binSize);
    EXPECT_EQ (BinaryData::getNamedResource ("nothing", size), nullptr);
    EXPECT_EQ (size, 0);
    EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename ("chamber_ir_48_bin"), "chamber_ir_48.bin");
}
