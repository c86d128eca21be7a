#include "native/x11/x11_windows.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <unordered_set>

#include "native/stop_request.h"
#include "native/x11/x11_properties.h"

namespace zelvan::x11 {
namespace {

// How long a window manager gets to act on an activation request.
constexpr auto kActivationTimeout = std::chrono::milliseconds(1000);

// How many levels of the window tree a client is looked for across: a frame holds its client
// a level or two deep.
constexpr int kMaxTreeSteps = 8;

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

// The window _NET_ACTIVE_WINDOW names; nothing for None.
std::optional<xcb_window_t> named_active_window(const Session& session) {
  auto window = first_item32(property_now(session, session.root, session.atoms.net_active_window));
  if (!window || *window == XCB_WINDOW_NONE) return std::nullopt;
  return *window;
}

// `window` or its nearest ancestor among `clients`.
std::optional<xcb_window_t> listed_ancestor(const Session& session, xcb_window_t window,
                                            const std::unordered_set<xcb_window_t>& clients) {
  for (int step = 0; step < kMaxTreeSteps && window != XCB_WINDOW_NONE && window != session.root;
       ++step) {
    if (clients.contains(window)) return window;
    auto tree = wait_reply(session, xcb_query_tree_reply, xcb_query_tree(session.conn, window));
    if (!tree) return std::nullopt;
    window = (*tree)->parent;
  }
  return std::nullopt;
}

// The window among `clients` that holds the pointer, found from the root down; nothing while
// the pointer is on none of them (or on a frame's decoration, which is the manager's window).
std::optional<xcb_window_t> listed_window_under_pointer(
    const Session& session, const std::unordered_set<xcb_window_t>& clients) {
  xcb_window_t window = session.root;
  for (int step = 0; step < kMaxTreeSteps; ++step) {
    auto pointer =
        wait_reply(session, xcb_query_pointer_reply, xcb_query_pointer(session.conn, window));
    if (!pointer || (*pointer)->child == XCB_WINDOW_NONE) return std::nullopt;
    window = (*pointer)->child;
    if (clients.contains(window)) return window;
  }
  return std::nullopt;
}

// The one of `clients` that typed keys reach while the input focus is `focus`: the client
// that is or holds the focus window; under PointerRoot or the root, the one under the pointer.
// The focus is asked of the server, not of _NET_ACTIVE_WINDOW: a window manager sets that
// property only once it has read the focus events, so just after a window was minimised and
// brought back it can still name another window while keys already go to this one.
std::optional<xcb_window_t> client_with_focus(const Session& session, xcb_window_t focus,
                                              const std::unordered_set<xcb_window_t>& clients) {
  if (focus == XCB_NONE) return std::nullopt;  // keys go nowhere
  if (focus == XCB_INPUT_FOCUS_POINTER_ROOT || focus == session.root) {
    return listed_window_under_pointer(session, clients);
  }
  return listed_ancestor(session, focus, clients);
}

bool lists_hidden(const Session& session, const std::optional<PropertyValue>& net_wm_state) {
  const auto states = net_wm_state ? net_wm_state->items32() : std::vector<std::uint32_t>{};
  return std::ranges::find(states, session.atoms.net_wm_state_hidden) != states.end();
}

RectD to_global(const RectD& root_rect, const Point& offset) {
  return {root_rect.x - offset.x, root_rect.y - offset.y, root_rect.width, root_rect.height};
}

// Everything the window rules need about one client, read in one batch of requests; nothing
// for a dock or desktop window, or for a window that vanished meanwhile.
std::optional<WindowEntry> read_window(const Session& session, xcb_window_t window,
                                       const Point& offset) {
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
  entry.on_screen = !lists_hidden(session, state_value);
  return entry;
}

// Selects `mask` on `window` for this client; nothing else is ever selected there, so the
// empty mask ends it.
void select_events(const Session& session, xcb_window_t window, std::uint32_t mask) {
  xcb_change_window_attributes(session.conn, window, XCB_CW_EVENT_MASK, &mask);
}

constexpr std::uint32_t kRootEventsWhileActivating = XCB_EVENT_MASK_PROPERTY_CHANGE;
constexpr std::uint32_t kWindowEventsWhileActivating =
    XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_FOCUS_CHANGE;

// Whether `event` is a change a window manager makes as it activates `window` (the active
// window or the stacking order on the root, the window's state, the focus coming to it), and
// came about after our request `request`: an event carries the sequence number of the latest
// request of ours the server had handled when it arose.
bool tells_of_activation(const Session& session, const xcb_generic_event_t& event,
                         xcb_window_t window, unsigned int request) {
  if (static_cast<std::int32_t>(event.full_sequence - request) < 0) return false;
  const auto type = event.response_type & 0x7f;
  if (type == XCB_FOCUS_IN) {
    return reinterpret_cast<const xcb_focus_in_event_t&>(event).event == window;
  }
  if (type != XCB_PROPERTY_NOTIFY) return false;
  const auto& change = reinterpret_cast<const xcb_property_notify_event_t&>(event);
  const auto& atoms = session.atoms;
  if (change.window == session.root) {
    return change.atom == atoms.net_active_window || change.atom == atoms.net_client_list_stacking;
  }
  return change.window == window && change.atom == atoms.net_wm_state;
}

// Whether typed keys reach `window` while it is viewable and not hidden.
bool focused_and_shown(const Session& session, xcb_window_t window) {
  auto focus_cookie = xcb_get_input_focus(session.conn);
  auto attributes_cookie = xcb_get_window_attributes(session.conn, window);
  auto state_cookie = request_property(session, window, session.atoms.net_wm_state);
  auto focus = wait_reply(session, xcb_get_input_focus_reply, focus_cookie);
  auto attributes = wait_reply(session, xcb_get_window_attributes_reply, attributes_cookie);
  auto state = read_property(session, state_cookie);
  return focus && attributes && state && (*attributes)->map_state == XCB_MAP_STATE_VIEWABLE &&
         !lists_hidden(session, *state) &&
         client_with_focus(session, (*focus)->focus, {window}) == window;
}

// Sends the manager an activation request for `window` and waits for it to act. Its
// properties alone cannot tell: openbox, minimising a window, marks it hidden before it names
// another window active, so a request sent just after a minimise finds the window still
// named. Only a change after the request counts, and only if the window then has the focus
// and is viewable and not hidden; openbox restacks for every activation, so a window that
// was active already sees such a change too.
bool activated_by_manager(const Session& session, xcb_window_t window) {
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = session.atoms.net_active_window;
  message.data.data32[0] = 2;  // source indication: a pager or tool acting for the user
  message.data.data32[1] = XCB_CURRENT_TIME;
  message.data.data32[2] = named_active_window(session).value_or(XCB_WINDOW_NONE);
  select_events(session, session.root, kRootEventsWhileActivating);
  select_events(session, window, kWindowEventsWhileActivating);
  const unsigned int request =
      xcb_send_event(session.conn, 0, session.root,
                     XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                     reinterpret_cast<const char*>(&message))
          .sequence;
  const auto deadline = std::chrono::steady_clock::now() + kActivationTimeout;
  bool activated = false;
  while (!activated) {
    auto event = next_event(session, deadline);
    if (!event) break;
    activated =
        tells_of_activation(session, *event, window, request) && focused_and_shown(session, window);
  }
  select_events(session, window, XCB_EVENT_MASK_NO_EVENT);
  select_events(session, session.root, XCB_EVENT_MASK_NO_EVENT);
  xcb_flush(session.conn);
  return activated;
}

}  // namespace

bool window_manager_shows_no_active_client(const Session& session) {
  if (!window_manager(session) || !window_manager_supports(session, session.atoms.net_active_window)) {
    return false;
  }
  const auto active = named_active_window(session);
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
  const Point offset = primary_offset(monitors);
  WindowScan scan;
  for (const MonitorRect& m : monitors) {
    const RectD global = to_global(as_rect_d(m.bounds), offset);
    scan.context.active_displays.push_back(global);
    if (m.primary) scan.context.main_display = global;
  }
  // Asking whether a window manager runs costs two round trips.
  const bool managed = window_manager(session).has_value();
  std::unordered_set<xcb_window_t> listed;
  for (xcb_window_t window : client_windows(session, managed)) {
    // A window listed again is read once; the window rules keep its first listing anyway.
    if (!listed.insert(window).second) continue;
    if (auto entry = read_window(session, window, offset)) scan.entries.push_back(std::move(*entry));
  }
  // X gives the input focus to one window, not to an application: one process may own several
  // top-level windows, and a pid is only the client's word, perhaps for another host.
  scan.context.focus_scope = FocusScope::window;
  if (auto focus =
          wait_reply(session, xcb_get_input_focus_reply, xcb_get_input_focus(session.conn))) {
    scan.context.frontmost_window = client_with_focus(session, (*focus)->focus, listed);
  }
  return scan;
}

std::expected<void, std::string> activate_window(const Session& session, xcb_window_t window) {
  auto attributes = wait_reply(session, xcb_get_window_attributes_reply,
                               xcb_get_window_attributes(session.conn, window));
  if (!attributes) return std::unexpected(attributes.error());

  if (window_manager(session) &&
      window_manager_supports(session, session.atoms.net_active_window)) {
    if (activated_by_manager(session, window)) return {};
    if (display_waits_stopped()) return std::unexpected(std::string(kStoppingText));
    return std::unexpected("the window manager did not activate window " + std::to_string(window));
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
