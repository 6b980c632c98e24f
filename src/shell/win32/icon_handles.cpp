#include "shell/win32/icon_handles.hpp"

#include <wincodec.h>
#include <wrl/client.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace kelo::win32 {

using Microsoft::WRL::ComPtr;

namespace {

// The image's premultiplied BGRA pixels at `width` × `height`; empty when it cannot be decoded.
std::vector<unsigned char> decoded(const unsigned char* png, std::size_t size, UINT width,
                                   UINT height, UINT& source_width, UINT& source_height) {
  ComPtr<IWICImagingFactory> factory;
  if (FAILED(::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&factory)))) {
    return {};
  }
  ComPtr<IWICStream> stream;
  ComPtr<IWICBitmapDecoder> decoder;
  ComPtr<IWICBitmapFrameDecode> frame;
  if (FAILED(factory->CreateStream(&stream)) ||
      FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(png), static_cast<DWORD>(size))) ||
      FAILED(factory->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnLoad,
                                              &decoder)) ||
      FAILED(decoder->GetFrame(0, &frame)) ||
      FAILED(frame->GetSize(&source_width, &source_height))) {
    return {};
  }
  if (width == 0 || height == 0) return {};
  ComPtr<IWICBitmapScaler> scaler;
  ComPtr<IWICFormatConverter> converter;
  if (FAILED(factory->CreateBitmapScaler(&scaler)) ||
      FAILED(scaler->Initialize(frame.Get(), width, height, WICBitmapInterpolationModeFant)) ||
      FAILED(factory->CreateFormatConverter(&converter)) ||
      FAILED(converter->Initialize(scaler.Get(), GUID_WICPixelFormat32bppPBGRA,
                                   WICBitmapDitherTypeNone, nullptr, 0,
                                   WICBitmapPaletteTypeCustom))) {
    return {};
  }
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4);
  if (FAILED(converter->CopyPixels(nullptr, width * 4, static_cast<UINT>(pixels.size()),
                                   pixels.data()))) {
    return {};
  }
  return pixels;
}

}  // namespace

HICON make_icon(const unsigned char* png, std::size_t size, int side) {
  if (side <= 0) return nullptr;
  UINT source_width = 0, source_height = 0;
  // Once for the source's size, then at the size that fits the square.
  decoded(png, size, 0, 0, source_width, source_height);
  if (source_width == 0 || source_height == 0) return nullptr;
  const double scale =
      std::min(static_cast<double>(side) / source_width, static_cast<double>(side) / source_height);
  const UINT width = std::max(1u, static_cast<UINT>(source_width * scale + 0.5));
  const UINT height = std::max(1u, static_cast<UINT>(source_height * scale + 0.5));
  const auto pixels = decoded(png, size, width, height, source_width, source_height);
  if (pixels.empty()) return nullptr;

  BITMAPV5HEADER header{};
  header.bV5Size = sizeof header;
  header.bV5Width = side;
  header.bV5Height = -side;  // top-down rows
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;
  void* bits = nullptr;
  HDC screen = ::GetDC(nullptr);
  HBITMAP color = ::CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS,
                                     &bits, nullptr, 0);
  ::ReleaseDC(nullptr, screen);
  if (color == nullptr) return nullptr;
  auto* canvas = static_cast<unsigned char*>(bits);
  std::memset(canvas, 0, static_cast<std::size_t>(side) * side * 4);
  const UINT left = (side - width) / 2, top = (side - height) / 2;
  for (UINT row = 0; row < height; ++row) {
    std::memcpy(canvas + ((top + row) * side + left) * 4, pixels.data() + row * width * 4,
                width * 4);
  }
  // The alpha channel draws the icon; an all-clear mask leaves it alone.
  const std::vector<unsigned char> clear(static_cast<std::size_t>((side + 15) / 16) * 2 * side, 0);
  HBITMAP mask = ::CreateBitmap(side, side, 1, 1, clear.data());
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmColor = color;
  info.hbmMask = mask;
  HICON icon = ::CreateIconIndirect(&info);
  ::DeleteObject(color);
  ::DeleteObject(mask);
  return icon;
}

}  // namespace kelo::win32
