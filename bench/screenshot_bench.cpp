// The screenshot pipeline after capture, stage by stage and as the whole tool, on synthetic
// desktops (and full-frame photo-like pictures) of 2560 × 1600 and 3024 × 1964 pixels. Compares the
// resampler with its direct transcription and the PNG encoder with libpng at level 1, and reports
// the peak memory of one tool call against the captured frame.
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <malloc.h>
#include <png.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <map>
#include <new>

#include "../tests/support/pixel_rows.h"
#include "../tests/support/reference_resample.h"
#include "json/json_writer.h"
#include "native/clock.h"
#include "tools/display_mapping.h"
#include "image/base64.h"
#include "image/colour.h"
#include "image/png.h"
#include "image/resample.h"
#include "image/screenshot_png.h"
#include "tools/screenshot_tool.h"
#include "synthetic_desktop.h"

// Every allocation of the process is counted, so that a benchmark can read the peak.
namespace {
std::atomic<std::size_t> g_live_bytes{0};
std::atomic<std::size_t> g_peak_bytes{0};

void* counted_malloc(std::size_t n) {
  void* p = std::malloc(n);
  if (p != nullptr) {
    const std::size_t live = g_live_bytes += malloc_usable_size(p);
    std::size_t peak = g_peak_bytes.load();
    while (live > peak && !g_peak_bytes.compare_exchange_weak(peak, live)) {
    }
  }
  return p;
}
// Kept out of line: inlined into operator delete, GCC would take free() for a mismatch.
[[gnu::noinline]] void counted_free(void* p) {
  if (p == nullptr) return;
  g_live_bytes -= malloc_usable_size(p);
  std::free(p);
}
}  // namespace

void* operator new(std::size_t n) {
  if (void* p = counted_malloc(n)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { counted_free(p); }
void operator delete(void* p, std::size_t) noexcept { counted_free(p); }

namespace zelvan::bench {
namespace {

// The third size fits the 1400 limit and is only used where the unresampled path matters.
constexpr std::array<std::array<std::uint32_t, 2>, 3> kSizes = {
    {{2560, 1600}, {3024, 1964}, {1280, 800}}};
enum Kind { kDesktop = 0, kPhoto = 1 };

RgbaImage photo_frame(std::uint32_t w, std::uint32_t h) {
  Canvas canvas(w, h);
  Lcg rng(7);
  draw_photo(canvas, 0, 0, int(w), int(h), rng);
  return canvas.take();
}

// The captured frame, made once per size and kind.
const RgbaImage& frame(std::size_t size, int kind) {
  static std::map<std::pair<std::size_t, int>, RgbaImage> frames;
  auto [it, fresh] = frames.try_emplace({size, kind});
  if (fresh) {
    const auto [w, h] = kSizes[size];
    it->second = kind == kDesktop ? synthetic_desktop(w, h) : photo_frame(w, h);
  }
  return it->second;
}

ImageSize target_of(const RgbaImage& image) { return screenshot_size(image.width, image.height); }

RgbImage rgb_of(std::size_t size, int kind) {
  static std::map<std::pair<std::size_t, int>, RgbImage> cache;
  auto [it, fresh] = cache.try_emplace({size, kind});
  if (fresh) {
    const RgbaImage& source = frame(size, kind);
    const ImageSize t = target_of(source);
    it->second = resample_tent(rows_of(source), t.width, t.height);
  }
  return it->second;
}

const char* kernel_name(Kernel kernel) { return kernel == Kernel::avx2 ? " avx2" : " portable"; }

void label(benchmark::State& state, std::size_t size, int kind, const char* more = "") {
  state.SetLabel(std::to_string(kSizes[size][0]) + "x" + std::to_string(kSizes[size][1]) +
                 (kind == kDesktop ? " desktop" : " photo") + more);
}

void BM_ResampleReference(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  const RgbaImage& source = frame(size, kDesktop);
  const ImageSize t = target_of(source);
  for (auto _ : state)
    benchmark::DoNotOptimize(testing::reference_resample(source, t.width, t.height));
  label(state, size, kDesktop);
}

// Arguments: size, kernel (0 portable, 1 AVX2 where the processor has it).
Kernel kernel_of(benchmark::State& state, int argument) {
  return state.range(argument) == 0 ? Kernel::portable : fastest_kernel();
}

// The frame's rows as the capture of a display turned a quarter (a monitor on its side)
// delivers them: the picture is portrait, of the same pixels.
PixelRows rows_in(const RgbaImage& image, Orientation orientation) {
  PixelRows rows = rows_of(image);
  rows.orientation = orientation;
  return rows;
}

const char* orientation_name(Orientation orientation) {
  return orientation == Orientation::upright ? "" : " turned 90";
}

void resample(benchmark::State& state, Orientation orientation) {
  const auto size = static_cast<std::size_t>(state.range(0));
  const Kernel kernel = kernel_of(state, 1);
  const RgbaImage& source = frame(size, kDesktop);
  const PixelRows rows = rows_in(source, orientation);
  const ImageSize t = screenshot_size(rows.picture_width(), rows.picture_height());
  // An upright frame is not copied, so that its runs allocate as they always did.
  const auto expected =
      orientation == Orientation::upright
          ? testing::reference_resample(source, t.width, t.height)
          : testing::reference_resample(testing::turned(source, orientation), t.width, t.height);
  if (resample_tent(rows, t.width, t.height, kernel).pixels != testing::without_alpha(expected)) {
    state.SkipWithError("differs from the reference transcription");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(resample_tent(rows, t.width, t.height, kernel));
  label(state, size, kDesktop,
        (kernel_name(kernel) + std::string(orientation_name(orientation))).c_str());
}

void BM_Resample(benchmark::State& state) { resample(state, Orientation::upright); }
void BM_ResampleTurned(benchmark::State& state) { resample(state, Orientation::turned_90); }

// The copy of a frame that fits, as B,G,R,X rows become R,G,B.
void copy_rows(benchmark::State& state, Orientation orientation) {
  const auto size = static_cast<std::size_t>(state.range(0));
  const Kernel kernel = kernel_of(state, 1);
  const RgbaImage& source = frame(size, kDesktop);
  const PixelRows rows = rows_in(source, orientation);
  std::vector<std::uint8_t> rgb(std::size_t{source.width} * source.height * 3);
  for (auto _ : state) {
    copy_rgb_rows(rows, 0, rows.picture_height(), rgb.data(), kernel);
    benchmark::DoNotOptimize(rgb.data());
  }
  label(state, size, kDesktop,
        (kernel_name(kernel) + std::string(orientation_name(orientation))).c_str());
}

void BM_CopyRgbRows(benchmark::State& state) { copy_rows(state, Orientation::upright); }
void BM_CopyRgbRowsTurned(benchmark::State& state) { copy_rows(state, Orientation::turned_90); }

void BM_FilterRows(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  const int kind = static_cast<int>(state.range(1));
  const Kernel kernel = kernel_of(state, 2);
  const RgbImage rgb = rgb_of(size, kind);
  for (auto _ : state) benchmark::DoNotOptimize(filter_rows(rgb, kernel));
  label(state, size, kind, kernel_name(kernel));
}

void BM_EncodePng(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  const int kind = static_cast<int>(state.range(1));
  const RgbImage rgb = rgb_of(size, kind);
  std::size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    RgbImage copy = rgb;
    state.ResumeTiming();
    auto png = encode_png(std::move(copy));
    bytes = png->size();
    benchmark::DoNotOptimize(png);
  }
  state.counters["png_bytes"] = static_cast<double>(bytes);
  label(state, size, kind);
}

// libpng at zlib level 1 with every filter allowed, into memory.
std::vector<std::uint8_t> libpng_encode(const RgbImage& image) {
  std::vector<std::uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t n) {
        auto* v = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(p));
        v->insert(v->end(), data, data + n);
      },
      nullptr);
  png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
  png_write_info(png, info);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    png_write_row(png, image.pixels.data() + std::size_t{y} * image.row_bytes());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

void BM_EncodePngLibpng(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  const int kind = static_cast<int>(state.range(1));
  const RgbImage rgb = rgb_of(size, kind);
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto png = libpng_encode(rgb);
    bytes = png.size();
    benchmark::DoNotOptimize(png);
  }
  state.counters["png_bytes"] = static_cast<double>(bytes);
  label(state, size, kind);
}

void BM_Base64(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  const auto png = *encode_png(rgb_of(size, kDesktop));
  for (auto _ : state) benchmark::DoNotOptimize(base64_encode(png));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * png.size()));
  label(state, size, kDesktop);
}

// One display whose capture hands over a prepared frame, read in place.
class BenchDesktop final : public Desktop {
 public:
  DisplayInfo display;
  const RgbaImage* frame = nullptr;

  std::string os_name() const override { return "linux"; }
  std::expected<std::vector<std::uint32_t>, std::string> active_display_ids() override {
    return std::vector<std::uint32_t>{1};
  }
  std::expected<std::vector<DisplayInfo>, std::string> list_displays() override {
    return std::vector<DisplayInfo>{display};
  }
  std::expected<CapturedImage, std::string> capture_display(std::uint32_t) override {
    return CapturedImage{frame->width, frame->height, frame->row_bytes(), PixelOrder::rgbx,
                         frame->pixels, nullptr, {}};
  }
  std::expected<std::vector<WindowRecord>, std::string> enumerate_windows() override { return {}; }
  std::expected<void, std::string> bring_app_to_front(const WindowRecord&) override { return {}; }
  bool screen_recording_granted() override { return true; }
  bool accessibility_granted() override { return true; }
  bool request_screen_recording() override { return true; }
  bool request_accessibility() override { return true; }
  std::expected<std::unique_ptr<InputBackend>, std::string> open_input() override {
    return std::unexpected("no input");
  }
};

// A server on a Retina-like display whose captures read one prepared frame.
struct ToolBench {
  StopRequest stop;
  SystemClock clock{stop};
  BenchDesktop desktop;
  ServerState server{desktop, clock};
  const JsonValue arguments = JsonValue::object({});
  const RgbaImage& source;

  ToolBench(std::size_t size, int kind) : source(frame(size, kind)) {
    desktop.frame = &source;
    desktop.display =
        DisplayInfo{.name = "Bench",
                    .bounds = {.width = source.width / 2, .height = source.height / 2},
                    .physical_width = source.width,
                    .physical_height = source.height,
                    .scale_factor = 2.0f,
                    .is_primary = true};
  }
};

void screenshot_png(benchmark::State& state, Orientation orientation) {
  const auto size = static_cast<std::size_t>(state.range(0));
  const int kind = static_cast<int>(state.range(1));
  const PixelRows rows = rows_in(frame(size, kind), orientation);
  const ImageSize t = screenshot_size(rows.picture_width(), rows.picture_height());
  ScreenshotEncoder encoder;
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto png = encoder.encode(rows, t.width, t.height);
    bytes = png->size();
    benchmark::DoNotOptimize(png);
  }
  state.counters["png_bytes"] = static_cast<double>(bytes);
  label(state, size, kind, orientation_name(orientation));
}

void BM_ScreenshotPng(benchmark::State& state) { screenshot_png(state, Orientation::upright); }
void BM_ScreenshotPngTurned(benchmark::State& state) {
  screenshot_png(state, Orientation::turned_90);
}

// The whole tool after capture: choice, pipeline, mapping, information text, Base64.
void BM_ScreenshotTool(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  const int kind = static_cast<int>(state.range(1));
  ToolBench bench(size, kind);
  for (auto _ : state) {
    auto outcome = screenshot_tool(bench.server, bench.arguments);
    if (!outcome) {
      state.SkipWithError(outcome.error().c_str());
      break;
    }
    benchmark::DoNotOptimize(outcome);
  }
  label(state, size, kind);
}

// The tool plus its reply as the client receives it: the result as JSON, written as text.
void BM_ScreenshotReplyLine(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  const int kind = static_cast<int>(state.range(1));
  ToolBench bench(size, kind);
  std::size_t line_bytes = 0;
  for (auto _ : state) {
    auto outcome = screenshot_tool(bench.server, bench.arguments);
    if (!outcome) {
      state.SkipWithError(outcome.error().c_str());
      break;
    }
    const std::string line = to_json(tool_result_json(std::move(*outcome)));
    line_bytes = line.size();
    benchmark::DoNotOptimize(line);
  }
  state.counters["line_bytes"] = static_cast<double>(line_bytes);
  label(state, size, kind);
}

// Peak memory that one tool call allocates beyond what was live before it (the captured
// frame, handed to the tool, counts as already there), as a multiple of the frame.
void BM_ScreenshotToolPeakMemory(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  const int kind = static_cast<int>(state.range(1));
  ToolBench bench(size, kind);
  double ratio = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::size_t frame_bytes = bench.source.pixels.size();
    const std::size_t before = g_live_bytes.load();
    g_peak_bytes = before;
    state.ResumeTiming();
    auto outcome = screenshot_tool(bench.server, bench.arguments);
    if (!outcome) {
      state.SkipWithError(outcome.error().c_str());
      break;
    }
    benchmark::DoNotOptimize(outcome);
    ratio = static_cast<double>(g_peak_bytes.load() - before) / static_cast<double>(frame_bytes);
  }
  state.counters["peak_extra_per_frame"] = ratio;
  label(state, size, kind);
}

void sizes(benchmark::internal::Benchmark* b) { b->Arg(0)->Arg(1); }
void sizes_and_kinds(benchmark::internal::Benchmark* b) {
  for (int size : {0, 1})
    for (int kind : {kDesktop, kPhoto}) b->Args({size, kind});
}
void sizes_and_kernels(benchmark::internal::Benchmark* b) {
  for (int size : {0, 1})
    for (int kernel : {0, 1}) b->Args({size, kernel});
}
void sizes_kinds_and_kernels(benchmark::internal::Benchmark* b) {
  for (int size : {0, 1})
    for (int kind : {kDesktop, kPhoto})
      for (int kernel : {0, 1}) b->Args({size, kind, kernel});
}

BENCHMARK(BM_ResampleReference)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Resample)->Apply(sizes_and_kernels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResampleTurned)->Apply(sizes_and_kernels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyRgbRows)->Args({2, 0})->Args({2, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyRgbRowsTurned)->Args({2, 0})->Args({2, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterRows)->Apply(sizes_kinds_and_kernels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodePng)->Apply(sizes_and_kinds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodePngLibpng)->Apply(sizes_and_kinds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Base64)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenshotPng)
    ->Apply(sizes_and_kinds)
    ->Args({2, kDesktop})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenshotPngTurned)
    ->Apply(sizes_and_kinds)
    ->Args({2, kDesktop})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenshotTool)->Apply(sizes_and_kinds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenshotReplyLine)->Apply(sizes_and_kinds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenshotToolPeakMemory)
    ->Apply(sizes_and_kinds)
    ->Args({2, kDesktop})
    ->Args({2, kPhoto})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelvan::bench

int main(int argc, char** argv) {
  // libdeflate allocates with malloc; route it through the counter as well.
  libdeflate_set_memory_allocator(counted_malloc, counted_free);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
