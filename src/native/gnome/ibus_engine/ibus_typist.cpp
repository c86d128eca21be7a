#include "native/gnome/ibus_engine/ibus_typist.h"

#include <unistd.h>

#include <chrono>
#include <utility>

namespace zelvan::gnome {
namespace {

// Failure deadlines only: an engine of another server amid a commit, and IBus handing the
// focused context to our engine (it does so at once when a text field has the focus).
constexpr std::chrono::milliseconds kLockLimit{10'000};
constexpr guint kFocusLimitMs = 5'000;
constexpr gint kIbusCallLimitMs = 10'000;
// How often to ask whether IBus has dropped the engine after its connection closed (it does
// so once it reads the end of that connection).
constexpr guint kUnregisterPollMs = 2;

// The global engine's name, "" when there is none. Read as a property: the library's getter
// warns on standard error when there is none, which is an answer here.
std::string global_engine_name(IBusBus* bus) {
  GVariant* reply = g_dbus_connection_call_sync(
      ibus_bus_get_connection(bus), IBUS_SERVICE_IBUS, IBUS_PATH_IBUS, "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", IBUS_INTERFACE_IBUS, "GlobalEngine"), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE,
      kIbusCallLimitMs, nullptr, nullptr);
  if (reply == nullptr) return {};
  GVariant* serialized = nullptr;
  g_variant_get(reply, "(v)", &serialized);
  IBusSerializable* desc = ibus_serializable_deserialize(serialized);
  std::string name = IBUS_IS_ENGINE_DESC(desc) ? ibus_engine_desc_get_name(IBUS_ENGINE_DESC(desc)) : "";
  if (desc != nullptr) g_object_unref(desc);
  g_variant_unref(serialized);
  g_variant_unref(reply);
  return name;
}

}  // namespace

std::expected<std::unique_ptr<IbusTypist>, std::string> IbusTypist::connect(EngineStatePaths paths) {
  ibus_init();
  IBusBus* bus = ibus_bus_new();
  if (!ibus_bus_is_connected(bus)) {
    g_object_unref(bus);
    return std::unexpected(
        "IBus is not running in this session (no ibus-daemon answers): text beyond the keyboard layout needs it");
  }
  return std::unique_ptr<IbusTypist>(new IbusTypist(bus, std::move(paths)));
}

IbusTypist::IbusTypist(IBusBus* bus, EngineStatePaths paths)
    : bus_(bus),
      paths_(std::move(paths)),
      name_(std::string(kEngineNamePrefix) + "-" + std::to_string(getpid())) {}

IbusTypist::~IbusTypist() {
  if (focus_timer_ != 0) g_source_remove(focus_timer_);
  if (unregister_timer_ != 0) g_source_remove(unregister_timer_);
  drop_engine_connection();
  g_object_unref(bus_);
}

// A connection of its own (IBusBus is one per process) with the factory and the component.
std::expected<void, std::string> IbusTypist::register_engine() {
  const gchar* address = ibus_get_address();
  GError* error = nullptr;
  engine_connection_ = address == nullptr ? nullptr
                       : g_dbus_connection_new_for_address_sync(
                             address,
                             static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                               G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                             nullptr, nullptr, &error);
  if (engine_connection_ == nullptr) {
    std::string reason = "IBus stopped answering (ibus-daemon ended?)";
    if (error != nullptr) reason = reason + ": " + error->message;
    g_clear_error(&error);
    return std::unexpected(std::move(reason));
  }
  factory_ = ibus_factory_new(engine_connection_);
  g_signal_connect(factory_, "create-engine", G_CALLBACK(create_engine), this);
  IBusComponent* component = ibus_component_new_varargs(
      "name", ("org.zelvan.Desktop.IBusEngine.p" + std::to_string(getpid())).c_str(),
      "description", "zelvan-desktop text", "version", "1", "license", "MIT",
      "author", "zelvan-desktop", "homepage", "", "command-line", "", "textdomain", "", nullptr);
  ibus_component_add_engine(component, ibus_engine_desc_new_varargs(
      "name", name_.c_str(), "longname", "zelvan-desktop text", "description",
      "Commits the text a zelvan-desktop server types", "language", "other", "license", "MIT",
      "author", "zelvan-desktop", "icon", "", "layout", "default", nullptr));
  GVariant* reply = g_dbus_connection_call_sync(
      engine_connection_, IBUS_SERVICE_IBUS, IBUS_PATH_IBUS, IBUS_INTERFACE_IBUS, "RegisterComponent",
      g_variant_new("(v)", ibus_serializable_serialize(IBUS_SERIALIZABLE(component))), nullptr,
      G_DBUS_CALL_FLAGS_NONE, kIbusCallLimitMs, nullptr, &error);
  g_object_unref(component);
  if (reply == nullptr) {
    std::string reason = "IBus refused to register the zelvan-desktop input-method engine";
    if (error != nullptr) reason = reason + ": " + error->message;
    g_clear_error(&error);
    drop_engine_connection();
    return std::unexpected(std::move(reason));
  }
  g_variant_unref(reply);
  return {};
}

void IbusTypist::drop_engine_connection() {
  if (engine_ != nullptr) g_signal_handlers_disconnect_by_data(engine_, this);
  engine_ = nullptr;
  focused_ = false;
  if (factory_ != nullptr) {
    g_signal_handlers_disconnect_by_data(factory_, this);
    ibus_object_destroy(IBUS_OBJECT(factory_));
    g_object_unref(factory_);
    factory_ = nullptr;
  }
  if (engine_connection_ != nullptr) {
    g_dbus_connection_close_sync(engine_connection_, nullptr, nullptr);
    g_object_unref(engine_connection_);
    engine_connection_ = nullptr;
  }
}

// Closes the engine's connection, waits until IBus has dropped the engine (and with it,
// perhaps, its global engine), and sets the user's engine again.
void IbusTypist::unregister_engine(Done done) {
  drop_engine_connection();
  unregistered_ = std::move(done);
  unregister_deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(kIbusCallLimitMs);
  unregister_timer_ = g_timeout_add(kUnregisterPollMs, check_unregistered, this);
}

bool IbusTypist::engine_still_registered() {
  GVariant* reply = g_dbus_connection_call_sync(
      ibus_bus_get_connection(bus_), IBUS_SERVICE_IBUS, IBUS_PATH_IBUS, "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", IBUS_INTERFACE_IBUS, "ActiveEngines"), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE,
      kIbusCallLimitMs, nullptr, nullptr);
  if (reply == nullptr) return false;
  GVariant* boxed = nullptr;
  g_variant_get(reply, "(v)", &boxed);
  bool found = false;
  GVariantIter engines;
  g_variant_iter_init(&engines, boxed);
  for (GVariant* serialized; !found && g_variant_iter_next(&engines, "v", &serialized);) {
    IBusSerializable* desc = ibus_serializable_deserialize(serialized);
    found = IBUS_IS_ENGINE_DESC(desc) && name_ == ibus_engine_desc_get_name(IBUS_ENGINE_DESC(desc));
    if (desc != nullptr) g_object_unref(desc);
    g_variant_unref(serialized);
  }
  g_variant_unref(boxed);
  g_variant_unref(reply);
  return found;
}

gboolean IbusTypist::check_unregistered(gpointer self) {
  auto* typist = static_cast<IbusTypist*>(self);
  const bool gone = !typist->engine_still_registered();
  if (!gone && std::chrono::steady_clock::now() < typist->unregister_deadline_) return G_SOURCE_CONTINUE;
  typist->unregister_timer_ = 0;
  Done done = std::exchange(typist->unregistered_, nullptr);
  if (!gone) {
    done(std::unexpected("IBus kept the zelvan-desktop engine registered after its connection closed"));
  } else if (global_engine_name(typist->bus_) == typist->saved_engine_) {
    done({});
  } else {
    typist->set_global_engine(ibus_bus_get_connection(typist->bus_), typist->saved_engine_, std::move(done));
  }
  return G_SOURCE_REMOVE;
}

IBusEngine* IbusTypist::create_engine(IBusFactory* factory, const gchar* name, gpointer self) {
  auto* typist = static_cast<IbusTypist*>(self);
  if (typist->name_ != name) return nullptr;
  const std::string path = "/org/freedesktop/IBus/Engine/Zelvan/" + std::to_string(++typist->engines_made_);
  IBusEngine* engine = ibus_engine_new(name, path.c_str(), ibus_service_get_connection(IBUS_SERVICE(factory)));
  if (typist->engine_ != nullptr) g_signal_handlers_disconnect_by_data(typist->engine_, typist);
  typist->engine_ = engine;
  typist->focused_ = false;
  g_signal_connect(engine, "focus-in", G_CALLBACK(focus_in), typist);
  g_signal_connect(engine, "focus-out", G_CALLBACK(focus_out), typist);
  g_signal_connect(engine, "destroy", G_CALLBACK(engine_destroyed), typist);
  return engine;
}

void IbusTypist::focus_in(IBusEngine* engine, gpointer self) {
  auto* typist = static_cast<IbusTypist*>(self);
  if (engine != typist->engine_) return;
  typist->focused_ = true;
  if (typist->focus_wait_) typist->finish_focus_wait({});
}

void IbusTypist::focus_out(IBusEngine* engine, gpointer self) {
  auto* typist = static_cast<IbusTypist*>(self);
  if (engine == typist->engine_) typist->focused_ = false;
}

void IbusTypist::engine_destroyed(IBusEngine* engine, gpointer self) {
  auto* typist = static_cast<IbusTypist*>(self);
  if (engine != typist->engine_) return;
  g_signal_handlers_disconnect_by_data(engine, typist);
  typist->engine_ = nullptr;
  typist->focused_ = false;
}

void IbusTypist::set_global_engine(GDBusConnection* connection, const std::string& name, Done done) {
  auto* pending = new Done(std::move(done));
  g_dbus_connection_call(
      connection, IBUS_SERVICE_IBUS, IBUS_PATH_IBUS, IBUS_INTERFACE_IBUS, "SetGlobalEngine",
      g_variant_new("(s)", name.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, kIbusCallLimitMs, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Done> call(static_cast<Done*>(data));
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        if (reply != nullptr) {
          g_variant_unref(reply);
          (*call)({});
          return;
        }
        std::string reason = "IBus did not switch its engine: ";
        reason += error != nullptr ? error->message : "no reason given";
        g_clear_error(&error);
        (*call)(std::unexpected(std::move(reason)));
      },
      pending);
}

void IbusTypist::recover(Done done) {
  auto lock = EngineLock::acquire(paths_.lock, kLockLimit);
  if (!lock) {
    done(std::unexpected(lock.error()));
    return;
  }
  auto held = std::make_shared<EngineLock>(std::move(*lock));
  recover_locked([held, done = std::move(done)](std::expected<void, std::string> result) { done(std::move(result)); });
}

// With the lock held, a state file can only be a killed engine's.
void IbusTypist::recover_locked(Done done) {
  const auto saved = read_saved_engine(paths_.state);
  if (!saved) {
    done(std::unexpected(saved.error()));
    return;
  }
  if (!*saved) {
    done({});
    return;
  }
  auto forget = [this, done = std::move(done)](std::expected<void, std::string> result) {
    const auto removed = remove_saved_engine(paths_.state);
    if (result && !removed) result = std::unexpected(removed.error());
    done(std::move(result));
  };
  if (saved->value().empty() || !switch_left_in_place(global_engine_name(bus_))) {
    forget({});
    return;
  }
  set_global_engine(ibus_bus_get_connection(bus_), **saved, std::move(forget));
}

void IbusTypist::switch_engine(Done done) {
  if (switched()) {
    done({});
    return;
  }
  auto lock = EngineLock::acquire(paths_.lock, kLockLimit);
  if (!lock) {
    done(std::unexpected(lock.error()));
    return;
  }
  lock_ = std::move(*lock);
  recover_locked([this, done = std::move(done)](std::expected<void, std::string> recovered) mutable {
    if (!recovered) {
      lock_.reset();
      done(std::move(recovered));
      return;
    }
    switch_locked(std::move(done));
  });
}

void IbusTypist::switch_locked(Done done) {
  saved_engine_ = global_engine_name(bus_);
  if (saved_engine_.empty()) {
    lock_.reset();
    done(std::unexpected("IBus has no global engine to give back after typing (no input source is set up)"));
    return;
  }
  if (const auto written = write_saved_engine(paths_.state, saved_engine_); !written) {
    lock_.reset();
    done(std::unexpected(written.error()));
    return;
  }
  if (const auto registered = register_engine(); !registered) {
    lock_.reset();
    remove_saved_engine(paths_.state);
    done(std::unexpected(registered.error()));
    return;
  }
  set_global_engine(engine_connection_, name_, [this, done = std::move(done)](std::expected<void, std::string> result) mutable {
    if (!result) {
      end_switch(std::move(result), std::move(done));
      return;
    }
    wait_for_focus(std::move(done));
  });
}

void IbusTypist::wait_for_focus(Done done) {
  if (engine_ != nullptr && focused_) {
    done({});
    return;
  }
  focus_wait_ = [this, done = std::move(done)](std::expected<void, std::string> result) mutable {
    if (result) {
      done({});
      return;
    }
    end_switch(std::move(result), std::move(done));
  };
  focus_timer_ = g_timeout_add(kFocusLimitMs, focus_timed_out, this);
}

gboolean IbusTypist::focus_timed_out(gpointer self) {
  auto* typist = static_cast<IbusTypist*>(self);
  typist->focus_timer_ = 0;
  typist->finish_focus_wait(std::unexpected(
      "no window with a text field that takes input-method text has the keyboard focus"));
  return G_SOURCE_REMOVE;
}

void IbusTypist::finish_focus_wait(std::expected<void, std::string> result) {
  if (focus_timer_ != 0) {
    g_source_remove(focus_timer_);
    focus_timer_ = 0;
  }
  std::exchange(focus_wait_, nullptr)(std::move(result));
}

// A switch that failed half-way gives the user's engine back, then reports why it failed.
void IbusTypist::end_switch(std::expected<void, std::string> why, Done done) {
  restore([why = std::move(why), done = std::move(done)](std::expected<void, std::string>) { done(why); });
}

std::expected<void, std::string> IbusTypist::commit(std::string_view utf8) {
  if (!switched()) return std::unexpected("commit before switch");
  if (utf8.find('\0') != std::string_view::npos) return std::unexpected("IBus cannot carry a NUL character");
  if (engine_ == nullptr || !focused_) {
    return std::unexpected("the text field lost the keyboard focus before the text was committed");
  }
  ibus_engine_commit_text(engine_, ibus_text_new_from_string(std::string(utf8).c_str()));
  return {};
}

void IbusTypist::restore(Done done) {
  if (!switched()) {
    done({});
    return;
  }
  // First over the engine's own connection, after the text it committed.
  set_global_engine(engine_connection_, saved_engine_, [this, done = std::move(done)](std::expected<void, std::string> set) {
    unregister_engine([this, set, done](std::expected<void, std::string> result) {
      if (result && !set) result = set;
      // A state file kept after a failed switch back lets the next start try again.
      if (result) {
        if (const auto removed = remove_saved_engine(paths_.state); !removed) result = std::unexpected(removed.error());
      }
      lock_.reset();
      done(std::move(result));
    });
  });
}

}  // namespace zelvan::gnome
