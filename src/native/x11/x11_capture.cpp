#include "native/x11/x11_capture.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "native/captured_image.h"
#include "native/x11/x11_displays.h"

namespace zelvan::x11 {
namespace {

const xcb_visualtype_t* find_visual(const xcb_screen_t* screen, xcb_visualid_t id) {
  for (auto depths = xcb_screen_allowed_depths_iterator(screen); depths.rem > 0;
       xcb_depth_next(&depths)) {
    for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem > 0;
         xcb_visualtype_next(&visuals)) {
      if (visuals.data->visual_id == id) return visuals.data;
    }
  }
  return nullptr;
}

// Bytes per row of a ZPixmap image of `width` pixels, when its pixels are 32-bit B,G,R,X in
// little-endian order, the only layout a capture describes. Depth 24 and 32 true-colour
// visuals on PC hardware all look like this.
std::expected<std::size_t, std::string> bgrx_row_bytes(const Session& session, std::uint8_t depth,
                                                       xcb_visualid_t visual_id,
                                                       std::uint16_t width) {
  const xcb_setup_t* setup = xcb_get_setup(session.conn);
  std::optional<xcb_format_t> format;
  for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem > 0; xcb_format_next(&it)) {
    if (it.data->depth == depth) format = *it.data;
  }
  const xcb_visualtype_t* visual = find_visual(session.screen, visual_id);
  const bool bgrx = format && format->bits_per_pixel == 32 && format->scanline_pad >= 8 &&
                    setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST && visual != nullptr &&
                    visual->red_mask == 0xff0000u && visual->green_mask == 0x00ff00u &&
                    visual->blue_mask == 0x0000ffu;
  if (!bgrx) {
    return std::unexpected("X display " + session.display_name + " delivers " +
                           std::to_string(depth) + "-bit pixels in a layout that cannot be read");
  }
  const std::size_t pad_bits = format->scanline_pad;
  return (std::size_t{width} * 32 + pad_bits - 1) / pad_bits * pad_bits / 8;
}

}  // namespace

// A System V shared-memory segment attached on both sides. The X server's side is detached
// by the Capturer that made it; this side once the last capture that reads it is gone.
class SharedSegment {
 public:
  static std::shared_ptr<SharedSegment> attach(const Session& session, std::size_t bytes) {
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(session.conn, &xcb_shm_id);
    if (ext == nullptr || ext->present == 0) return nullptr;
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0) return nullptr;
    void* address = shmat(id, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
      shmctl(id, IPC_RMID, nullptr);
      return nullptr;
    }
    const xcb_shm_seg_t seg = xcb_generate_id(session.conn);
    const bool attached =
        check_request(session, xcb_shm_attach_checked(session.conn, seg, static_cast<std::uint32_t>(id), 0))
            .has_value();
    // Marked for removal at once: the kernel frees it when both sides have detached, even if
    // this process dies in between.
    shmctl(id, IPC_RMID, nullptr);
    if (!attached) {
      shmdt(address);
      return nullptr;
    }
    return std::shared_ptr<SharedSegment>(
        new SharedSegment(seg, session.generation, static_cast<std::uint8_t*>(address), bytes));
  }

  SharedSegment(const SharedSegment&) = delete;
  SharedSegment& operator=(const SharedSegment&) = delete;
  ~SharedSegment() { shmdt(data_); }

  xcb_shm_seg_t seg() const { return seg_; }
  std::uint64_t generation() const { return generation_; }
  std::size_t size() const { return size_; }
  std::span<const std::uint8_t> bytes(std::size_t n) const { return {data_, std::min(n, size_)}; }

 private:
  SharedSegment(xcb_shm_seg_t seg, std::uint64_t generation, std::uint8_t* data, std::size_t size)
      : seg_(seg), generation_(generation), data_(data), size_(size) {}
  xcb_shm_seg_t seg_;
  std::uint64_t generation_;
  std::uint8_t* data_;
  std::size_t size_;
};

namespace {

// A capture is asked for in bands of rows, all at once, so that the resampler works on the
// first bands while the X server copies the next ones.
constexpr std::uint32_t kCaptureBands = 16;
constexpr std::uint32_t kMinCaptureBandRows = 32;

// The band requests of one capture whose replies are still to be read, in order. Dropped
// before the last one, it has XCB throw the rest away when they come.
class PendingBands {
 public:
  PendingBands(const Session& session, std::size_t row_bytes, std::uint16_t width)
      : session_(session), row_bytes_(row_bytes), width_(width) {}
  PendingBands(const PendingBands&) = delete;
  PendingBands& operator=(const PendingBands&) = delete;
  ~PendingBands() {
    for (std::size_t k = next_; k < bands_.size(); ++k) {
      xcb_discard_reply(session_.conn, bands_[k].cookie.sequence);
    }
  }

  void add(xcb_shm_get_image_cookie_t cookie, std::uint32_t rows_in) { bands_.push_back({cookie, rows_in}); }

  // The rows from the top that hold the image once the next band is in.
  std::expected<std::uint32_t, std::string> next() {
    if (next_ == bands_.size()) return std::unexpected("the capture has no more rows to wait for");
    const Band band = bands_[next_++];
    auto reply = wait_reply(session_, xcb_shm_get_image_reply, band.cookie);
    if (!reply) return std::unexpected(reply.error());
    auto real_row_bytes = bgrx_row_bytes(session_, (*reply)->depth, (*reply)->visual, width_);
    if (!real_row_bytes) return std::unexpected(real_row_bytes.error());
    if (*real_row_bytes != row_bytes_) return std::unexpected("the X image changed its layout mid-capture");
    return band.rows_in;
  }

 private:
  struct Band {
    xcb_shm_get_image_cookie_t cookie;
    std::uint32_t rows_in;
  };
  const Session& session_;
  std::size_t row_bytes_;
  std::uint16_t width_;
  std::vector<Band> bands_;
  std::size_t next_ = 0;
};

// Plain GetImage, in bands of rows small enough for one reply each.
std::expected<CapturedImage, std::string> capture_by_requests(const Session& session,
                                                              const Capturer::Area& area) {
  auto row_bytes = bgrx_row_bytes(session, session.screen->root_depth, session.screen->root_visual,
                                  area.width);
  if (!row_bytes) return std::unexpected(row_bytes.error());
  const std::size_t max_bytes = std::size_t{xcb_get_maximum_request_length(session.conn)} * 4;
  const auto rows_per_band =
      static_cast<std::uint16_t>(std::clamp<std::size_t>(max_bytes / *row_bytes, 1, area.height));

  std::vector<xcb_get_image_cookie_t> cookies;
  for (std::uint32_t top = 0; top < area.height; top += rows_per_band) {
    const auto rows = static_cast<std::uint16_t>(std::min<std::uint32_t>(rows_per_band, area.height - top));
    cookies.push_back(xcb_get_image(session.conn, XCB_IMAGE_FORMAT_Z_PIXMAP, session.root, area.x,
                                    static_cast<std::int16_t>(area.y + top), area.width, rows, ~0u));
  }
  std::vector<std::uint8_t> data;
  data.reserve(*row_bytes * area.height);
  std::string failure;
  for (auto cookie : cookies) {
    auto reply = wait_reply(session, xcb_get_image_reply, cookie);
    if (!reply) {
      if (failure.empty()) failure = reply.error();
      continue;
    }
    auto real_row_bytes = bgrx_row_bytes(session, (*reply)->depth, (*reply)->visual, area.width);
    if (!real_row_bytes || *real_row_bytes != *row_bytes) {
      if (failure.empty()) failure = real_row_bytes ? "the X image changed its layout mid-capture" : real_row_bytes.error();
      continue;
    }
    const std::uint8_t* bytes = xcb_get_image_data(reply->get());
    data.insert(data.end(), bytes, bytes + xcb_get_image_data_length(reply->get()));
  }
  if (!failure.empty()) return std::unexpected(failure);
  return owned_rows(std::move(data), area.width, area.height, *row_bytes, PixelOrder::bgrx);
}

}  // namespace

Capturer::Capturer() = default;
Capturer::~Capturer() = default;

void Capturer::release(const Session* current) {
  if (!segment_) return;
  // A segment of an earlier connection went with that connection.
  if (current != nullptr && segment_->generation() == current->generation) {
    xcb_shm_detach(current->conn, segment_->seg());
    xcb_flush(current->conn);
  }
  segment_.reset();
}

std::optional<std::expected<CapturedImage, std::string>> Capturer::capture_shared(const Session& session,
                                                                                 const Area& area) {
  // The default visual's row size is known before the request; it is checked against what
  // the reply says the image really is.
  auto row_bytes = bgrx_row_bytes(session, session.screen->root_depth, session.screen->root_visual,
                                  area.width);
  if (!row_bytes) return std::unexpected(row_bytes.error());
  const std::size_t bytes = *row_bytes * area.height;
  // The kept segment serves while it is of this connection, large enough, and no capture
  // handed out still reads it.
  const bool reusable = segment_ && segment_->generation() == session.generation &&
                        segment_->size() >= bytes && segment_.use_count() == 1;
  if (!reusable) {
    release(&session);
    segment_ = SharedSegment::attach(session, bytes);
    if (!segment_) return std::nullopt;
  }
  // The default visual's layout places the bands in the segment; each reply confirms it.
  auto bands = std::make_shared<PendingBands>(session, *row_bytes, area.width);
  const std::uint32_t band_rows =
      std::max(kMinCaptureBandRows, (std::uint32_t{area.height} + kCaptureBands - 1) / kCaptureBands);
  for (std::uint32_t top = 0; top < area.height; top += band_rows) {
    const std::uint32_t rows = std::min<std::uint32_t>(band_rows, area.height - top);
    bands->add(xcb_shm_get_image(session.conn, session.root, area.x, static_cast<std::int16_t>(area.y + top),
                                 area.width, static_cast<std::uint16_t>(rows), ~0u,
                                 XCB_IMAGE_FORMAT_Z_PIXMAP, segment_->seg(),
                                 static_cast<std::uint32_t>(top * *row_bytes)),
               top + rows);
  }
  xcb_flush(session.conn);
  auto image = captured_rows(segment_->bytes(bytes), area.width, area.height, *row_bytes,
                             PixelOrder::bgrx, segment_);
  if (image) image->more_rows = [bands] { return bands->next(); };
  return image;
}

std::expected<CapturedImage, std::string> Capturer::capture(const Session& session, const Rect& rect) {
  // GetImage fails for any part outside the root window, so clip to it first.
  if (auto sized = update_root_size(session); !sized) return std::unexpected(sized.error());
  const std::int64_t left = std::max<std::int64_t>(rect.x, 0);
  const std::int64_t top = std::max<std::int64_t>(rect.y, 0);
  const std::int64_t right = std::min<std::int64_t>(rect.right(), session.root_width);
  const std::int64_t bottom = std::min<std::int64_t>(rect.bottom(), session.root_height);
  if (right <= left || bottom <= top) {
    return std::unexpected("the display lies outside the root window of X display " + session.display_name);
  }
  const Area area{static_cast<std::int16_t>(left), static_cast<std::int16_t>(top),
                  static_cast<std::uint16_t>(right - left), static_cast<std::uint16_t>(bottom - top)};
  if (auto shared = capture_shared(session, area)) return std::move(*shared);
  return capture_by_requests(session, area);
}

}  // namespace zelvan::x11
