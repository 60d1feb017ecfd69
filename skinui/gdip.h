// The few GDI+ flat-API functions the toolkit uses, looked up in the
// process's GDI+ session module (gdiplus.dll from the system folder).
#pragma once
#include <windows.h>
#include <objidl.h>

namespace skinui {

using GpStatus = int;
struct GpRectF {
  float X, Y, Width, Height;
};
struct GpBitmapData {
  UINT Width, Height;
  INT Stride;
  INT PixelFormat;
  void* Scan0;
  UINT_PTR Reserved;
};
constexpr INT kPixelFormat32bppPARGB = 0x000E200B;
constexpr INT kPixelFormat32bppARGB = 0x0026200A;

struct Gdip {
  bool ok = false;
  GpStatus(WINAPI* CreateBitmapFromScan0)(INT, INT, INT, INT, BYTE*, void**);
  GpStatus(WINAPI* CreateBitmapFromStream)(IStream*, void**);
  GpStatus(WINAPI* GetImageGraphicsContext)(void*, void**);
  GpStatus(WINAPI* DeleteGraphics)(void*);
  GpStatus(WINAPI* DisposeImage)(void*);
  GpStatus(WINAPI* GetImageWidth)(void*, UINT*);
  GpStatus(WINAPI* GetImageHeight)(void*, UINT*);
  GpStatus(WINAPI* BitmapLockBits)(void*, const void*, UINT, INT, GpBitmapData*);
  GpStatus(WINAPI* BitmapUnlockBits)(void*, GpBitmapData*);
  GpStatus(WINAPI* SaveImageToFile)(void*, const WCHAR*, const CLSID*, const void*);
  GpStatus(WINAPI* SetTextRenderingHint)(void*, INT);
  GpStatus(WINAPI* SetClipRectI)(void*, INT, INT, INT, INT, INT);
  GpStatus(WINAPI* CreateFontFamilyFromName)(const WCHAR*, void*, void**);
  GpStatus(WINAPI* GetGenericFontFamilySansSerif)(void**);
  GpStatus(WINAPI* DeleteFontFamily)(void*);
  GpStatus(WINAPI* CreateFont)(const void*, float, INT, INT, void**);
  GpStatus(WINAPI* DeleteFont)(void*);
  GpStatus(WINAPI* StringFormatGetGenericTypographic)(void**);
  GpStatus(WINAPI* CloneStringFormat)(const void*, void**);
  GpStatus(WINAPI* SetStringFormatAlign)(void*, INT);
  GpStatus(WINAPI* SetStringFormatLineAlign)(void*, INT);
  GpStatus(WINAPI* SetStringFormatFlags)(void*, INT);
  GpStatus(WINAPI* SetStringFormatTrimming)(void*, INT);
  GpStatus(WINAPI* DeleteStringFormat)(void*);
  GpStatus(WINAPI* CreateSolidFill)(DWORD, void**);
  GpStatus(WINAPI* DeleteBrush)(void*);
  GpStatus(WINAPI* DrawString)(void*, const WCHAR*, INT, const void*, const GpRectF*, const void*,
                               const void*);
  GpStatus(WINAPI* MeasureString)(void*, const WCHAR*, INT, const void*, const GpRectF*,
                                  const void*, GpRectF*, INT*, INT*);
};

// Loaded once; ok is false when GDI+ is not available.
const Gdip& GdipApi();

// Decodes PNG, JPEG or BMP bytes into a premultiplied picture.
struct Picture;
bool DecodeImage(const void* data, size_t size, Picture* out);
// Renders an SVG document at a factor into a premultiplied picture with a
// transparent background; width = trunc(trunc(document width) * factor).
bool RenderSvg(const void* data, size_t size, double factor, Picture* out);
// Writes a premultiplied picture as PNG.
bool SavePng(const Picture& pic, const wchar_t* path);

}  // namespace skinui
