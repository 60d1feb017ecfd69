// Internals of the paint manager shared by its source files; not part of the
// toolkit's interface (uilib.h).
#pragma once
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "uilib.h"
#include "winhandles.h"

namespace skinui {

// Posted once per batch of invalidations; the paint runs when it arrives.
constexpr UINT kRepaintMsg = WM_APP + 0x3A1;
// Window timer of the tooltip delay; control timers start at 0x1000.
constexpr UINT_PTR kTipTimer = 1;

// A control's timer id mapped to the window timer that carries it.
struct ControlTimer {
  CControlUI* control;
  UINT id;
  UINT_PTR native;
};

// A 32-bit top-down DIB section selected into a memory DC of its own.
struct Dib {
  zin::UniqueGdi<HBITMAP> bmp;
  zin::UniqueMemDC dc;  // declared last, so it ends before the bitmap it holds
  uint32_t* px = nullptr;
  explicit operator bool() const { return px && dc; }
};
// An empty Dib when the bitmap or its DC cannot be made.
Dib MakeDib(int width, int height);

// Builds one event for a control and delivers it; every event carries the
// time it was made.
void SendEvent(CControlUI* to, int type, POINT pt = POINT{0, 0}, WPARAM wParam = 0, LPARAM lParam = 0,
               WORD keys = 0);

struct CPaintManagerUI::State {
  HWND hWnd = nullptr;
  HWND hShadow = nullptr;
  HWND hToolTip = nullptr;
  CControlUI* pRoot = nullptr;
  CControlUI* pFocus = nullptr;
  CControlUI* pHot = nullptr;
  CControlUI* pPushed = nullptr;
  std::vector<INotifyUI*> notifiers;
  std::vector<IMessageFilterUI*> filters;
  std::map<std::wstring, CControlUI*> names;
  std::vector<CControlUI*> tabStops;
  int lastTab = -1;

  int dpi = 96;
  SIZE szInitRaw{0, 0}, szInit{0, 0}, szMinRaw{0, 0};
  RECT rcCaptionRaw{0, 0, 0, 0}, rcCaption{0, 0, 0, 0};
  bool bLayered = false, bShowShadow = false, bAutoDpi = false, bNormalTab = true;
  bool bKillFocusButtonUp = true, bGdiplusText = false;
  int iTextHint = 0;
  DWORD dwTipBk = 0xFFFFFFE1, dwTipText = 0xFF000000, dwDefaultTextColor = 0xFF000000;

  std::map<int, TFontInfo> fonts;
  std::map<std::pair<int, std::wstring>, void*> gdipFonts;  // (id, family)
  std::map<std::pair<void*, std::wstring>, SIZE> measure;     // (font, text)
  int fontScale = 0;

  std::vector<ControlTimer> timers;
  UINT_PTR nextTimer = 0x1000;

  // Canvas and dirty area.
  Dib dib;  // the window's canvas; none off-screen
  PixelView canvas;
  Picture offscreen;
  RECT rcDirty{0, 0, 0, 0};
  bool bUpdateNeeded = true, bPaintPosted = false;
  double lastPaintMs = 0;
  int paintCount = 0;
  bool bMouseTracking = false;
  POINT ptLastMouse{-1, -1};
  UINT_PTR tipTimer = 0;
  CControlUI* pTipControl = nullptr;
  Picture shadowPic;
  SIZE shadowFor{0, 0};
  CAccessibleRoot* pAccessible = nullptr;
};

}  // namespace skinui
