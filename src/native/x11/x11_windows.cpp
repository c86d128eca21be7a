#include "native/x11/x11_windows.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <unordered_set>

#include "native/stop_request.h"
#include "native/x11/x11_properties.h"

namespace zelvan::x11 {
namespace {

// How long a window manager gets to act on an activation request.
constexpr auto kActivationTimeout = std::chrono::milliseconds(1000);
constexpr auto kActivationPoll = std::chrono::milliseconds(10);

// A title is read one byte past the window rules' cut, so that they see where the character
// there begins; WM_CLASS holds an instance and a class name, each as long as an app name.
constexpr std::uint32_t kTitleReadBytes = kMaxTitleBytes + 1;
constexpr std::uint32_t kClassReadBytes = 2 * (kMaxAppNameBytes + 1);

// The window manager's check window, when one runs and says so as EWMH asks.
std::optional<xcb_window_t> window_manager(const Session& session) {
  const auto& atoms = session.atoms;
  auto check = first_item32(property_now(session, session.root, atoms.net_supporting_wm_check));
  if (!check || *check == XCB_WINDOW_NONE) return std::nullopt;
  auto self = first_item32(property_now(session, *check, atoms.net_supporting_wm_check));
  if (!self || *self != *check) return std::nullopt;  // left behind by a manager that is gone
  return *check;
}

// Whether the running window manager lists `hint` among the hints it supports.
bool window_manager_supports(const Session& session, xcb_atom_t hint) {
  auto supported = property_now(session, session.root, session.atoms.net_supported);
  if (!supported) return false;
  const auto atoms = supported->items32();
  return std::ranges::find(atoms, hint) != atoms.end();
}

bool has_wm_state(const Session& session, xcb_window_t window) {
  return property_now(session, window, session.atoms.wm_state).has_value();
}

std::vector<xcb_window_t> children_front_first(const Session& session, xcb_window_t parent) {
  auto tree = wait_reply(session, xcb_query_tree_reply, xcb_query_tree(session.conn, parent));
  if (!tree) return {};
  const xcb_window_t* children = xcb_query_tree_children(tree->get());
  // The server lists children bottom-most first.
  std::vector<xcb_window_t> out(children, children + xcb_query_tree_children_length(tree->get()));
  std::ranges::reverse(out);
  return out;
}

// Without a window manager's lists: the mapped top-level windows, each as its client window
// (the one with WM_STATE inside a frame), or itself where nothing manages it.
std::vector<xcb_window_t> clients_from_tree(const Session& session) {
  std::vector<xcb_window_t> clients;
  for (xcb_window_t child : children_front_first(session, session.root)) {
    auto attributes = wait_reply(session, xcb_get_window_attributes_reply,
                                 xcb_get_window_attributes(session.conn, child));
    if (!attributes || (*attributes)->map_state != XCB_MAP_STATE_VIEWABLE ||
        (*attributes)->override_redirect != 0) {
      continue;
    }
    xcb_window_t client = child;
    if (!has_wm_state(session, child)) {
      for (xcb_window_t inner : children_front_first(session, child)) {
        if (has_wm_state(session, inner)) {
          client = inner;
          break;
        }
      }
    }
    clients.push_back(client);
  }
  return clients;
}

// `managed`: whether a window manager runs (window_manager found one).
std::vector<xcb_window_t> client_windows(const Session& session, bool managed) {
  if (managed) {
    if (auto stacking = property_now(session, session.root, session.atoms.net_client_list_stacking)) {
      auto list = stacking->items32();
      std::ranges::reverse(list);  // EWMH lists bottom-most first
      return list;
    }
    if (auto list = property_now(session, session.root, session.atoms.net_client_list)) {
      return list->items32();
    }
  }
  return clients_from_tree(session);
}

// The process id of `window`, or of the nearest ancestor that names one.
std::optional<std::uint32_t> pid_of(const Session& session, xcb_window_t window) {
  for (int depth = 0; depth < 8 && window != XCB_WINDOW_NONE && window != session.root; ++depth) {
    if (auto pid = first_item32(property_now(session, window, session.atoms.net_wm_pid))) return pid;
    auto tree = wait_reply(session, xcb_query_tree_reply, xcb_query_tree(session.conn, window));
    if (!tree) return std::nullopt;
    window = (*tree)->parent;
  }
  return std::nullopt;
}

std::optional<xcb_window_t> active_window(const Session& session, bool managed) {
  if (managed) {
    auto active = first_item32(property_now(session, session.root, session.atoms.net_active_window));
    if (active && *active != XCB_WINDOW_NONE) return *active;
    return std::nullopt;
  }
  auto focus = wait_reply(session, xcb_get_input_focus_reply, xcb_get_input_focus(session.conn));
  // Focus None (0) and PointerRoot (1) name no window.
  if (!focus || (*focus)->focus <= XCB_INPUT_FOCUS_POINTER_ROOT) return std::nullopt;
  return (*focus)->focus;
}

RectD to_global(const RectD& root_rect, const RootOffset& offset) {
  return {root_rect.x - offset.x, root_rect.y - offset.y, root_rect.width, root_rect.height};
}

RectD monitor_rect(const MonitorRect& m) {
  return {static_cast<double>(m.x), static_cast<double>(m.y), static_cast<double>(m.width),
          static_cast<double>(m.height)};
}

// Everything the window rules need about one client, read in one batch of requests; nothing
// for a dock or desktop window, or for a window that vanished meanwhile.
std::optional<WindowEntry> read_window(const Session& session, xcb_window_t window,
                                       const RootOffset& offset) {
  const auto& atoms = session.atoms;
  auto geometry_cookie = xcb_get_geometry(session.conn, window);
  auto origin_cookie = xcb_translate_coordinates(session.conn, window, session.root, 0, 0);
  auto net_name = request_property(session, window, atoms.net_wm_name, kTitleReadBytes);
  auto name = request_property(session, window, XCB_ATOM_WM_NAME, kTitleReadBytes);
  auto wm_class = request_property(session, window, XCB_ATOM_WM_CLASS, kClassReadBytes);
  auto pid = request_property(session, window, atoms.net_wm_pid);
  auto type = request_property(session, window, atoms.net_wm_window_type);
  auto state = request_property(session, window, atoms.net_wm_state);
  auto extents = request_property(session, window, atoms.net_frame_extents);

  auto geometry = wait_reply(session, xcb_get_geometry_reply, geometry_cookie);
  auto origin = wait_reply(session, xcb_translate_coordinates_reply, origin_cookie);
  auto read = [&](xcb_get_property_cookie_t cookie) {
    auto value = read_property(session, cookie);
    return value ? *value : std::nullopt;
  };
  auto net_name_value = read(net_name);
  auto name_value = read(name);
  auto class_value = read(wm_class);
  auto pid_value = read(pid);
  auto type_value = read(type);
  auto state_value = read(state);
  auto extents_value = read(extents);
  if (!geometry || !origin) return std::nullopt;  // the window is gone

  if (type_value) {
    const auto types = type_value->items32();
    if (std::ranges::find(types, atoms.net_wm_window_type_dock) != types.end() ||
        std::ranges::find(types, atoms.net_wm_window_type_desktop) != types.end()) {
      return std::nullopt;
    }
  }
  WindowEntry entry;
  entry.id = window;
  // A window without a title property has the empty title; the rules decide whether it shows.
  entry.title = net_name_value ? property_text(*net_name_value)
                               : name_value ? property_text(*name_value) : std::string();
  entry.app = class_value ? wm_class_name(*class_value) : std::string();
  entry.pid = first_item32(pid_value);
  entry.bounds = to_global(frame_rect((*origin)->dst_x, (*origin)->dst_y, (*geometry)->width,
                                      (*geometry)->height, (*geometry)->border_width,
                                      extents_value ? extents_value->items32() : std::vector<std::uint32_t>{}),
                           offset);
  const auto states = state_value ? state_value->items32() : std::vector<std::uint32_t>{};
  entry.on_screen = std::ranges::find(states, atoms.net_wm_state_hidden) == states.end();
  return entry;
}

}  // namespace

bool window_manager_shows_no_active_client(const Session& session) {
  if (!window_manager(session) || !window_manager_supports(session, session.atoms.net_active_window)) {
    return false;
  }
  const auto active = active_window(session, true);
  if (!active) return true;
  const std::vector<xcb_window_t> clients = client_windows(session, true);
  return std::ranges::find(clients, *active) == clients.end();
}

RectD frame_rect(std::int32_t inner_x, std::int32_t inner_y, std::uint32_t width,
                 std::uint32_t height, std::uint32_t border,
                 const std::vector<std::uint32_t>& frame_extents) {
  double left = border, right = border, top = border, bottom = border;
  if (frame_extents.size() >= 4) {
    left = frame_extents[0];
    right = frame_extents[1];
    top = frame_extents[2];
    bottom = frame_extents[3];
  }
  return {inner_x - left, inner_y - top, width + left + right, height + top + bottom};
}

WindowScan scan_windows(const Session& session, const std::vector<MonitorRect>& monitors) {
  const RootOffset offset = primary_offset(monitors);
  WindowScan scan;
  for (const MonitorRect& m : monitors) {
    const RectD global = to_global(monitor_rect(m), offset);
    scan.context.active_displays.push_back(global);
    if (m.primary) scan.context.main_display = global;
  }
  // Both lists below come from the same manager; asking whether it runs costs two round trips.
  const bool managed = window_manager(session).has_value();
  if (auto active = active_window(session, managed)) {
    if (auto pid = pid_of(session, *active)) scan.context.frontmost_pid = *pid;
  }
  std::unordered_set<xcb_window_t> listed;
  for (xcb_window_t window : client_windows(session, managed)) {
    // A window listed again is read once; the window rules keep its first listing anyway.
    if (!listed.insert(window).second) continue;
    if (auto entry = read_window(session, window, offset)) scan.entries.push_back(std::move(*entry));
  }
  return scan;
}

std::expected<void, std::string> activate_window(const Session& session, xcb_window_t window) {
  auto attributes = wait_reply(session, xcb_get_window_attributes_reply,
                               xcb_get_window_attributes(session.conn, window));
  if (!attributes) return std::unexpected(attributes.error());
  const auto& atoms = session.atoms;

  const bool managed = window_manager(session).has_value();
  if (managed && window_manager_supports(session, atoms.net_active_window)) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atoms.net_active_window;
    message.data.data32[0] = 2;  // source indication: a pager or tool acting for the user
    message.data.data32[1] = XCB_CURRENT_TIME;
    message.data.data32[2] = active_window(session, managed).value_or(XCB_WINDOW_NONE);
    xcb_send_event(session.conn, 0, session.root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(session.conn);
    const auto deadline = std::chrono::steady_clock::now() + kActivationTimeout;
    while (true) {
      // Asked afresh each time: the manager may go away while we wait.
      if (active_window(session, window_manager(session).has_value()) == window) return {};
      if (display_waits_stopped()) return std::unexpected(std::string(kStoppingText));
      if (xcb_connection_has_error(session.conn) || std::chrono::steady_clock::now() >= deadline) {
        return std::unexpected("the window manager did not activate window " + std::to_string(window));
      }
      std::this_thread::sleep_for(kActivationPoll);
    }
  }

  if ((*attributes)->map_state != XCB_MAP_STATE_VIEWABLE) {
    if (auto mapped = check_request(session, xcb_map_window_checked(session.conn, window)); !mapped) {
      return mapped;
    }
  }
  const std::uint32_t above = XCB_STACK_MODE_ABOVE;
  if (auto raised = check_request(
          session, xcb_configure_window_checked(session.conn, window, XCB_CONFIG_WINDOW_STACK_MODE, &above));
      !raised) {
    return raised;
  }
  return check_request(session, xcb_set_input_focus_checked(session.conn, XCB_INPUT_FOCUS_POINTER_ROOT,
                                                            window, XCB_CURRENT_TIME));
}

}  // namespace zelvan::x11
