#include "native/windows/duplication_capture.h"

#include <d3d11.h>
#include <dxgi1_2.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "native/captured_image.h"

namespace zelvan::windows {
namespace {

// A COM reference, released when it goes.
template <typename T>
class Com {
 public:
  Com() = default;
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;
  ~Com() { reset(); }
  void reset() {
    if (p_ != nullptr) p_->Release();
    p_ = nullptr;
  }
  T** out() {
    reset();
    return &p_;
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

// How long the first frame of a new duplication may take to come; later captures take the
// latest frame there is, or the one before when nothing has changed since.
constexpr UINT kFirstFrameMilliseconds = 500;

bool same_rect(const RECT& r, const Rect& area) {
  return r.left == area.x && r.top == area.y && r.right - r.left == static_cast<LONG>(area.width) &&
         r.bottom - r.top == static_cast<LONG>(area.height);
}

}  // namespace

struct DuplicationCapturer::Output {
  Rect area;
  Com<ID3D11Device> device;
  Com<ID3D11DeviceContext> context;
  Com<IDXGIOutputDuplication> duplication;
  Com<ID3D11Texture2D> staging;  // the latest frame, where the CPU can read it
  bool has_frame = false;
};

DuplicationCapturer::DuplicationCapturer() = default;
DuplicationCapturer::~DuplicationCapturer() = default;

void DuplicationCapturer::release() { output_.reset(); }

std::optional<CapturedImage> DuplicationCapturer::capture(const Rect& area) {
  if (unavailable_) return std::nullopt;
  if (output_ && !(output_->area == area)) output_.reset();
  if (!output_) {
    auto output = std::make_unique<Output>();
    output->area = area;
    Com<IDXGIFactory1> factory;
    if (FAILED(CreateDXGIFactory1(__uuidof(IDXGIFactory1), reinterpret_cast<void**>(factory.out())))) {
      unavailable_ = true;
      return std::nullopt;
    }
    // The output whose desktop rectangle is the monitor's, on whichever adapter drives it.
    Com<IDXGIAdapter1> adapter;
    Com<IDXGIOutput1> found;
    for (UINT a = 0; !found && factory->EnumAdapters1(a, adapter.out()) != DXGI_ERROR_NOT_FOUND; ++a) {
      Com<IDXGIOutput> candidate;
      for (UINT o = 0; adapter->EnumOutputs(o, candidate.out()) != DXGI_ERROR_NOT_FOUND; ++o) {
        DXGI_OUTPUT_DESC description{};
        if (SUCCEEDED(candidate->GetDesc(&description)) && description.AttachedToDesktop &&
            description.Rotation == DXGI_MODE_ROTATION_IDENTITY && same_rect(description.DesktopCoordinates, area)) {
          candidate->QueryInterface(__uuidof(IDXGIOutput1), reinterpret_cast<void**>(found.out()));
          break;
        }
      }
      if (!found) adapter.reset();
    }
    if (!found) return std::nullopt;
    if (FAILED(D3D11CreateDevice(adapter.get(), D3D_DRIVER_TYPE_UNKNOWN, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION,
                                 output->device.out(), nullptr, output->context.out()))) {
      return std::nullopt;
    }
    const HRESULT duplicated = found->DuplicateOutput(output->device.get(), output->duplication.out());
    if (duplicated == E_NOTIMPL || duplicated == DXGI_ERROR_UNSUPPORTED) unavailable_ = true;
    if (FAILED(duplicated)) return std::nullopt;
    DXGI_OUTDUPL_DESC description{};
    output->duplication->GetDesc(&description);
    if (description.ModeDesc.Format != DXGI_FORMAT_B8G8R8A8_UNORM || description.ModeDesc.Width != area.width ||
        description.ModeDesc.Height != area.height) {
      return std::nullopt;
    }
    D3D11_TEXTURE2D_DESC staging{};
    staging.Width = area.width;
    staging.Height = area.height;
    staging.MipLevels = 1;
    staging.ArraySize = 1;
    staging.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
    staging.SampleDesc.Count = 1;
    staging.Usage = D3D11_USAGE_STAGING;
    staging.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    if (FAILED(output->device->CreateTexture2D(&staging, nullptr, output->staging.out()))) return std::nullopt;
    output_ = std::move(output);
  }

  Output& output = *output_;
  DXGI_OUTDUPL_FRAME_INFO frame_info{};
  Com<IDXGIResource> resource;
  const HRESULT acquired = output.duplication->AcquireNextFrame(output.has_frame ? 0 : kFirstFrameMilliseconds,
                                                                &frame_info, resource.out());
  if (SUCCEEDED(acquired)) {
    Com<ID3D11Texture2D> frame;
    if (SUCCEEDED(resource->QueryInterface(__uuidof(ID3D11Texture2D), reinterpret_cast<void**>(frame.out())))) {
      output.context->CopyResource(output.staging.get(), frame.get());
      output.has_frame = true;
    }
    output.duplication->ReleaseFrame();
  } else if (acquired != DXGI_ERROR_WAIT_TIMEOUT) {
    // Access lost (a mode change, the secure desktop): made anew next time, GDI now.
    output_.reset();
    return std::nullopt;
  }
  if (!output.has_frame) return std::nullopt;

  D3D11_MAPPED_SUBRESOURCE mapped{};
  if (FAILED(output.context->Map(output.staging.get(), 0, D3D11_MAP_READ, 0, &mapped))) return std::nullopt;
  const std::size_t row_bytes = std::size_t{area.width} * 4;
  std::vector<std::uint8_t> rows(row_bytes * area.height);
  for (std::uint32_t y = 0; y < area.height; ++y) {
    std::memcpy(rows.data() + y * row_bytes, static_cast<const std::uint8_t*>(mapped.pData) + std::size_t{y} * mapped.RowPitch,
                row_bytes);
  }
  output.context->Unmap(output.staging.get(), 0);
  auto image = owned_rows(std::move(rows), area.width, area.height, row_bytes, PixelOrder::bgrx);
  if (!image) return std::nullopt;
  return std::move(*image);
}

}  // namespace zelvan::windows
