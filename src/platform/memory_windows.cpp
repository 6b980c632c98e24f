#include <windows.h>
// After windows.h, which it needs.
#include <dxgi.h>

#include "platform/memory.hpp"

namespace kelo::platform {

namespace {

// The largest dedicated memory of the hardware graphics adapters DXGI lists (the software
// renderer has none of its own and is passed over).
std::optional<std::uint64_t> graphics_memory() {
  IDXGIFactory1* factory = nullptr;
  if (FAILED(::CreateDXGIFactory1(__uuidof(IDXGIFactory1), reinterpret_cast<void**>(&factory)))) {
    return std::nullopt;
  }
  std::optional<std::uint64_t> largest;
  IDXGIAdapter1* adapter = nullptr;
  for (UINT i = 0; factory->EnumAdapters1(i, &adapter) != DXGI_ERROR_NOT_FOUND; ++i) {
    DXGI_ADAPTER_DESC1 description{};
    if (SUCCEEDED(adapter->GetDesc1(&description)) &&
        !(description.Flags & DXGI_ADAPTER_FLAG_SOFTWARE) && description.DedicatedVideoMemory > 0) {
      const auto bytes = static_cast<std::uint64_t>(description.DedicatedVideoMemory);
      if (!largest || bytes > *largest) largest = bytes;
    }
    adapter->Release();
  }
  factory->Release();
  return largest;
}

}  // namespace

// Windows tells its memory through calls, not files: `root` has no part here.
std::optional<MemoryFacts> memory_facts(const std::filesystem::path&) {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof(status);
  if (!::GlobalMemoryStatusEx(&status) || status.ullTotalPhys == 0) return std::nullopt;
  return MemoryFacts{status.ullTotalPhys, graphics_memory()};
}

}  // namespace kelo::platform
