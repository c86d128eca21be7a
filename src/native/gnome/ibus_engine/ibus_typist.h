// The IBus side of the input-method engine: an engine of the project's own, registered with
// IBus only while it types (from the switch to the restore), made IBus's global engine while
// text is committed and then replaced by the user's engine again. Runs on the GLib main loop:
// IBus calls back into this process (to create and focus the engine) before it answers a
// switch, so every switch is asynchronous.
//
// ibus-daemon drops its global engine when an engine registered at run time goes away and the
// global one is not among those (as under GNOME, whose layouts are IBus's own xkb engines). So
// the engine is registered on a connection of its own that is closed at each restore, after
// which the user's engine is set once more over the lasting connection.
#pragma once

#include <ibus.h>

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "native/gnome/ibus_engine/engine_state.h"

namespace zelvan::gnome {

class IbusTypist {
 public:
  using Done = std::function<void(std::expected<void, std::string>)>;

  // Connects to the session's ibus-daemon and registers the engine.
  static std::expected<std::unique_ptr<IbusTypist>, std::string> connect(EngineStatePaths paths);
  IbusTypist(const IbusTypist&) = delete;
  IbusTypist& operator=(const IbusTypist&) = delete;
  ~IbusTypist();

  // Gives back the user's engine if a killed engine left IBus switched to its own.
  void recover(Done done);
  // Saves the user's engine, makes ours the global one and waits until the focused input
  // context has it.
  void switch_engine(Done done);
  std::expected<void, std::string> commit(std::string_view utf8);
  // Gives the user's engine back; nothing to do when not switched.
  void restore(Done done);
  bool switched() const { return lock_.has_value(); }

 private:
  IbusTypist(IBusBus* bus, EngineStatePaths paths);
  void recover_locked(Done done);
  void switch_locked(Done done);
  std::expected<void, std::string> register_engine();
  void unregister_engine(Done done);
  void drop_engine_connection();
  bool engine_still_registered();
  void set_global_engine(GDBusConnection* connection, const std::string& name, Done done);
  void wait_for_focus(Done done);
  void finish_focus_wait(std::expected<void, std::string> result);
  void end_switch(std::expected<void, std::string> why, Done done);

  static IBusEngine* create_engine(IBusFactory* factory, const gchar* name, gpointer self);
  static void focus_in(IBusEngine* engine, gpointer self);
  static void focus_out(IBusEngine* engine, gpointer self);
  static void engine_destroyed(IBusEngine* engine, gpointer self);
  static gboolean focus_timed_out(gpointer self);
  static gboolean check_unregistered(gpointer self);

  IBusBus* bus_;                        // lasting, with no engine of ours
  GDBusConnection* engine_connection_ = nullptr;  // from the switch to the restore
  IBusFactory* factory_ = nullptr;                // on engine_connection_
  Done unregistered_;
  guint unregister_timer_ = 0;
  std::chrono::steady_clock::time_point unregister_deadline_;
  EngineStatePaths paths_;
  std::string name_;
  unsigned engines_made_ = 0;
  IBusEngine* engine_ = nullptr;  // ours while IBus has it on a context
  bool focused_ = false;
  std::optional<EngineLock> lock_;  // held from the switch to the restore
  std::string saved_engine_;
  Done focus_wait_;
  guint focus_timer_ = 0;
};

}  // namespace zelvan::gnome
