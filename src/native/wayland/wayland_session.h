// One live connection to a Wayland compositor and what the back end keeps of it: the globals
// it bound, the outputs and toplevels as their events describe them, the process's virtual
// pointer and keyboard, the seat's keymap, and waiting for events with a time limit.
#pragma once

#include <wayland-client.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/wayland/output_layout.h"
#include "native/wayland/shm_frame.h"

struct zxdg_output_manager_v1;
struct zxdg_output_v1;
struct zwlr_screencopy_manager_v1;
struct zwlr_virtual_pointer_manager_v1;
struct zwlr_virtual_pointer_v1;
struct zwp_virtual_keyboard_manager_v1;
struct zwp_virtual_keyboard_v1;
struct zwlr_foreign_toplevel_manager_v1;
struct zwlr_foreign_toplevel_handle_v1;

namespace zelvan::wayland {

class Session;

// How long the compositor gets to answer a round trip before it counts as hung, and to take
// a new connection. A compositor answers in milliseconds; one that renders in software (KWin
// on a machine without a GPU) was seen to take over 2 s while two loaded cores drew its frames.
inline constexpr std::chrono::milliseconds kAnswerLimit{5000};

// "the compositor of Wayland display {name} did not answer within {limit} ms"
std::string no_answer_text(const std::string& display_name, std::chrono::milliseconds limit);

// One wl_output with its xdg-output description, kept current by their events.
struct Output {
  Session* session = nullptr;
  std::uint32_t global_name = 0;
  wl_output* output = nullptr;
  zxdg_output_v1* xdg_output = nullptr;
  OutputRecord record;
};

// One toplevel of another client as wlr foreign-toplevel reports it.
struct Toplevel {
  zwlr_foreign_toplevel_handle_v1* handle = nullptr;
  Session* session = nullptr;
  std::uint32_t id = 0;  // ours, never reused in the process
  std::string title;
  std::string app_id;
  bool activated = false;
  bool minimized = false;
  std::uint64_t activated_at = 0;  // a counter value, larger for later activations
};

// A shared-memory buffer the compositor copies frames into; kept for the next frame of the
// same shape, since mapping fresh memory each time costs more than the copy. The pool and
// buffer go with the session; the memory stays while a capture still reads it.
struct ShmBuffer {
  FrameMemory frame;
  wl_shm_pool* pool = nullptr;
  wl_buffer* buffer = nullptr;

  ShmBuffer() = default;
  ShmBuffer(const ShmBuffer&) = delete;
  ShmBuffer& operator=(const ShmBuffer&) = delete;
  ~ShmBuffer();
};

struct Globals {
  wl_shm* shm = nullptr;
  wl_seat* seat = nullptr;
  zxdg_output_manager_v1* xdg_output_manager = nullptr;
  zwlr_screencopy_manager_v1* screencopy = nullptr;
  std::uint32_t screencopy_version = 0;
  zwlr_virtual_pointer_manager_v1* pointer_manager = nullptr;
  zwp_virtual_keyboard_manager_v1* keyboard_manager = nullptr;
  zwlr_foreign_toplevel_manager_v1* toplevel_manager = nullptr;
};

// A global as the registry announced it.
struct AnnouncedGlobal {
  std::uint32_t name = 0;
  std::string interface;
  std::uint32_t version = 0;
};

class Session {
 public:
  // Takes `display`, connected to `display_name`, binds the globals and waits until the
  // outputs and toplevels have been described. `next_id` numbers toplevels.
  static std::expected<std::unique_ptr<Session>, std::string> open(wl_display* display,
                                                                   const std::string& display_name,
                                                                   std::uint32_t* next_id);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session();

  // "wayland-1", as the failure texts name it.
  const std::string& display_name() const { return display_name_; }
  const Globals& globals() const { return globals_; }
  // The interface names the compositor announced, as it announced them.
  const std::vector<std::string>& interfaces() const { return interfaces_; }
  // The same with their names and versions, for a back end that binds globals of its own.
  const std::vector<AnnouncedGlobal>& announced_globals() const { return announced_; }
  wl_registry* registry() const { return registry_; }
  // Runs `destroy` before the connection closes: for the proxies a back end bound itself.
  void on_close(std::function<void()> destroy) { on_close_.push_back(std::move(destroy)); }
  const std::vector<std::unique_ptr<Output>>& outputs() const { return outputs_; }
  // The outputs' records, in announcement order.
  std::vector<OutputRecord> output_records() const;
  const std::vector<std::unique_ptr<Toplevel>>& toplevels() const { return toplevels_; }
  // The buffer of the latest capture, if any, for the next one to reuse or replace.
  std::unique_ptr<ShmBuffer>& shm_buffer() { return shm_buffer_; }

  // The process's virtual devices, made at connection time when the compositor offers them;
  // null otherwise.
  zwlr_virtual_pointer_v1* pointer() const { return pointer_; }
  zwp_virtual_keyboard_v1* keyboard() const { return keyboard_; }
  // The name of the keycodes (keycodes_name) of the keymap the seat announced last, which is
  // what clients read keys with: the keymap of the keyboard typed on last. Empty before the
  // seat announced one, or when it has no keyboard.
  const std::string& seat_keymap_name() const { return seat_keymap_name_; }
  // That keymap in XKB's text form, and how many the seat announced: a back end that types
  // with the seat's own keymap looks its keys up there.
  const std::string& seat_keymap_text() const { return seat_keymap_text_; }
  std::uint64_t seat_keymaps() const { return seat_keymaps_; }

  // Counts the connections one Connection made, so that state tied to a compositor can tell
  // a reconnect from the session it was built on.
  std::uint64_t generation = 0;

  // Counts the output events that may have changed the layout: outputs announced and
  // withdrawn, and each description of one completed.
  std::uint64_t output_changes() const { return output_changes_; }

  bool broken() const;
  // Reads and handles the events that have arrived, without waiting for more.
  void poll_events();
  // Waits for the descriptions of the outputs announced since the last call, which come only
  // in answer to our requests: until then the layout, and the frame of absolute pointer
  // motion, would leave them out. Costs nothing while no output was announced.
  std::expected<void, std::string> describe_announced_outputs();
  // "lost the connection to Wayland display {name}"
  std::string lost_text() const;

  // Sends what is queued and handles events until `done` holds, the time is up or the
  // connection breaks.
  std::expected<void, std::string> dispatch_until(const std::function<bool()>& done,
                                                  std::chrono::milliseconds limit);
  // Waits until the compositor has handled every request sent so far and sent its answers.
  std::expected<void, std::string> roundtrip();
  // Sends what is queued without waiting for answers.
  std::expected<void, std::string> flush();

 private:
  Session() = default;

  void add_global(std::uint32_t name, std::string_view interface, std::uint32_t version);
  void remove_global(std::uint32_t name);
  void describe_output(Output& output);
  void add_toplevel(zwlr_foreign_toplevel_handle_v1* handle);
  void remove_toplevel(const Toplevel* toplevel);
  void make_virtual_devices();
  void watch_seat_keyboard(std::uint32_t capabilities);
  friend struct SessionCallbacks;

  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  std::string display_name_;
  Globals globals_;
  std::vector<std::string> interfaces_;
  std::vector<AnnouncedGlobal> announced_;
  std::vector<std::function<void()>> on_close_;
  std::vector<std::unique_ptr<Output>> outputs_;
  std::vector<std::unique_ptr<Toplevel>> toplevels_;
  std::unique_ptr<ShmBuffer> shm_buffer_;
  std::vector<wl_callback*> pending_syncs_;
  bool hung_ = false;  // a round trip went unanswered: the connection is given up
  zwlr_virtual_pointer_v1* pointer_ = nullptr;
  zwp_virtual_keyboard_v1* keyboard_ = nullptr;
  wl_keyboard* seat_keyboard_ = nullptr;  // only its keymap announcements are read
  std::string seat_keymap_name_;
  std::string seat_keymap_text_;
  std::uint64_t seat_keymaps_ = 0;
  std::uint32_t* next_id_ = nullptr;
  std::uint64_t activations_ = 0;
  std::uint64_t output_changes_ = 0;
  bool outputs_announced_ = false;
};

}  // namespace zelvan::wayland
