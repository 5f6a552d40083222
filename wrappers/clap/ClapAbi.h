/*
 * Declares the C structs, function tables and constants through which a host and a plug-in call
 * each other, then pins their binary layout with static_asserts. Control starts at
 * clap_plugin_entry_t, whose get_factory leads to clap_plugin_factory_t, whose create_plugin
 * returns a clap_plugin_t. Each side asks the other's get_extension for further tables by string
 * id. Audio and events travel through clap_process_t, where events are structs that begin with a
 * clap_event_header_t. Nothing here runs: field order and width are the contract, so a member may
 * not be moved, resized or inserted.
 */
#pragma once

// Our own declarations of the CLAP 1.2 plug-in C ABI (Linux x86_64 layout), limited to what the
// drum machine's adapter and its test host use. Only the layout is ABI; the names are ours.

#include <cstddef>
#include <cstdint>

extern "C" {

typedef uint32_t clap_id;
// Fixed point, not floating point: a position is the value times kBeatTimeFactor. 1.5 beats is
// stored as 3221225472, and dividing by the factor gives 1.5 back. clap_sectime works the same way
// with kSecTimeFactor.
typedef int64_t clap_beattime;
typedef int64_t clap_sectime;
typedef int32_t clap_process_status;

struct clap_version_t
{
    uint32_t major;
    uint32_t minor;
    uint32_t revision;
};

// Declared ahead because the function tables below take pointers to these types before their
// definitions appear.
struct clap_host_t;
struct clap_plugin_t;
struct clap_process_t;
struct clap_event_header_t;

// The version takes 12 bytes and the pointers after it need 8-byte alignment, so 4 bytes of
// padding put init at offset 16.
struct clap_plugin_entry_t
{
    clap_version_t clap_version;
    bool (*init) (const char* plugin_path);
    void (*deinit) (void);
    // Untyped because the id decides the type: kPluginFactoryId stands for a
    // clap_plugin_factory_t. The caller casts, so id and struct must agree on both sides.
    const void* (*get_factory) (const char* factory_id);
};

struct clap_plugin_descriptor_t
{
    clap_version_t clap_version;
    const char* id;
    const char* name;
    const char* vendor;
    const char* url;
    const char* manual_url;
    const char* support_url;
    const char* version;
    const char* description;
    // An array of C strings that ends with a null pointer; no count is passed along with it.
    const char* const* features;
};

struct clap_plugin_factory_t
{
    uint32_t (*get_plugin_count) (const clap_plugin_factory_t* factory);
    const clap_plugin_descriptor_t* (*get_plugin_descriptor) (const clap_plugin_factory_t* factory, uint32_t index);
    const clap_plugin_t* (*create_plugin) (const clap_plugin_factory_t* factory, const clap_host_t* host, const char* plugin_id);
};

struct clap_plugin_t
{
    const clap_plugin_descriptor_t* desc;
    // Belongs to the plug-in. The adapter stores its own address here and casts it back in every
    // callback, so the host must leave it alone.
    void* plugin_data;
    bool (*init) (const clap_plugin_t* plugin);
    void (*destroy) (const clap_plugin_t* plugin);
    // Frame counts are bounds for the later process calls, which lets a plug-in allocate here
    // instead of while processing.
    bool (*activate) (const clap_plugin_t* plugin, double sample_rate, uint32_t min_frames_count, uint32_t max_frames_count);
    void (*deactivate) (const clap_plugin_t* plugin);
    bool (*start_processing) (const clap_plugin_t* plugin);
    void (*stop_processing) (const clap_plugin_t* plugin);
    void (*reset) (const clap_plugin_t* plugin);
    clap_process_status (*process) (const clap_plugin_t* plugin, const clap_process_t* process);
    const void* (*get_extension) (const clap_plugin_t* plugin, const char* id);
    void (*on_main_thread) (const clap_plugin_t* plugin);
};

struct clap_host_t
{
    clap_version_t clap_version;
    // The host's counterpart of plugin_data: the host finds its own object through it, and the
    // plug-in only hands the clap_host_t pointer back.
    void* host_data;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    const void* (*get_extension) (const clap_host_t* host, const char* extension_id);
    void (*request_restart) (const clap_host_t* host);
    void (*request_process) (const clap_host_t* host);
    void (*request_callback) (const clap_host_t* host);
};

// Events ---------------------------------------------------------------------------------------

struct clap_event_header_t
{
    // Size in bytes of the whole event, header included, so a reader can copy or skip an event
    // whose type it doesn't know.
    uint32_t size;
    // Offset in frames from the start of the current block, not a running time.
    uint32_t time;
    // A type number has meaning only within its space, so test space_id against kCoreEventSpace
    // before comparing type with the kEvent constants.
    uint16_t space_id;
    uint16_t type;
    uint32_t flags;
};

// The three int16 fields end at offset 26, and the double is aligned to 32, which makes the event
// 40 bytes. The address fields are signed because -1 serves as a wildcard or as "not given".
struct clap_event_note_t
{
    clap_event_header_t header;
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    double velocity;
};

struct clap_event_param_value_t
{
    clap_event_header_t header;
    clap_id param_id;
    // The pointer the plug-in gave out in clap_param_info_t::cookie, returned to save a lookup by
    // id. It may be null, and then param_id has to be used.
    void* cookie;
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    double value;
};

// One layout serves both ends of a gesture: header.type tells kEventParamGestureBegin from
// kEventParamGestureEnd.
struct clap_event_param_gesture_t
{
    clap_event_header_t header;
    clap_id param_id;
};

struct clap_event_transport_t
{
    clap_event_header_t header;
    // Separate from header.flags: this field holds the kTransport bits, while the header's holds
    // kEventIsLive and kEventDontRecord. The Has bits tell which of the fields below carry a
    // value, so tempo counts only with kTransportHasTempo set.
    uint32_t flags;
    clap_beattime song_pos_beats;
    clap_sectime song_pos_seconds;
    double tempo;
    double tempo_inc;
    clap_beattime loop_start_beats;
    clap_beattime loop_end_beats;
    clap_sectime loop_start_seconds;
    clap_sectime loop_end_seconds;
    clap_beattime bar_start;
    int32_t bar_number;
    uint16_t tsig_num;
    uint16_t tsig_denom;
};

struct clap_event_midi_t
{
    clap_event_header_t header;
    uint16_t port_index;
    // Room for one short MIDI message. The contents end at byte 21, and the header's 4-byte
    // alignment rounds the struct up to 24.
    uint8_t data[3];
};

struct clap_input_events_t
{
    void* ctx;
    uint32_t (*size) (const clap_input_events_t* list);
    // Returns only the common header. Cast it to the full event after checking space_id and type,
    // as the events in one list can differ in size.
    const clap_event_header_t* (*get) (const clap_input_events_t* list, uint32_t index);
};

struct clap_output_events_t
{
    void* ctx;
    // Returns false when the list did not take the event, for example because it is full, so the
    // result matters to a sender that may not lose events.
    bool (*try_push) (const clap_output_events_t* list, const clap_event_header_t* event);
};

// Processing -----------------------------------------------------------------------------------

struct clap_audio_buffer_t
{
    // Channel pointers first, then frames: data32[1][0] is the first frame of the second channel.
    // The data64 pointer is the double-precision alternative to this one.
    float** data32;
    double** data64;
    uint32_t channel_count;
    uint32_t latency;
    // One bit per channel, set when the channel holds a single value for the whole block: 0b10
    // marks channel 1 as constant. It is a hint, and the samples still have to be there.
    uint64_t constant_mask;
};

struct clap_process_t
{
    int64_t steady_time;
    uint32_t frames_count;
    // May be null when the host has no transport to follow, so it needs a check before use.
    const clap_event_transport_t* transport;
    const clap_audio_buffer_t* audio_inputs;
    clap_audio_buffer_t* audio_outputs;
    // Counts of ports, that is of clap_audio_buffer_t entries, not of channels; each entry carries
    // its own channel_count.
    uint32_t audio_inputs_count;
    uint32_t audio_outputs_count;
    const clap_input_events_t* in_events;
    const clap_output_events_t* out_events;
};

// Extensions -----------------------------------------------------------------------------------

struct clap_audio_port_info_t
{
    clap_id id;
    // A fixed array inside the struct, so the text is copied in and must fit 256 bytes with its
    // terminating zero. It starts at offset 4 and ends at 260, where flags follows without
    // padding.
    char name[256];
    uint32_t flags;
    uint32_t channel_count;
    const char* port_type;
    // The id of the port of the other direction that may share buffers with this one, or
    // kInvalidId for no pair.
    clap_id in_place_pair;
};

struct clap_plugin_audio_ports_t
{
    uint32_t (*count) (const clap_plugin_t* plugin, bool is_input);
    bool (*get) (const clap_plugin_t* plugin, uint32_t index, bool is_input, clap_audio_port_info_t* info);
};

struct clap_note_port_info_t
{
    clap_id id;
    // A mask of the kNoteDialect bits, whereas preferred_dialect names a single one of them. A
    // port for CLAP notes and MIDI has 1 | 2 = 3 here.
    uint32_t supported_dialects;
    uint32_t preferred_dialect;
    char name[256];
};

struct clap_plugin_note_ports_t
{
    uint32_t (*count) (const clap_plugin_t* plugin, bool is_input);
    bool (*get) (const clap_plugin_t* plugin, uint32_t index, bool is_input, clap_note_port_info_t* info);
};

// With 8 bytes before the cookie and 8 for it, name starts at 16, module at 16 + 256 = 272 and
// min_value at 272 + 1024 = 1296. Three doubles bring the total to 1320.
struct clap_param_info_t
{
    clap_id id;
    uint32_t flags;
    void* cookie;
    char name[256];
    char module[1024];
    double min_value;
    double max_value;
    double default_value;
};

struct clap_plugin_params_t
{
    uint32_t (*count) (const clap_plugin_t* plugin);
    // Takes a position from 0 to count - 1, unlike the functions after it, which take the
    // parameter's id. Mixing the two compiles without a warning, since both are uint32_t.
    bool (*get_info) (const clap_plugin_t* plugin, uint32_t param_index, clap_param_info_t* param_info);
    bool (*get_value) (const clap_plugin_t* plugin, clap_id param_id, double* out_value);
    bool (*value_to_text) (const clap_plugin_t* plugin, clap_id param_id, double value, char* out_buffer, uint32_t out_buffer_capacity);
    bool (*text_to_value) (const clap_plugin_t* plugin, clap_id param_id, const char* param_value_text, double* out_value);
    // Carries parameter events both ways when there is no process call to carry them, so a plug-in
    // has to handle them here as well as in process.
    void (*flush) (const clap_plugin_t* plugin, const clap_input_events_t* in, const clap_output_events_t* out);
};

struct clap_host_params_t
{
    void (*rescan) (const clap_host_t* host, uint32_t flags);
    void (*clear) (const clap_host_t* host, clap_id param_id, uint32_t flags);
    void (*request_flush) (const clap_host_t* host);
};

struct clap_istream_t
{
    void* ctx;
    // May deliver fewer bytes than asked, so callers loop: 0 means the end of the stream and a
    // negative value an error. The write of clap_ostream_t can fall short in the same way.
    int64_t (*read) (const clap_istream_t* stream, void* buffer, uint64_t size);
};

struct clap_ostream_t
{
    void* ctx;
    int64_t (*write) (const clap_ostream_t* stream, const void* buffer, uint64_t size);
};

struct clap_plugin_state_t
{
    bool (*save) (const clap_plugin_t* plugin, const clap_ostream_t* stream);
    bool (*load) (const clap_plugin_t* plugin, const clap_istream_t* stream);
};

struct clap_host_state_t
{
    void (*mark_dirty) (const clap_host_t* host);
};

struct clap_plugin_latency_t
{
    uint32_t (*get) (const clap_plugin_t* plugin);
};

struct clap_host_latency_t
{
    void (*changed) (const clap_host_t* host);
};

struct clap_plugin_tail_t
{
    uint32_t (*get) (const clap_plugin_t* plugin);
};

// render: a host that bounces says so; the mode is one of kRenderRealtime, kRenderOffline.
typedef int32_t clap_plugin_render_mode;

struct clap_plugin_render_t
{
    bool (*has_hard_realtime_requirement) (const clap_plugin_t* plugin);
    bool (*set) (const clap_plugin_t* plugin, clap_plugin_render_mode mode);
};

struct clap_plugin_timer_support_t
{
    // The id is the one that register_timer of the host's table wrote to its timer_id, which lets
    // one callback serve several timers.
    void (*on_timer) (const clap_plugin_t* plugin, clap_id timer_id);
};

struct clap_host_timer_support_t
{
    bool (*register_timer) (const clap_host_t* host, uint32_t period_ms, clap_id* timer_id);
    bool (*unregister_timer) (const clap_host_t* host, clap_id timer_id);
};

struct clap_plugin_posix_fd_support_t
{
    // The flags are a mask of kFdRead, kFdWrite and kFdError; register_fd and modify_fd take the
    // same bits as the events to watch for.
    void (*on_fd) (const clap_plugin_t* plugin, int fd, uint32_t flags);
};

struct clap_host_posix_fd_support_t
{
    bool (*register_fd) (const clap_host_t* host, int fd, uint32_t flags);
    bool (*modify_fd) (const clap_host_t* host, int fd, uint32_t flags);
    bool (*unregister_fd) (const clap_host_t* host, int fd);
};

// gui: a window of one of the APIs; on Linux "x11", whose handle is the X11 window id.
struct clap_window_t
{
    const char* api;
    // The api string tells which member is valid. On this platform each member is 8 bytes wide, so
    // the struct stays at 16 whichever is used.
    union
    {
        void* cocoa;
        void* uikit;
        unsigned long x11;
        void* win32;
        void* ptr;
    };
};

// Three bools take 3 bytes, one byte of padding follows, and the two integers bring the size to
// 12.
struct clap_gui_resize_hints_t
{
    bool can_resize_horizontally;
    bool can_resize_vertically;
    bool preserve_aspect_ratio;
    uint32_t aspect_ratio_width;
    uint32_t aspect_ratio_height;
};

struct clap_plugin_gui_t
{
    bool (*is_api_supported) (const clap_plugin_t* plugin, const char* api, bool is_floating);
    bool (*get_preferred_api) (const clap_plugin_t* plugin, const char** api, bool* is_floating);
    bool (*create) (const clap_plugin_t* plugin, const char* api, bool is_floating);
    void (*destroy) (const clap_plugin_t* plugin);
    bool (*set_scale) (const clap_plugin_t* plugin, double scale);
    bool (*get_size) (const clap_plugin_t* plugin, uint32_t* width, uint32_t* height);
    bool (*can_resize) (const clap_plugin_t* plugin);
    bool (*get_resize_hints) (const clap_plugin_t* plugin, clap_gui_resize_hints_t* hints);
    // Width and height are read and written: the host passes a wished size and gets back the one
    // the plug-in can take, before it calls set_size.
    bool (*adjust_size) (const clap_plugin_t* plugin, uint32_t* width, uint32_t* height);
    bool (*set_size) (const clap_plugin_t* plugin, uint32_t width, uint32_t height);
    bool (*set_parent) (const clap_plugin_t* plugin, const clap_window_t* window);
    bool (*set_transient) (const clap_plugin_t* plugin, const clap_window_t* window);
    void (*suggest_title) (const clap_plugin_t* plugin, const char* title);
    bool (*show) (const clap_plugin_t* plugin);
    bool (*hide) (const clap_plugin_t* plugin);
};

struct clap_host_gui_t
{
    void (*resize_hints_changed) (const clap_host_t* host);
    bool (*request_resize) (const clap_host_t* host, uint32_t width, uint32_t height);
    bool (*request_show) (const clap_host_t* host);
    bool (*request_hide) (const clap_host_t* host);
    void (*closed) (const clap_host_t* host, bool was_destroyed);
};

} // extern "C"

namespace clapabi
{
constexpr clap_version_t kVersion { 1, 2, 10 };
// Marks "no id", so no port, parameter or timer may use this value as its own.
constexpr clap_id kInvalidId = UINT32_MAX;
// Equal to the name arrays above, as kPathSize is to module. The structs spell out the numbers
// themselves, so these constants describe the layout and do not set it.
constexpr size_t kNameSize = 256;
constexpr size_t kPathSize = 1024;
// 2 to the power of 31, which leaves 31 bits for the fraction and 32 bits and a sign for whole
// beats.
constexpr double kBeatTimeFactor = 2147483648.0;
constexpr double kSecTimeFactor = 2147483648.0;

// Ids are compared by their characters, not by address, since host and plug-in each hold their own
// copy. One wrong letter makes a lookup return null instead of failing to compile.
constexpr const char* kPluginFactoryId = "clap.plugin-factory";
constexpr const char* kExtAudioPorts = "clap.audio-ports";
constexpr const char* kExtNotePorts = "clap.note-ports";
constexpr const char* kExtParams = "clap.params";
constexpr const char* kExtState = "clap.state";
constexpr const char* kExtLatency = "clap.latency";
constexpr const char* kExtTail = "clap.tail";
constexpr const char* kExtTimerSupport = "clap.timer-support";
constexpr const char* kExtPosixFdSupport = "clap.posix-fd-support";
constexpr const char* kExtGui = "clap.gui";
constexpr const char* kExtRender = "clap.render";
constexpr const char* kWindowApiX11 = "x11";
constexpr const char* kPortStereo = "stereo";

// Render modes
constexpr clap_plugin_render_mode kRenderRealtime = 0;
constexpr clap_plugin_render_mode kRenderOffline = 1;

// Process status
constexpr clap_process_status kProcessError = 0;
// Zero is the error, so a zeroed status reads as a failure and not as success.
constexpr clap_process_status kProcessContinue = 1;
constexpr clap_process_status kProcessContinueIfNotQuiet = 2;
constexpr clap_process_status kProcessTail = 3;
constexpr clap_process_status kProcessSleep = 4;

// Core event space and types
constexpr uint16_t kCoreEventSpace = 0;
constexpr uint16_t kEventNoteOn = 0;
constexpr uint16_t kEventNoteOff = 1;
constexpr uint16_t kEventNoteChoke = 2;
constexpr uint16_t kEventNoteEnd = 3;
constexpr uint16_t kEventNoteExpression = 4;
constexpr uint16_t kEventParamValue = 5;
constexpr uint16_t kEventParamMod = 6;
constexpr uint16_t kEventParamGestureBegin = 7;
constexpr uint16_t kEventParamGestureEnd = 8;
constexpr uint16_t kEventTransport = 9;
constexpr uint16_t kEventMidi = 10;
constexpr uint16_t kEventMidiSysex = 11;
constexpr uint16_t kEventMidi2 = 12;

constexpr uint32_t kEventIsLive = 1u << 0;
constexpr uint32_t kEventDontRecord = 1u << 1;

// Transport flags
constexpr uint32_t kTransportHasTempo = 1u << 0;
constexpr uint32_t kTransportHasBeatsTimeline = 1u << 1;
constexpr uint32_t kTransportHasSecondsTimeline = 1u << 2;
constexpr uint32_t kTransportHasTimeSignature = 1u << 3;
constexpr uint32_t kTransportIsPlaying = 1u << 4;
constexpr uint32_t kTransportIsRecording = 1u << 5;
constexpr uint32_t kTransportIsLoopActive = 1u << 6;
constexpr uint32_t kTransportIsWithinPreRoll = 1u << 7;

// Audio ports
constexpr uint32_t kAudioPortIsMain = 1u << 0;

// Note dialects
constexpr uint32_t kNoteDialectClap = 1u << 0;
constexpr uint32_t kNoteDialectMidi = 1u << 1;
constexpr uint32_t kNoteDialectMidiMpe = 1u << 2;
constexpr uint32_t kNoteDialectMidi2 = 1u << 3;

// Parameter info flags
constexpr uint32_t kParamIsStepped = 1u << 0;
constexpr uint32_t kParamIsPeriodic = 1u << 1;
constexpr uint32_t kParamIsHidden = 1u << 2;
constexpr uint32_t kParamIsReadonly = 1u << 3;
constexpr uint32_t kParamIsBypass = 1u << 4;
constexpr uint32_t kParamIsAutomatable = 1u << 5;
// The bit numbers jump from 5 to 10 and on to 15. They are fixed by the ABI, so the gaps must not
// be closed by renumbering.
constexpr uint32_t kParamIsModulatable = 1u << 10;
constexpr uint32_t kParamRequiresProcess = 1u << 15;
constexpr uint32_t kParamIsEnum = 1u << 16;

// Parameter rescan flags
constexpr uint32_t kParamRescanValues = 1u << 0;
constexpr uint32_t kParamRescanText = 1u << 1;
constexpr uint32_t kParamRescanInfo = 1u << 2;
constexpr uint32_t kParamRescanAll = 1u << 3;

// posix fd flags
constexpr uint32_t kFdRead = 1u << 0;
constexpr uint32_t kFdWrite = 1u << 1;
constexpr uint32_t kFdError = 1u << 2;
} // namespace clapabi

// The layout is the ABI: every size and the offsets a mistake would move are checked here.
static_assert (sizeof (clap_version_t) == 12 && alignof (clap_version_t) == 4);
// After the version's 16 bytes with padding come three 8-byte pointers: 16 + 3 * 8 = 40.
static_assert (sizeof (clap_plugin_entry_t) == 40 && offsetof (clap_plugin_entry_t, init) == 16
               && offsetof (clap_plugin_entry_t, get_factory) == 32);
static_assert (sizeof (clap_plugin_factory_t) == 24);
static_assert (sizeof (clap_plugin_descriptor_t) == 88 && offsetof (clap_plugin_descriptor_t, id) == 16
               && offsetof (clap_plugin_descriptor_t, features) == 80);
// Twelve pointers of 8 bytes give 96. The offset of process, 72, shows that nine come before it,
// which would catch an entry lost or added in between.
static_assert (sizeof (clap_plugin_t) == 96 && offsetof (clap_plugin_t, init) == 16
               && offsetof (clap_plugin_t, process) == 72 && offsetof (clap_plugin_t, on_main_thread) == 88);
static_assert (sizeof (clap_host_t) == 88 && offsetof (clap_host_t, host_data) == 16
               && offsetof (clap_host_t, get_extension) == 56 && offsetof (clap_host_t, request_callback) == 80);
static_assert (sizeof (clap_process_t) == 64 && offsetof (clap_process_t, frames_count) == 8
               && offsetof (clap_process_t, transport) == 16 && offsetof (clap_process_t, audio_inputs_count) == 40
               && offsetof (clap_process_t, in_events) == 48 && offsetof (clap_process_t, out_events) == 56);
static_assert (sizeof (clap_audio_buffer_t) == 32 && offsetof (clap_audio_buffer_t, channel_count) == 16
               && offsetof (clap_audio_buffer_t, constant_mask) == 24);
static_assert (sizeof (clap_input_events_t) == 24 && sizeof (clap_output_events_t) == 16);
// Each event struct starts with these 16 bytes, so an error here would shift all their fields.
static_assert (sizeof (clap_event_header_t) == 16 && alignof (clap_event_header_t) == 4
               && offsetof (clap_event_header_t, space_id) == 8 && offsetof (clap_event_header_t, type) == 10
               && offsetof (clap_event_header_t, flags) == 12);
static_assert (sizeof (clap_event_note_t) == 40 && offsetof (clap_event_note_t, note_id) == 16
               && offsetof (clap_event_note_t, port_index) == 20 && offsetof (clap_event_note_t, channel) == 22
               && offsetof (clap_event_note_t, key) == 24 && offsetof (clap_event_note_t, velocity) == 32);
static_assert (sizeof (clap_event_param_value_t) == 56 && offsetof (clap_event_param_value_t, param_id) == 16
               && offsetof (clap_event_param_value_t, cookie) == 24 && offsetof (clap_event_param_value_t, note_id) == 32
               && offsetof (clap_event_param_value_t, key) == 40 && offsetof (clap_event_param_value_t, value) == 48);
static_assert (sizeof (clap_event_param_gesture_t) == 20 && alignof (clap_event_param_gesture_t) == 4);
static_assert (sizeof (clap_event_transport_t) == 104 && offsetof (clap_event_transport_t, flags) == 16
               && offsetof (clap_event_transport_t, song_pos_beats) == 24 && offsetof (clap_event_transport_t, tempo) == 40
               && offsetof (clap_event_transport_t, loop_start_beats) == 56 && offsetof (clap_event_transport_t, bar_start) == 88
               && offsetof (clap_event_transport_t, bar_number) == 96 && offsetof (clap_event_transport_t, tsig_num) == 100
               && offsetof (clap_event_transport_t, tsig_denom) == 102);
static_assert (sizeof (clap_event_midi_t) == 24 && offsetof (clap_event_midi_t, port_index) == 16
               && offsetof (clap_event_midi_t, data) == 18);
static_assert (sizeof (clap_audio_port_info_t) == 288 && offsetof (clap_audio_port_info_t, name) == 4
               && offsetof (clap_audio_port_info_t, flags) == 260 && offsetof (clap_audio_port_info_t, channel_count) == 264
               && offsetof (clap_audio_port_info_t, port_type) == 272 && offsetof (clap_audio_port_info_t, in_place_pair) == 280);
static_assert (sizeof (clap_note_port_info_t) == 268 && alignof (clap_note_port_info_t) == 4
               && offsetof (clap_note_port_info_t, name) == 12);
static_assert (sizeof (clap_param_info_t) == 1320 && offsetof (clap_param_info_t, cookie) == 8
               && offsetof (clap_param_info_t, name) == 16 && offsetof (clap_param_info_t, module) == 272
               && offsetof (clap_param_info_t, min_value) == 1296 && offsetof (clap_param_info_t, default_value) == 1312);
static_assert (sizeof (clap_plugin_audio_ports_t) == 16 && sizeof (clap_plugin_note_ports_t) == 16);
static_assert (sizeof (clap_plugin_params_t) == 48 && offsetof (clap_plugin_params_t, flush) == 40);
static_assert (sizeof (clap_host_params_t) == 24);
static_assert (sizeof (clap_istream_t) == 16 && sizeof (clap_ostream_t) == 16);
static_assert (sizeof (clap_plugin_state_t) == 16 && sizeof (clap_host_state_t) == 8);
static_assert (sizeof (clap_plugin_latency_t) == 8 && sizeof (clap_host_latency_t) == 8 && sizeof (clap_plugin_tail_t) == 8);
static_assert (sizeof (clap_plugin_render_t) == 16 && offsetof (clap_plugin_render_t, set) == 8);
static_assert (sizeof (clap_plugin_timer_support_t) == 8 && sizeof (clap_host_timer_support_t) == 16);
static_assert (sizeof (clap_plugin_posix_fd_support_t) == 8 && sizeof (clap_host_posix_fd_support_t) == 24);
static_assert (sizeof (clap_window_t) == 16 && alignof (clap_window_t) == 8);
static_assert (sizeof (clap_gui_resize_hints_t) == 12 && alignof (clap_gui_resize_hints_t) == 4);
// Tables made only of function pointers have 8 bytes per entry, 15 and 5 here. The size catches a
// missing entry, but not two that were swapped.
static_assert (sizeof (clap_plugin_gui_t) == 120 && sizeof (clap_host_gui_t) == 40);
