#include "native/windows/gdi_capture.h"

#include <windows.h>

#include <cstdint>

#include "native/captured_image.h"

namespace zelvan::windows {

struct GdiCapturer::Section {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ previous = nullptr;
  void* bits = nullptr;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  ~Section() {
    if (dc != nullptr) {
      if (previous != nullptr) SelectObject(dc, previous);
      DeleteDC(dc);
    }
    if (bitmap != nullptr) DeleteObject(bitmap);
  }
};

namespace {

std::expected<std::shared_ptr<GdiCapturer::Section>, std::string> make_section(std::uint32_t width,
                                                                               std::uint32_t height) {
  auto section = std::make_shared<GdiCapturer::Section>();
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = static_cast<LONG>(width);
  info.bmiHeader.biHeight = -static_cast<LONG>(height);  // negative: rows top to bottom
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  section->dc = CreateCompatibleDC(nullptr);
  if (section->dc == nullptr) return std::unexpected("cannot capture the screen: no memory device context");
  section->bitmap = CreateDIBSection(section->dc, &info, DIB_RGB_COLORS, &section->bits, nullptr, 0);
  if (section->bitmap == nullptr || section->bits == nullptr) {
    return std::unexpected("cannot capture the screen: no memory for a " + std::to_string(width) + "x" +
                           std::to_string(height) + " image");
  }
  section->previous = SelectObject(section->dc, section->bitmap);
  section->width = width;
  section->height = height;
  return section;
}

}  // namespace

GdiCapturer::GdiCapturer() = default;
GdiCapturer::~GdiCapturer() = default;

std::expected<CapturedImage, std::string> GdiCapturer::capture(const Rect& area) {
  if (!area.has_area()) return std::unexpected("cannot capture the screen: the display has no pixels");
  // A section a capture still holds is not written over; one of another size is not reused.
  if (!section_ || section_.use_count() > 1 || section_->width != area.width || section_->height != area.height) {
    section_.reset();
    auto made = make_section(area.width, area.height);
    if (!made) return std::unexpected(made.error());
    section_ = std::move(*made);
  }
  const HDC screen = GetDC(nullptr);
  if (screen == nullptr) return std::unexpected("cannot capture the screen: no screen device context");
  // CAPTUREBLT takes layered windows (menus, tooltips, translucent windows) as they are shown.
  const BOOL copied = BitBlt(section_->dc, 0, 0, static_cast<int>(area.width), static_cast<int>(area.height), screen,
                             area.x, area.y, SRCCOPY | CAPTUREBLT);
  ReleaseDC(nullptr, screen);
  GdiFlush();
  if (!copied) {
    return std::unexpected("cannot capture the screen: BitBlt failed (error " + std::to_string(GetLastError()) + ")");
  }
  const std::size_t row_bytes = std::size_t{area.width} * 4;
  const auto* bytes = static_cast<const std::uint8_t*>(section_->bits);
  return captured_rows(std::span(bytes, row_bytes * area.height), area.width, area.height, row_bytes,
                       PixelOrder::bgrx, section_);
}

void GdiCapturer::release() { section_.reset(); }

}  // namespace zelvan::windows
