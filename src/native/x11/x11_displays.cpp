#include "native/x11/x11_displays.h"

#include <xcb/randr.h>
#include <xcb/xinerama.h>

namespace zelvan::x11 {
namespace {

bool extension_present(const Session& session, xcb_extension_t* extension) {
  const xcb_query_extension_reply_t* data = xcb_get_extension_data(session.conn, extension);
  return data != nullptr && data->present != 0;
}

// Monitors need RandR 1.5; an older RandR or none at all gives an empty list.
std::expected<std::vector<MonitorRect>, std::string> randr_monitors(const Session& session) {
  if (!extension_present(session, &xcb_randr_id)) return std::vector<MonitorRect>{};
  auto version = wait_reply(session, xcb_randr_query_version_reply,
                            xcb_randr_query_version(session.conn, 1, 5));
  if (!version) return std::unexpected(version.error());
  if ((*version)->major_version < 1 ||
      ((*version)->major_version == 1 && (*version)->minor_version < 5)) {
    return std::vector<MonitorRect>{};
  }
  auto reply = wait_reply(session, xcb_randr_get_monitors_reply,
                          xcb_randr_get_monitors(session.conn, session.root, 1));
  if (!reply) return std::unexpected(reply.error());

  std::vector<MonitorRect> monitors;
  std::vector<xcb_get_atom_name_cookie_t> names;
  for (auto it = xcb_randr_get_monitors_monitors_iterator(reply->get()); it.rem > 0;
       xcb_randr_monitor_info_next(&it)) {
    const xcb_randr_monitor_info_t* m = it.data;
    monitors.push_back({"", {m->x, m->y, m->width, m->height}, m->primary != 0});
    names.push_back(xcb_get_atom_name(session.conn, m->name));
  }
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    // A monitor whose name cannot be read keeps the fallback name.
    if (auto name = wait_reply(session, xcb_get_atom_name_reply, names[i])) {
      monitors[i].name.assign(xcb_get_atom_name_name(name->get()),
                              static_cast<std::size_t>(xcb_get_atom_name_name_length(name->get())));
    }
  }
  return monitors;
}

std::expected<std::vector<MonitorRect>, std::string> xinerama_heads(const Session& session) {
  if (!extension_present(session, &xcb_xinerama_id)) return std::vector<MonitorRect>{};
  auto active = wait_reply(session, xcb_xinerama_is_active_reply, xcb_xinerama_is_active(session.conn));
  if (!active) return std::unexpected(active.error());
  if ((*active)->state == 0) return std::vector<MonitorRect>{};
  auto reply = wait_reply(session, xcb_xinerama_query_screens_reply,
                          xcb_xinerama_query_screens(session.conn));
  if (!reply) return std::unexpected(reply.error());
  std::vector<MonitorRect> heads;
  for (auto it = xcb_xinerama_query_screens_screen_info_iterator(reply->get()); it.rem > 0;
       xcb_xinerama_screen_info_next(&it)) {
    heads.push_back({"", {it.data->x_org, it.data->y_org, it.data->width, it.data->height}, false});
  }
  return heads;
}

}  // namespace

std::expected<std::vector<MonitorRect>, std::string> query_monitors(const Session& session) {
  auto randr = randr_monitors(session);
  if (!randr) return std::unexpected(randr.error());
  std::vector<MonitorRect> xinerama;
  if (randr->size() < 2) {
    auto heads = xinerama_heads(session);
    if (!heads) return std::unexpected(heads.error());
    xinerama = std::move(*heads);
  }
  if (auto alive = check_connection(session); !alive) return std::unexpected(alive.error());
  if (auto sized = update_root_size(session); !sized) return std::unexpected(sized.error());
  const MonitorRect whole{"", {0, 0, session.root_width, session.root_height}, true};
  return choose_monitors(*randr, xinerama, whole);
}

std::expected<void, std::string> update_root_size(const Session& session) {
  if (session.root_size_changes == session.display_changes) return {};
  auto geometry = wait_reply(session, xcb_get_geometry_reply, xcb_get_geometry(session.conn, session.root));
  if (!geometry) return std::unexpected(geometry.error());
  session.root_width = (*geometry)->width;
  session.root_height = (*geometry)->height;
  session.root_size_changes = session.display_changes;
  return {};
}

}  // namespace zelvan::x11
