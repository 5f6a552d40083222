// Writes the seed corpus of the fuzz targets: a few small valid inputs of each kind and some
// cut short. Run by hand when a format changes:  make_fuzz_corpus tests/fuzz/corpus

#include "FuzzSupport.h"

#include "model/FactoryKits.h"
#include "model/ProjectDocument.h"
#include "processor/ControllerLinks.h"
#include "processor/TorvinDrumsProcessor.h"
#include "tests/support/ProcessorProbe.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <iostream>
#include <string>

namespace
{
void save (const juce::File& folder, const juce::String& name, const void* data, size_t size)
{
    // A folder that could not be created shows up in the write that follows, which then aborts the
    // program.
    folder.createDirectory();
    if (! folder.getChildFile (name).replaceWithData (data, size))
        bxfuzz::fail ("could not write a seed");
}

// The default size writes the whole block, and a cut longer than the block does the same. A
// truncated seed is therefore really cut only if its size is below the block's.
void save (const juce::File& folder, const juce::String& name, const juce::MemoryBlock& block, size_t size = SIZE_MAX)
{
    save (folder, name, block.getData(), std::min (size, block.getSize()));
}

// A whole document with count track values per kit instead of all of them: small, yet every
// section is present. Songs and the chain hold a few entries.
juce::MemoryBlock smallDocument (int count)
{
    auto project = std::make_unique<bx::Project>();
    bx::setProjectDefaults (*project);

    juce::MemoryOutputStream out;
    // The order of the writes is the layout: magic, values per track, patterns, kits, songs,
    // chain. The count written here must match the loop over the kit values, or everything after
    // the kits shifts, and it may not exceed the number of values a track holds.
    out.writeInt (bx::kProjectMagic);
    out.writeInt (count);
    for (int i = 0; i < bx::kNumPatterns; ++i)
    {
        // Pattern 0 keeps the defaults' steps; pattern 1 gets a step with locks.
        auto& pattern = project->patterns[i];
        if (i == 1)
        {
            auto& step = pattern.tracks[2].steps[5];
            step.trig = 1;
            step.repeats = 3;
            step.microTiming = -7;
            // Has to agree with the number of locks filled in below.
            step.lockCount = 2;
            step.locks[0] = { 4, 0.25f };
            step.locks[1] = { 0, 3.0f };
        }
        else if (i > 1)
        {
            // Drops whatever the defaults put here, leaving a default-constructed pattern.
            pattern = bx::Pattern();
        }
        pattern.write (out);
    }
    for (const auto& kit : project->kits)
    {
        // The name takes its full fixed width with no length in front, so the values begin at a
        // known offset.
        out.write (kit.name, (size_t) bx::kKitNameSize);
        for (const auto& values : kit.values)
            for (int j = 0; j < count; ++j)
                out.writeFloat (values[j]);
    }
    // A length byte, then that many pairs. Song 0 gives 3, 0 1, 1 2, 2 3; the others are a single
    // 0.
    for (int s = 0; s < bx::kNumSongs; ++s)
    {
        const int length = s == 0 ? 3 : 0;
        out.writeByte ((char) length);
        for (int i = 0; i < length; ++i)
        {
            out.writeByte ((char) i);
            out.writeByte ((char) (i + 1));
        }
    }
    // The chain has the same form with one byte per entry: length 2, then entries 0 and 1.
    out.writeByte (2);
    out.writeByte (0);
    out.writeByte (1);
    return out.getMemoryBlock();
}

// The bytes of the patterns section of the default project's document.
size_t patternSectionSize()
{
    // Includes the two leading integers, so the result is the offset at which the kits begin. It
    // holds only for the default project, the one the caller cuts.
    auto project = std::make_unique<bx::Project>();
    bx::setProjectDefaults (*project);
    juce::MemoryOutputStream out;
    out.writeInt (bx::kProjectMagic);
    out.writeInt (bx::kNumTrackParams);
    for (const auto& pattern : project->patterns)
        pattern.write (out);
    return out.getDataSize();
}

void writeProjectDocuments (const juce::File& folder)
{
    const auto twoValues = smallDocument (2);
    save (folder, "valid-two-values-per-kit", twoValues);
    save (folder, "valid-one-value-per-kit", smallDocument (1));
    save (folder, "truncated-in-kits", twoValues, twoValues.getSize() / 2 + 3);
    save (folder, "truncated-in-patterns", twoValues, 700);
    // Six bytes are the whole magic and half of the count.
    save (folder, "truncated-in-header", twoValues, 6);

    // The default project, all of it up to the first kit's values: kits read as cut short.
    auto project = std::make_unique<bx::Project>();
    bx::setProjectDefaults (*project);
    juce::MemoryOutputStream full;
    bx::writeProject (*project, full);
    // The 40 bytes after the name are ten float values, so the cut falls between two values of the
    // first kit.
    save (folder, "valid-defaults-to-first-kit", full.getMemoryBlock(), patternSectionSize() + (size_t) bx::kKitNameSize + 40);
}

void writePluginStates (const juce::File& folder)
{
    TorvinDrumsProcessor::TestProbe processor;
    auto tree = processor.writeState();
    // ValueTree handles share their data, so this and the later edits through parameters and pool
    // change the tree that gets written.
    tree.setProperty ("project", smallDocument (1), nullptr);

    // A few parameters instead of all 341, so the seed stays small.
    auto parameters = tree.getChildWithName (processor.valueTreeState.state.getType());
    // Runs backwards because a removal shifts the children behind it; going down, i is still the
    // original index. Of 341 parameters, the nine at 0, 40 and so on up to 320 remain.
    for (int i = parameters.getNumChildren(); --i >= 0;)
        if (i % 40 != 0)
            parameters.removeChild (i, nullptr);

    const auto bytesOf = [] (const juce::ValueTree& t) {
        juce::MemoryOutputStream out;
        t.writeToStream (out);
        return out.getMemoryBlock();
    };

    // Taken before the odd values go in, since bytesOf captures the tree as it stands at the call.
    const auto valid = bytesOf (tree);
    save (folder, "valid-small", valid);
    save (folder, "truncated-in-project", valid, valid.getSize() / 3);
    save (folder, "truncated-at-end", valid, valid.getSize() - 5);

    auto pool = tree.getChildWithName ("Pool");
    juce::ValueTree sample ("Sample");
    sample.setProperty ("slot", 5, nullptr);
    sample.setProperty ("path", "/nonexistent/kick.wav", nullptr);
    sample.setProperty ("name", "kick", nullptr);
    pool.appendChild (sample, nullptr);
    // Child 1 is the parameter that had index 40 before the thinning.
    auto nan = parameters.getChild (1);
    nan.setProperty ("value", std::nan (""), nullptr);
    tree.setProperty ("curKit", 999, nullptr);
    save (folder, "valid-odd-values", bytesOf (tree));

    // Set last, after the previous seed was saved. This one keeps the odd values as well and
    // differs from it by the version alone.
    tree.setProperty ("version", 2, nullptr);
    save (folder, "refused-version", bytesOf (tree));
}

void writeControllerTexts (const juce::File& folder)
{
    ControllerMap map;
    map.ccTargets[74].store (ControllerTarget::trackParam (2, 5));
    map.ccTargets[1].store (ControllerTarget::globalParam (0));
    map.ccTargets[20].store (ControllerTarget::play);
    const auto text = controllerMapText (map).replace ("\n", "\r\n");
    // The byte count leaves out the terminating zero, so the seed ends with the text.
    const juce::MemoryBlock bytes (text.toRawUTF8(), text.getNumBytesAsUTF8());
    save (folder, "valid-written", bytes);
    save (folder, "truncated", bytes, 300);

    // Bytes as they are: a byte-order mark, then lines of every kind the reader skips or keeps.
    const std::string odd = "\xEF\xBB\xBF"
                            "cc 7 3001\n"
                            "note 60 4000\r"
                            "cc  7 3001\r\n"
                            "cc 128 3001\r\n"
                            "note -1 4000\r\n"
                            "cc +8 3002\r\n"
                            "cc 9 99999999999999999999\r\n"
                            "cc 10 4306 extra\r\n"
                            "CC 11 1000\r\n"
                            "cc 12 1000";
    // The byte-order mark stands in a literal of its own because a hex escape takes in every hex
    // digit that follows, and the cc after it would be read as part of the last one. The final
    // line has no line end.
    save (folder, "valid-odd-lines", odd.data(), odd.size());

    // The written text as a text editor saves it in UTF-16, with a character outside ASCII.
    const auto written = text + juce::String::fromUTF8 ("note 5 \xc3\xa9");
    for (const bool littleEndian : { true, false })
    {
        const auto* units = written.toUTF16().getAddress();
        std::string bytes = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
        // Stops at the terminating zero unit, which is not written.
        for (; *units != 0; ++units)
        {
            const auto low = (char) (*units & 0xff), high = (char) (*units >> 8);
            bytes += littleEndian ? low : high;
            bytes += littleEndian ? high : low;
        }
        // The size has to be passed along: every ASCII character brings a zero byte, so the data
        // cannot be treated as a C string.
        save (folder, littleEndian ? "valid-utf16-le" : "valid-utf16-be", bytes.data(), bytes.size());
    }
}

// Extension selectors of the import target, in its order.
enum Extension : char
{
    // Counts from 0 and is written as the first byte of a seed. The target takes that byte modulo
    // its six extensions, so 5 selects the empty one; a new or moved entry needs the same change
    // in both lists.
    wavFile,
    aiffFile,
    flacFile,
    oggFile,
    mp3File,
    noExtension
};

juce::MemoryBlock encode (juce::AudioFormat& format, Extension extension, int channels, int bits, int frames)
{
    juce::MemoryBlock block;
    // The selector comes first and is one byte long, as the enum is based on char.
    block.append (&extension, 1);
    {
        // The true makes the stream append to the block; otherwise it would overwrite the
        // selector. The inner scope ends the writer, and with it the stream, before the block is
        // returned, so the file's header and last data are complete.
        auto* stream = new juce::MemoryOutputStream (block, true);
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream, 44100.0, (unsigned int) channels, bits, {}, 0));
        // The writer owns the stream only once it has been created; on failure the stream still
        // belongs to this function.
        if (writer == nullptr)
        {
            delete stream;
            bxfuzz::fail ("no writer for a seed format");
        }
        juce::AudioBuffer<float> buffer (channels, frames);
        // The first quarter is loud at 0.8 and the rest quiet at 0.1. The second channel has twice
        // the frequency of the first, so stereo seeds carry two different signals.
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < frames; ++i)
                buffer.setSample (c, i, (i < frames / 4 ? 0.8f : 0.1f) * std::sin ((float) i * 0.05f * (float) (c + 1)));
        writer->writeFromAudioSampleBuffer (buffer, 0, frames);
    }
    return block;
}

void writeAudioFiles (const juce::File& folder)
{
    juce::WavAudioFormat wavFormat;
    juce::AiffAudioFormat aiffFormat;
    juce::FlacAudioFormat flacFormat;
    juce::OggVorbisAudioFormat oggFormat;

    const auto wav16 = encode (wavFormat, wavFile, 1, 16, 400);
    save (folder, "valid-wav-16-mono", wav16);
    // Leaves the selector and the first 99 bytes of the file.
    save (folder, "truncated-wav", wav16, 100);
    // Works on a copy, so the same WAV data differs from the first seed in its selector alone.
    auto unnamed = wav16;
    unnamed[0] = noExtension; // found by content, not by name
    save (folder, "valid-wav-no-extension", unnamed);
    save (folder, "valid-wav-float-stereo", encode (wavFormat, wavFile, 2, 32, 200));
    save (folder, "valid-aiff-24-stereo", encode (aiffFormat, aiffFile, 2, 24, 200));
    const auto flac = encode (flacFormat, flacFile, 1, 16, 600);
    save (folder, "valid-flac-mono", flac);
    save (folder, "truncated-flac", flac, flac.getSize() / 2);
    const auto vorbis = encode (oggFormat, oggFile, 1, 16, 2000);
    save (folder, "valid-ogg-mono", vorbis);
    // The encoded block must be longer than 200 bytes, as the sizes are unsigned.
    save (folder, "truncated-ogg", vorbis, vorbis.getSize() - 200);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: make_fuzz_corpus <corpus folder>\n";
        return 2;
    }
    // Comes before JUCE and the processor start, so they already see the temporary HOME.
    bxfuzz::useTemporaryHome();
    // The processor in writePluginStates needs JUCE running; declared here, this lasts until all
    // seeds are written.
    const juce::ScopedJuceInitialiser_GUI juce;

    // A relative argument is resolved against the working directory, and an absolute one is taken
    // as it is.
    const auto root = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    writeProjectDocuments (root.getChildFile ("project_document"));
    writePluginStates (root.getChildFile ("plugin_state"));
    writeControllerTexts (root.getChildFile ("controller_links"));
    writeAudioFiles (root.getChildFile ("audio_import"));
    return 0;
}
