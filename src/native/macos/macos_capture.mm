// Capture: one image of a display through ScreenCaptureKit's screenshot call (macOS 14, the
// oldest system the build targets), in sRGB; its bytes are described as B,G,R,X rows and read
// where the system left them. Also ScreenCaptureKit's own word on whether this process may
// capture.
#import <Foundation/Foundation.h>
#import <ScreenCaptureKit/ScreenCaptureKit.h>
#include <CoreGraphics/CoreGraphics.h>
#include <CoreVideo/CoreVideo.h>
#include <dispatch/dispatch.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <utility>

#include "native/captured_image.h"
#include "native/macos/cf_owned.h"
#include "native/macos/macos_services.h"

namespace zelvan::macos {
namespace {

constexpr const char* kNoImage = "Failed to copy data";

// A capture that never answers must not stop the server for good; a slow first capture, while
// the system starts its capture service, stays well inside this.
constexpr double kCaptureTimeoutSeconds = 10.0;
constexpr std::int64_t kPollNanoseconds = 5 * static_cast<std::int64_t>(NSEC_PER_MSEC);

// Where a completion handler leaves its answer for the request thread. The handler shares
// ownership, so one that fires after the wait has given up still finds the slot, sees that it
// is closed and keeps nothing.
template <typename Answer>
class HandlerSlot {
 public:
  HandlerSlot() = default;
  HandlerSlot(const HandlerSlot&) = delete;
  HandlerSlot& operator=(const HandlerSlot&) = delete;

  // From a completion handler, on whichever queue the system chose. The first delivery wins.
  void deliver(Answer answer) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (closed_) return;
      closed_ = true;
      answer_ = std::move(answer);
    }
    dispatch_semaphore_signal(delivered_);
  }

  // The delivered answer, or nothing after the timeout. The main run loop keeps turning
  // meanwhile, in case the system answers on the main queue.
  std::optional<Answer> wait_and_take(double timeout_seconds) {
    const CFAbsoluteTime deadline = CFAbsoluteTimeGetCurrent() + timeout_seconds;
    const bool on_main_thread = [NSThread isMainThread];
    while (dispatch_semaphore_wait(delivered_, dispatch_time(DISPATCH_TIME_NOW, kPollNanoseconds)) !=
           0) {
      if (CFAbsoluteTimeGetCurrent() >= deadline) break;
      if (on_main_thread) CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, true);
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    return std::exchange(answer_, std::nullopt);
  }

 private:
  std::mutex mutex_;
  std::optional<Answer> answer_;
  bool closed_ = false;
  dispatch_semaphore_t delivered_ = dispatch_semaphore_create(0);
};

using ImageSlot = HandlerSlot<CFOwned<CGImageRef>>;

std::size_t pixels_of(NSInteger points, float scale) {
  return static_cast<std::size_t>(std::lround(std::max(0.0, static_cast<double>(points) * scale)));
}

// Asks for the display's shareable content, then for one frame of the whole display at its
// full pixel resolution without the pointer. The slot is taken by value: each block keeps its
// own copy of the shared pointer.
void request_screenshot(CGDirectDisplayID display_id, std::shared_ptr<ImageSlot> slot) {
  [SCShareableContent getShareableContentWithCompletionHandler:^(SCShareableContent* content,
                                                                 NSError* content_error) {
    (void)content_error;
    SCDisplay* display = nil;
    for (SCDisplay* candidate in content.displays) {
      if (candidate.displayID == display_id) {
        display = candidate;
        break;
      }
    }
    if (display == nil) {
      slot->deliver(CFOwned<CGImageRef>());
      return;
    }
    SCContentFilter* filter = [[SCContentFilter alloc] initWithDisplay:display excludingWindows:@[]];
    SCStreamConfiguration* configuration = [[SCStreamConfiguration alloc] init];
    configuration.width = pixels_of(display.width, filter.pointPixelScale);
    configuration.height = pixels_of(display.height, filter.pointPixelScale);
    configuration.showsCursor = NO;
    configuration.pixelFormat = kCVPixelFormatType_32BGRA;
    // The PNG carries no colour profile, so its pixels must be sRGB already; a Display P3 frame
    // would show wrong colours.
    configuration.colorSpaceName = kCGColorSpaceSRGB;
    [SCScreenshotManager captureImageWithFilter:filter
                                  configuration:configuration
                              completionHandler:^(CGImageRef image, NSError* capture_error) {
                                (void)capture_error;
                                slot->deliver(CFOwned<CGImageRef>(
                                    image != nullptr ? CGImageRetain(image) : nullptr));
                              }];
  }];
}

// An owned image of what the display shows, or null.
CFOwned<CGImageRef> copy_display_image(CGDirectDisplayID display_id) {
  const auto slot = std::make_shared<ImageSlot>();
  request_screenshot(display_id, slot);
  std::optional<CFOwned<CGImageRef>> image = slot->wait_and_take(kCaptureTimeoutSeconds);
  return image ? std::move(*image) : CFOwned<CGImageRef>();
}

bool is_srgb(CGColorSpaceRef space) {
  if (space == nullptr) return false;
  const CFOwned<CFStringRef> name(CGColorSpaceCopyName(space));
  return name && CFEqual(name.get(), kCGColorSpaceSRGB);
}

// B, G, R, A in memory: 8-bit sRGB components in 32-bit little-endian words whose high byte
// is alpha or padding.
bool has_bgra_layout(CGImageRef image) {
  if (!is_srgb(CGImageGetColorSpace(image))) return false;
  if (CGImageGetBitsPerComponent(image) != 8 || CGImageGetBitsPerPixel(image) != 32) return false;
  if (CGImageGetByteOrderInfo(image) != kCGImageByteOrder32Little) return false;
  const CGImageAlphaInfo alpha = CGImageGetAlphaInfo(image);
  return alpha == kCGImageAlphaPremultipliedFirst || alpha == kCGImageAlphaFirst ||
         alpha == kCGImageAlphaNoneSkipFirst;
}

// An image of any other layout or colour space is drawn into an sRGB bitmap of the B,G,R,A
// layout, which converts its colours; the bitmap owns the capture.
std::expected<CapturedImage, std::string> pack_redrawn(CGImageRef image, std::uint32_t width,
                                                       std::uint32_t height) {
  const CFOwned<CGColorSpaceRef> srgb(CGColorSpaceCreateWithName(kCGColorSpaceSRGB));
  if (!srgb) return std::unexpected(kNoImage);
  const std::uint32_t bitmap_info = static_cast<std::uint32_t>(kCGImageAlphaPremultipliedFirst) |
                                    static_cast<std::uint32_t>(kCGImageByteOrder32Little);
  auto context = std::make_shared<CFOwned<CGContextRef>>(
      CGBitmapContextCreate(nullptr, width, height, 8, 0, srgb.get(), bitmap_info));
  if (!*context) return std::unexpected(kNoImage);
  CGContextDrawImage(context->get(), CGRectMake(0, 0, width, height), image);
  const auto* bytes = static_cast<const std::uint8_t*>(CGBitmapContextGetData(context->get()));
  if (bytes == nullptr) return std::unexpected(kNoImage);
  const std::size_t bytes_per_row = CGBitmapContextGetBytesPerRow(context->get());
  return captured_rows(std::span<const std::uint8_t>(bytes, bytes_per_row * height), width, height,
                       bytes_per_row, PixelOrder::bgrx, std::move(context));
}

std::expected<CapturedImage, std::string> pack_image(CGImageRef image) {
  const std::size_t width = CGImageGetWidth(image);
  const std::size_t height = CGImageGetHeight(image);
  constexpr std::size_t kLargest = std::numeric_limits<std::uint32_t>::max();
  if (width > kLargest || height > kLargest) {
    return std::unexpected("the captured image is too large to convert");
  }
  const auto width32 = static_cast<std::uint32_t>(width);
  const auto height32 = static_cast<std::uint32_t>(height);
  if (!has_bgra_layout(image)) return pack_redrawn(image, width32, height32);

  CGDataProviderRef provider = CGImageGetDataProvider(image);
  if (provider == nullptr) return std::unexpected(kNoImage);
  auto data = std::make_shared<CFOwned<CFDataRef>>(CGDataProviderCopyData(provider));
  if (!*data) return std::unexpected(kNoImage);
  const std::span<const std::uint8_t> bytes(CFDataGetBytePtr(data->get()),
                                            static_cast<std::size_t>(CFDataGetLength(data->get())));
  return captured_rows(bytes, width32, height32, CGImageGetBytesPerRow(image),
                       PixelOrder::bgrx, std::move(data));
}

}  // namespace

std::expected<CapturedImage, std::string> capture_display(std::uint32_t display_id) {
  @autoreleasepool {
    const CFOwned<CGImageRef> image = copy_display_image(display_id);
    if (!image) return std::unexpected(kNoImage);
    return pack_image(image.get());
  }
}

bool screen_capture_content_shared() {
  @autoreleasepool {
    const auto slot = std::make_shared<HandlerSlot<bool>>();
    [SCShareableContent
        getShareableContentWithCompletionHandler:^(SCShareableContent* content, NSError* error) {
          slot->deliver(content != nil && error == nil);
        }];
    return slot->wait_and_take(kCaptureTimeoutSeconds).value_or(false);
  }
}

}  // namespace zelvan::macos
