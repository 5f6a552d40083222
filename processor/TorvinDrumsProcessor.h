#pragma once

#include "engine/Engine.h"
#include "engine/wavetables/Bank.h"
#include "model/Project.h"
#include "processor/ControllerLinks.h"
#include "processor/PluginExtensions.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// The processor that the standalone wrapper and the plug-in clients create, one per instance.
// The editor calls the methods below and reads and writes the members shared with it directly;
// the rest is private. Its methods live in a file per part (see TorvinDrumsProcessor.cpp).
class TorvinDrumsProcessor : public juce::AudioProcessor,
                             public juce::Timer,
                             public PluginExtensions
{
public:
    static constexpr int kNumTrackValues = bx::kNumTracks * bx::kNumTrackParams;  // 288
    static constexpr int kNumHostParams = kNumTrackValues + bx::kNumGlobalParams; // 341
    static constexpr int kFirstGlobalParam = kNumTrackValues;

    // Where a parameter sits in params and paramValues: track t's parameter p, global parameter g.
    static constexpr int trackParamIndex (int track, int parameter) noexcept { return track * bx::kNumTrackParams + parameter; }
    static constexpr int globalParamIndex (int index) noexcept { return kFirstGlobalParam + index; }

    // States and project files above this size are refused unread.
    static constexpr size_t kMaxStateBytes = 64u * 1024u * 1024u;

    TorvinDrumsProcessor();
    ~TorvinDrumsProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    // A host's reset: every voice and effect tail silent at once (see the .cpp); parameters, the
    // project and the transport stay as they are.
    void reset() override;
    void chokeKey (int key) noexcept override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void timerCallback() override;

    static BusesProperties makeBusesProperties();

    // The deliverables install the editor's maker before they create a processor; without one
    // (the core tests, the benchmark) the processor offers no editor.
    using EditorFactory = juce::AudioProcessorEditor* (*) (TorvinDrumsProcessor&);
    static inline EditorFactory editorFactory = nullptr;

    // Plug-in state and project files ------------------------------------------------------
    bool applyState (const void* data, int sizeInBytes) override;
    juce::ValueTree writeState();
    // True when the tree was a complete state of this system and was applied; anything else
    // (another type, no version, a damaged project document) changes nothing.
    bool readState (const juce::ValueTree& tree);
    bool loadProjectFile (const juce::File& file);
    bool saveProjectFile (const juce::File& file);
    void newProject();

    // Sample pool --------------------------------------------------------------------------
    struct RetiredSample
    {
        juce::uint32 retiredAt = 0;
        std::shared_ptr<bx::SampleData> sample;
    };

    // What a loaded state named for a slot whose file could not be loaded: the slot plays
    // nothing, and the next save writes this back.
    struct MissingSample
    {
        juce::String path, name;
        bool isEmpty() const { return path.isEmpty(); }
    };

    // Also forgets a missing sample the slot remembered.
    void setPoolSlot (int slot, std::shared_ptr<bx::SampleData> sample);
    void clearPoolSlot (int slot);
    // A shared copy of what slot holds (none for an empty slot or one out of range), taken under
    // poolLock: the editor reads the pool only through this.
    std::shared_ptr<const bx::SampleData> poolSample (int slot) const;
    // The missing sample an empty slot remembers (empty for any other slot), under poolLock.
    MissingSample missingPoolSample (int slot) const;
    // The first slot that holds no sample and remembers none.
    int firstFreePoolSlot() const;
    // Empty on success, else the text to show; slotUsed receives the slot filled.
    juce::String importSample (const juce::File& file, int& slotUsed, int requestedSlot);
    // Frees the retired samples older than 3000 ms at now that no voice plays any more (timer).
    void freeRetiredSamples (juce::uint32 now);
    void createFactorySamples();
    void installFactorySample (std::vector<float> buffer, const juce::String& name, int slot);

    // Recordings (mode 1 resamples the output, 0 records the input) ---------------------------
    void startRecording (int mode);
    void stopRecording();
    // Turns a finished recording (recorder state 3) into a WAV file and a pool sample (timer).
    void finishRecording();

    // Editing interface --------------------------------------------------------------------
    // PLAY (the Space key, the PLAY button, a linked controller): starts the sequencer, or stops
    // it and silences every voice.
    void togglePlay();
    bx::Song getSong (int song);
    juce::Array<int> getChain();
    void setChain (const juce::Array<int>& entries);
    void generatePattern (int pattern, int genre, float complexity);
    void copyPattern (int pattern);
    void pastePattern (int pattern);
    void copyTrack (int pattern, int track);
    void pasteTrack (int pattern, int track);
    bool selectPattern (int pattern);
    juce::String getKitName (int kit) const;
    void setKitName (int kit, const juce::String& name);
    void storeCurrentKit();
    void applyKit (const float* values);
    void selectKit (int kit);
    void copyKit (int kit);
    void pasteKit (int kit);
    void initKit();
    void setTrackModel (int track, int model);
    void setTrackParameter (int track, int parameter, float value);
    void setGlobalParameter (int index, float value);

    // Controller links and learning ---------------------------------------------------------
    void saveControllerMap();
    void startLearning (juce::Array<int> targets);
    void cancelLearning();
    // Forgets every link (the pad notes come back) and writes the links file; false when the
    // file could not be written (the timer then says so).
    bool resetControllerLinks();
    void unlinkControllerTarget (int target);
    void handleControllerEvent (bool isNote, int number, int value);
    void applyControllerLink (int target, bool isNote, int value);
    void applyControllerToTrackParameter (int track, int parameter, float normalised);
    void drainControllerFifo();
    void sendKnobsToHost();

    // Shared with the editor ---------------------------------------------------------------
    // The editor reads and writes these directly, on the message thread; each note names the
    // other writers and their threads. Constructed in this order, then the private members.

    // The renderer: processBlock runs it on the audio thread; its shared fields carry their own notes.
    bx::Engine engine;
    // Set by the constructor; the parameters change through JUCE (hosts, editing methods, links).
    std::array<juce::RangedAudioParameter*, kNumHostParams> params {};
    // Formats registered by the constructor, then only read (import, the editor's file drop).
    juce::AudioFormatManager formatManager;
    // Set and cleared by the editor's root component; called on the message thread only.
    std::function<void (const juce::String&)> onStatusMessage;
    // Written by learning, reset and unlink (message thread); the render reads notes (audio thread).
    ControllerMap controllerMap;
    // Raised by readState (the host's state thread) and newProject (message thread).
    std::atomic<int> stateGeneration { 0 };
    // engine.model; written under modelLock (message thread, readState on the host's state thread).
    std::unique_ptr<bx::Project> project;
    // Indexed like params: written by JUCE's parameters, on any thread; processBlock reads them.
    std::array<std::atomic<float>*, kNumHostParams> paramValues {};
    // Kit X: written by selectKit and newProject (message thread), readState (host's state thread).
    std::atomic<int> currentKit { 0 };
    // Null while empty: written by the copy methods, message thread only.
    std::unique_ptr<bx::Kit> kitClipboard;
    std::unique_ptr<bx::Pattern> patternClipboard;
    std::unique_ptr<bx::TrackSeq> trackClipboard;
    // Written only by setPoolSlot under poolLock (message thread, or a state load's); see poolSample.
    std::array<std::shared_ptr<bx::SampleData>, bx::kPoolSlots> samplePool;
    // Targets still to learn, front first: startLearning and the timer (message thread).
    juce::Array<int> learnQueue;
    // Parameters still to announce: sendKnobsToHost fills it, the timer takes one a tick.
    juce::Array<juce::RangedAudioParameter*> knobsToSend;

    // The processor tests reach the private members through this (tests/support).
    struct TestProbe;

protected:
    // One engine render; every chunk of processBlock goes through here.
    virtual void renderChunk (bx::RenderContext& context, const float* trackParams, const float* globalParams);

private:
    static constexpr const char* poolFullMessage = "The sample pool is full (64 slots). Clear a slot first.";

    juce::RangedAudioParameter& trackParameter (int track, int parameter) const { return *params[(size_t) trackParamIndex (track, parameter)]; }
    juce::RangedAudioParameter& globalParameter (int index) const { return *params[(size_t) globalParamIndex (index)]; }
    // Live plain values, as the next render will read them.
    float trackValue (int track, int parameter) const { return paramValues[(size_t) trackParamIndex (track, parameter)]->load(); }
    float globalValue (int index) const { return paramValues[(size_t) globalParamIndex (index)]->load(); }
    // The instrument model that track plays: its live "inst" value, rounded to the nearest.
    int trackModel (int track) const;

    // Hands text to onStatusMessage when the editor has set it. Message thread only.
    void showStatus (const juce::String& text);
    // Any thread: the timer shows text on its next tick once an editor has set onStatusMessage,
    // after whatever the editor shows for the action that caused it. A later text replaces it.
    void postStatus (const juce::String& text);
    // Links the engine to the map and reads "Controller.txt" when it exists.
    void openControllerLinks();
    // Writes the links file: this instance's changes since it last read or wrote the file, applied
    // to the file as it is now, so that links another instance wrote meanwhile stay; or, for a
    // reset, the whole map. The map then holds what the file holds. False when the file could not
    // be written (reported through postStatus); true also where there is no links file to write.
    bool writeControllerLinks (bool wholeMap);
    // Renders and installs the built-in sample of slot 0, 1 or 2; false for any other slot.
    bool restoreFactorySample (int slot);
    // Empties slot and remembers what the state named for it.
    void markPoolSampleMissing (int slot, MissingSample missing);
    // A state's pool entry for slot: its file imported, or its built-in sample rendered again.
    bool loadPoolEntry (int slot, const juce::String& path);
    // One parameter of knobsToSend per timer tick.
    void announceNextKnob();

    // The processor's own ----------------------------------------------------------------------

    // The 341 parameters and their state tree, reached through params, paramValues and the state.
    juce::AudioProcessorValueTreeState valueTreeState;
    // "Controller.txt" in the data folder, or the empty file: set by the constructor.
    juce::File controllerFile;
    // Keeps the shared wavetable bank alive as long as the processor.
    qm::BankUser bankUser;
    // Replaced pool samples: appended by setPoolSlot, freed by the timer, both under stateLock.
    std::vector<RetiredSample> retiredSamples;
    // Input copies and the largest chunk: sized by prepareToPlay, used by processBlock (audio thread).
    std::vector<float> inputScratch[2];
    int chunkSize = 2048;
    // The number in the next recording's name: finishRecording, on the timer.
    int recordingCounter = 1;
    // Controls linked in the current learning pass: the timer (message thread).
    juce::Array<int> learnUsedControls;
    // The links as this instance last read or wrote them in the file (message thread).
    std::array<int, ControllerMap::kSize> linksInFile {};
    // A text for the timer to show: postStatus, under stateLock.
    juce::String pendingStatus;

    // Hosts may restore a state on their own thread while the timer runs on the message thread:
    // this serialises state save and restore with the timer and every change of the pool.
    // Never taken on the audio thread.
    juce::CriticalSection stateLock;
    // Guards only the copying and writing of samplePool's references and missingSamples, so the
    // editor never waits for a state load's file reading. Never taken on the audio thread; nothing
    // is freed under it.
    mutable juce::CriticalSection poolLock;
    // Per slot: written by readState and setPoolSlot under stateLock and poolLock.
    std::array<MissingSample, bx::kPoolSlots> missingSamples;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TorvinDrumsProcessor)
};
