// skinui: a small skinned-window toolkit. Windows are built from XML layouts
// held in an in-memory ZIP package, painted into a 32-bit bitmap and shown
// as layered windows with per-pixel alpha.
#pragma once
#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "portable/imagestring.h"
#include "portable/layoutmath.h"
#include "portable/raster.h"

namespace skinui {

class CControlUI;
class CPaintManagerUI;
class CRenderContext;
class CAccessibleRoot;

// ---- events and notifications ------------------------------------------------
enum EventType {
  UIEVENT_MOUSEMOVE = 1,
  UIEVENT_MOUSEENTER,
  UIEVENT_MOUSELEAVE,
  UIEVENT_BUTTONDOWN,
  UIEVENT_BUTTONUP,
  UIEVENT_DBLCLICK,
  UIEVENT_KEYDOWN,
  UIEVENT_CHAR,
  UIEVENT_SETFOCUS,
  UIEVENT_KILLFOCUS,
  UIEVENT_TIMER,
  UIEVENT_SETCURSOR,
};

struct TEventUI {
  int Type = 0;
  CControlUI* pSender = nullptr;
  DWORD dwTimestamp = 0;
  POINT ptMouse{0, 0};
  WPARAM wParam = 0;  // key code, character or timer id
  LPARAM lParam = 0;
  WORD wKeyState = 0;  // MK_* flags
};

struct TNotifyUI {
  std::wstring sType;
  CControlUI* pSender = nullptr;
  DWORD dwTimestamp = 0;
  POINT ptMouse{0, 0};
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

class INotifyUI {
 public:
  virtual ~INotifyUI() = default;
  virtual void Notify(TNotifyUI& msg) = 0;
};

class IMessageFilterUI {
 public:
  virtual ~IMessageFilterUI() = default;
  virtual LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) = 0;
};

class IDialogBuilderCallback {
 public:
  virtual ~IDialogBuilderCallback() = default;
  // A control for an element the builder does not know; nullptr if none.
  virtual CControlUI* CreateControl(LPCWSTR pstrClass) = 0;
};

class IQueryControlText {
 public:
  virtual ~IQueryControlText() = default;
  // Replacement for a control's text attribute, or nullptr to keep it.
  virtual LPCWSTR QueryControlText(LPCWSTR lpstrId, LPCWSTR lpstrType) = 0;
};

// Notification map: a static table of (type, control name, handler); an empty
// name matches every control.
class CNotifyPump {
 public:
  virtual ~CNotifyPump() = default;
  using Handler = void (CNotifyPump::*)(TNotifyUI&);
  struct Entry {
    const wchar_t* type;
    const wchar_t* name;
    Handler handler;
  };
  virtual const Entry* GetNotifyMap() const { return nullptr; }
  // Calls the first handler matching the notification; true when one ran.
  bool LoopDispatch(TNotifyUI& msg);
};

#define SKINUI_DECLARE_NOTIFY_MAP() const ::skinui::CNotifyPump::Entry* GetNotifyMap() const override;
#define SKINUI_BEGIN_NOTIFY_MAP(cls)                                  \
  const ::skinui::CNotifyPump::Entry* cls::GetNotifyMap() const {     \
    using ThisClass = cls;                                            \
    static const ::skinui::CNotifyPump::Entry kMap[] = {
#define SKINUI_NOTIFY(type, name, fn) \
  {type, name, static_cast<::skinui::CNotifyPump::Handler>(&ThisClass::fn)},
#define SKINUI_END_NOTIFY_MAP() \
  {nullptr, nullptr, nullptr}}; \
  return kMap;                  \
  }

// ---- fonts and images --------------------------------------------------------
struct TFontInfo {
  std::wstring face;
  int size = 12;  // pixels at 100 %
  bool bold = false, underline = false, italic = false;
  bool shared = false;
};

// A decoded picture (premultiplied BGRA), cached by name and scale.
struct TImageInfo {
  Picture pic;
  bool ok = false;
};

// ---- controls ----------------------------------------------------------------
enum ControlState : unsigned {
  UISTATE_HOT = 1,
  UISTATE_PUSHED = 2,
  UISTATE_FOCUSED = 4,
  UISTATE_CAPTURED = 8,
};

class CControlUI {
 public:
  CControlUI();
  virtual ~CControlUI();

  virtual LPCWSTR GetClass() const { return L"ControlUI"; }
  // Class names of this control and its bases, for FindSubControlsByClass.
  virtual bool IsClass(LPCWSTR name) const;

  const std::wstring& GetName() const { return m_sName; }
  void SetName(const std::wstring& n) { m_sName = n; }
  virtual std::wstring GetText() const { return m_sText; }
  virtual void SetText(const std::wstring& text);
  const std::wstring& GetUserData() const { return m_sUserData; }
  void SetUserData(const std::wstring& s) { m_sUserData = s; }
  const std::wstring& GetToolTip() const { return m_sToolTip; }
  void SetToolTip(const std::wstring& s) { m_sToolTip = s; }
  int GetTag() const { return m_iTag; }
  void SetTag(int tag) { m_iTag = tag; }
  void SetBkImage(const std::wstring& image);
  const std::wstring& GetBkImage() const { return m_sBkImage; }
  void SetBkColor(DWORD argb);

  virtual bool IsVisible() const;  // this control and all its parents are visible
  bool IsOwnVisible() const { return m_bVisible; }
  virtual void SetVisible(bool visible = true);
  bool IsEnabled() const { return m_bEnabled; }
  virtual void SetEnabled(bool enabled = true);
  bool IsFocused() const;
  void SetFocus();
  bool IsTabStop() const { return m_bTabSupport; }
  virtual bool IsMouseEnabled() const { return false; }  // takes clicks (blocks the caption)
  unsigned GetState() const { return m_uState; }

  // Timers arrive as "timer" notifications from this control, id in wParam.
  bool SetTimer(UINT id, UINT elapse_ms);
  void KillTimer(UINT id);

  CControlUI* GetParent() const { return m_pParent; }
  CPaintManagerUI* GetManager() const { return m_pManager; }
  virtual void SetManager(CPaintManagerUI* pm, CControlUI* parent, bool init);
  virtual void Init();

  const RECT& GetPos() const { return m_rcItem; }
  virtual void SetPos(const RECT& rc);
  // Fixed sizes and paddings as written in the layout (unscaled).
  int GetFixedWidth() const { return m_cxyFixed.cx; }
  int GetFixedHeight() const { return m_cxyFixed.cy; }
  void SetFixedWidth(int cx) { m_cxyFixed.cx = cx; NeedParentUpdate(); }
  void SetFixedHeight(int cy) { m_cxyFixed.cy = cy; NeedParentUpdate(); }
  RECT GetPadding() const { return m_rcPadding; }
  void SetPadding(const RECT& rc) { m_rcPadding = rc; NeedParentUpdate(); }
  bool IsFloat() const { return m_bFloat; }
  // Layout item of this control at the manager's scale.
  virtual LayoutItem GetLayoutItem();

  virtual void SetAttribute(LPCWSTR name, LPCWSTR value);
  // Attributes the control does not read, kept as written.
  std::wstring GetCustomAttribute(LPCWSTR name) const;

  virtual void DoEvent(TEventUI& event);
  virtual void DoPaint(CRenderContext& rc, const RECT& clip);
  virtual void PaintBkColor(CRenderContext& rc);
  virtual void PaintBkImage(CRenderContext& rc);
  virtual void PaintStatusImage(CRenderContext&) {}
  virtual void PaintText(CRenderContext&) {}
  bool DrawImage(CRenderContext& rc, const std::wstring& image);

  virtual CControlUI* FindControlAt(POINT pt);
  virtual void ForEach(const std::function<void(CControlUI*)>& fn) { fn(this); }

  void Invalidate();
  void NeedUpdate();
  void NeedParentUpdate();

  // Accessibility.
  virtual DWORD GetAccRole() const;
  virtual std::wstring GetAccValue() const { return std::wstring(); }
  virtual DWORD GetAccState() const;

 protected:
  CPaintManagerUI* m_pManager = nullptr;
  CControlUI* m_pParent = nullptr;
  std::wstring m_sName, m_sText, m_sUserData, m_sToolTip, m_sBkImage;
  DWORD m_dwBkColor = 0;
  RECT m_rcItem{0, 0, 0, 0};
  RECT m_rcPadding{0, 0, 0, 0};
  RECT m_rcFloatPos{0, 0, 0, 0};
  unsigned m_uFloatAlign = 0;
  SIZE m_cxyFixed{0, 0};
  bool m_bVisible = true, m_bEnabled = true, m_bFloat = false;
  bool m_bHorzCenter = false, m_bVertCenter = false;
  bool m_bTabSupport = false;
  int m_iTag = 0;
  unsigned m_uState = 0;
  std::map<std::wstring, std::wstring> m_custom;
};

class CContainerUI : public CControlUI {
 public:
  ~CContainerUI() override;
  LPCWSTR GetClass() const override { return L"ContainerUI"; }
  bool IsClass(LPCWSTR name) const override;

  bool Add(CControlUI* child);
  int GetCount() const { return int(m_items.size()); }
  CControlUI* GetItemAt(int i) const;
  int GetItemIndex(CControlUI* c) const;

  CControlUI* FindSubControl(const std::wstring& name);
  void SetManager(CPaintManagerUI* pm, CControlUI* parent, bool init) override;
  void SetPos(const RECT& rc) override;
  void SetAttribute(LPCWSTR name, LPCWSTR value) override;
  void DoPaint(CRenderContext& rc, const RECT& clip) override;
  CControlUI* FindControlAt(POINT pt) override;
  void ForEach(const std::function<void(CControlUI*)>& fn) override;
  RECT GetInset() const;  // scaled unless DPIInset is false
  // Accessibility: a container's value is its background image string.
  std::wstring GetAccValue() const override { return m_sBkImage; }

 protected:
  virtual LayoutKind GetLayoutKind() const { return LayoutKind::kStack; }
  std::vector<CControlUI*> m_items;
  RECT m_rcInset{0, 0, 0, 0};
  bool m_bDpiInset = true;
};

class CVerticalLayoutUI : public CContainerUI {
 public:
  LPCWSTR GetClass() const override { return L"VerticalLayoutUI"; }
  bool IsClass(LPCWSTR name) const override;

 protected:
  LayoutKind GetLayoutKind() const override { return LayoutKind::kVertical; }
};

class CHorizontalLayoutUI : public CContainerUI {
 public:
  LPCWSTR GetClass() const override { return L"HorizontalLayoutUI"; }
  bool IsClass(LPCWSTR name) const override;

 protected:
  LayoutKind GetLayoutKind() const override { return LayoutKind::kHorizontal; }
};

class CTabLayoutUI : public CContainerUI {
 public:
  LPCWSTR GetClass() const override { return L"TabLayoutUI"; }
  bool IsClass(LPCWSTR name) const override;
  int GetCurSel() const { return m_iCurSel; }
  bool SelectItem(int index, bool notify = true);
  bool SelectItem(CControlUI* control, bool notify = true);
  void SetAttribute(LPCWSTR name, LPCWSTR value) override;
  void Init() override;

 private:
  int m_iCurSel = 0;
};

class CLabelUI : public CControlUI {
 public:
  LPCWSTR GetClass() const override { return L"LabelUI"; }
  bool IsClass(LPCWSTR name) const override;
  void SetAttribute(LPCWSTR name, LPCWSTR value) override;
  void SetText(const std::wstring& text) override;
  void PaintText(CRenderContext& rc) override;
  LayoutItem GetLayoutItem() override;
  void SetTextColor(DWORD argb) { m_dwTextColor = argb; Invalidate(); }
  int GetFont() const { return m_iFont; }
  UINT GetTextStyle() const { return m_uTextStyle; }
  RECT GetTextPadding() const;  // scaled
  DWORD GetAccRole() const override;

 protected:
  virtual int CurrentFont() const { return m_iFont; }
  DWORD m_dwTextColor = 0xFF000000, m_dwDisabledTextColor = 0xFFA7A6AA;
  int m_iFont = -1;
  UINT m_uTextStyle = DT_VCENTER | DT_SINGLELINE;
  RECT m_rcTextPadding{0, 0, 0, 0};
  bool m_bAutoCalcWidth = false;
};

class CButtonUI : public CLabelUI {
 public:
  CButtonUI();
  LPCWSTR GetClass() const override { return L"ButtonUI"; }
  bool IsClass(LPCWSTR name) const override;
  bool IsMouseEnabled() const override { return true; }
  void SetAttribute(LPCWSTR name, LPCWSTR value) override;
  void DoEvent(TEventUI& event) override;
  void PaintStatusImage(CRenderContext& rc) override;
  void SetEnabled(bool enabled = true) override;
  virtual bool Activate();  // click
  DWORD GetAccRole() const override;

 protected:
  int CurrentFont() const override;
  std::wstring m_sNormalImage, m_sHotImage, m_sPushedImage, m_sFocusedImage, m_sDisabledImage;
  DWORD m_dwHotTextColor = 0, m_dwPushedTextColor = 0;
  int m_iHotFont = -1;
};

class COptionUI : public CButtonUI {
 public:
  LPCWSTR GetClass() const override { return L"OptionUI"; }
  bool IsClass(LPCWSTR name) const override;
  bool IsSelected() const { return m_bSelected; }
  virtual void Selected(bool selected, bool notify = true);
  bool Activate() override;
  void SetAttribute(LPCWSTR name, LPCWSTR value) override;
  void PaintStatusImage(CRenderContext& rc) override;
  DWORD GetAccRole() const override;
  DWORD GetAccState() const override;

 protected:
  bool m_bSelected = false;
  std::wstring m_sGroup;
  std::wstring m_sSelectedImage, m_sSelectedHotImage, m_sSelectedPushedImage;
};

class CProgressUI : public CLabelUI {
 public:
  LPCWSTR GetClass() const override { return L"ProgressUI"; }
  bool IsClass(LPCWSTR name) const override;
  int GetMinValue() const { return m_nMin; }
  int GetMaxValue() const { return m_nMax; }
  int GetValue() const { return m_nValue; }
  void SetMinValue(int v) { m_nMin = v; Invalidate(); }
  void SetMaxValue(int v) { m_nMax = v; Invalidate(); }
  // A value outside min..max is ignored.
  void SetValue(int v);
  void SetAttribute(LPCWSTR name, LPCWSTR value) override;
  void PaintStatusImage(CRenderContext& rc) override;
  std::wstring GetAccValue() const override;
  DWORD GetAccRole() const override;

 private:
  int m_nMin = 0, m_nMax = 100, m_nValue = 0;
  std::wstring m_sForeImage;
};

// Single-line editor drawn by the toolkit.
class CRichEditUI : public CLabelUI {
 public:
  CRichEditUI();
  LPCWSTR GetClass() const override { return L"RichEditUI"; }
  bool IsClass(LPCWSTR name) const override;
  bool IsMouseEnabled() const override { return true; }
  bool IsWantTab() const { return m_bWantTab; }
  void SetText(const std::wstring& text) override;
  void SetAttribute(LPCWSTR name, LPCWSTR value) override;
  void DoEvent(TEventUI& event) override;
  void PaintStatusImage(CRenderContext& rc) override;
  void PaintText(CRenderContext& rc) override;
  RECT GetEditTextPadding() const;
  void SetSel(int start, int end);
  int GetSelStart() const { return std::min(m_iAnchor, m_iCaret); }
  int GetSelEnd() const { return std::max(m_iAnchor, m_iCaret); }
  void ReplaceSel(const std::wstring& text);
  std::wstring GetAccValue() const override;
  DWORD GetAccRole() const override;

 private:
  int HitChar(int x);
  void EnsureCaretVisible();
  void CaretMoved(bool extend, int pos);
  bool Copy();
  bool Paste();
  bool m_bWantTab = true, m_bWantReturn = false, m_bCaretFollowTextColor = false;
  bool m_bDpiTextPadding = false, m_bAutoSelAll = false, m_bReadOnly = false;
  bool m_bCaretOn = false, m_bMouseSelecting = false;
  int m_iCaret = 0, m_iAnchor = 0, m_iScroll = 0;
  int m_iLimit = 260;
  std::wstring m_sHotImage, m_sFocusedImage, m_sNormalImage, m_sDisabledImage;
};

// ---- paint context -------------------------------------------------------------
class CRenderContext {
 public:
  CRenderContext(CPaintManagerUI* pm, const PixelView& view, const RECT& clip);
  ~CRenderContext();
  CPaintManagerUI* manager() const { return m_pm; }
  const PixelView& view() const { return m_view; }
  RECT clip() const { return m_clip; }
  // Clip to rc intersected with the current clip; returns the old clip.
  RECT PushClip(const RECT& rc);
  void PopClip(const RECT& old) { m_clip = old; m_dirtyGraphicsClip = true; }
  void FillRect(const RECT& rc, DWORD argb);
  // Draws an image attribute string into the control rectangle rc.
  bool DrawImageString(const RECT& rc, const std::wstring& image);
  void DrawText(const RECT& rc, const std::wstring& text, int font, DWORD argb, UINT style);

 private:
  void* Graphics();
  CPaintManagerUI* m_pm;
  PixelView m_view;
  RECT m_clip;
  void* m_bitmap = nullptr;
  void* m_graphics = nullptr;
  bool m_dirtyGraphicsClip = true;
};

// ---- the paint manager -----------------------------------------------------------
class CPaintManagerUI {
 public:
  CPaintManagerUI();
  ~CPaintManagerUI();

  // Process level.
  static void SetInstance(HINSTANCE instance);
  static HINSTANCE GetInstance();
  // The skin package from memory (copied); all later names resolve inside it.
  static bool SetResourceZip(LPCVOID data, unsigned size, LPCWSTR password = nullptr);
  // Or a folder on disk (for development).
  static void SetResourcePath(LPCWSTR path);
  static bool LoadResource(const std::wstring& name, std::vector<uint8_t>* out);
  static bool ResourceExists(const std::wstring& name);
  // The language tag whose pictures ("Image/<tag>/X.png") replace the plain
  // ones where the package has them; empty: the plain pictures.
  static void SetImageLanguage(const std::wstring& tag);
  static const std::wstring& GetImageLanguage();
  static void SetAllDPI(int dpi);
  static int GetAllDPI();
  static void MessageLoop();
  static bool TranslateMessage(const MSG* msg);
  static void Term();

  // Window level.
  void Init(HWND hwnd);
  HWND GetPaintWindow() const;
  bool AttachDialog(CControlUI* root);
  CControlUI* GetRoot() const;
  void AddNotifier(INotifyUI* n);
  void RemoveNotifier(INotifyUI* n);
  void AddMessageFilter(IMessageFilterUI* f);
  void RemoveMessageFilter(IMessageFilterUI* f);
  void SendNotify(CControlUI* control, LPCWSTR type, WPARAM wParam = 0, LPARAM lParam = 0,
                  bool async = false);
  bool MessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
  bool PreMessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);

  CControlUI* FindControl(const std::wstring& name) const;
  CControlUI* FindControl(POINT pt) const;
  CControlUI* FindSubControlByName(CControlUI* parent, const std::wstring& name) const;
  std::vector<CControlUI*> FindSubControlsByClass(CControlUI* parent, LPCWSTR cls) const;
  void NameControl(CControlUI* c);
  void ReapControl(CControlUI* c);

  // Scale.
  int GetDPI() const;
  int GetScale() const;
  void SetDPI(int dpi);
  int Scale(int v) const { return ScaleInt(v, GetScale()); }
  RECT Scale(const RECT& r) const;

  // Window attributes.
  SIZE GetInitSize() const;  // scaled
  void SetInitSize(int cx, int cy);
  SIZE GetMinInfo() const;
  RECT GetCaptionRect() const;
  void SetAttribute(LPCWSTR name, LPCWSTR value);
  bool IsLayered() const;
  bool IsShowShadow() const;
  int GetTextRenderingHint() const;
  DWORD GetToolTipBkColor() const;
  DWORD GetToolTipTextColor() const;
  DWORD GetDefaultTextColor() const;

  // Fonts: id -> description; shared ids live across windows.
  void AddFont(int id, const TFontInfo& info);
  const TFontInfo* GetFontInfo(int id) const;
  // GpFont* at the current scale, cached. When the machine lacks the font's
  // face, the family is one that has glyphs for `text` (see fontpick.h).
  void* GetGdipFont(int id, const std::wstring& text = std::wstring());
  // Width and height of a text in a font at the current scale. Parts of one
  // text are measured in the family of the whole (`whole`), as it is drawn.
  SIZE MeasureText(const std::wstring& text, int font);
  SIZE MeasureText(const std::wstring& text, int font, const std::wstring& whole);

  // Images: decoded once per (name, factor).
  const TImageInfo* GetImage(const std::wstring& name);

  // Focus, capture, Tab stops.
  CControlUI* GetFocus() const;
  void SetFocus(CControlUI* c);
  void AddTabStop(CControlUI* c);
  const std::vector<CControlUI*>& GetTabStops() const;
  bool HandleTab();
  CControlUI* GetHot() const;
  CControlUI* GetPushed() const;

  // Timers on controls.
  bool SetTimer(CControlUI* c, UINT id, UINT elapse);
  void KillTimer(CControlUI* c, UINT id);
  void KillTimers(CControlUI* c);

  // Painting.
  void Invalidate(const RECT& rc);
  void Invalidate();
  void NeedUpdate();
  // Lays out and paints the dirty part into the window bitmap; returns the
  // time spent in milliseconds (for the benchmark).
  void Layout();
  void Paint(bool force_all = false);
  const PixelView& GetCanvas() const;
  double GetLastPaintMs() const;
  int GetPaintCount() const;
  // Off-screen use without a window: size of the canvas.
  void InitOffscreen();

  // Accessibility root object of the window (created on first WM_GETOBJECT).
  std::vector<CControlUI*> AccessibleControls() const;

 private:
  friend class CControlUI;
  void EnsureCanvas();
  void PresentLayered();
  void UpdateShadow();
  void HandleMouse(UINT msg, WPARAM wParam, LPARAM lParam);
  bool HandleInput(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
  void SetHot(CControlUI* c, POINT pt);
  void ShowToolTip(bool show);
  void ClearFonts();
  void ControlGone(CControlUI* c);

  struct State;  // uilib_internal.h
  std::unique_ptr<State> m_s;
};

// Builds a control tree from a layout in the package.
class CDialogBuilder {
 public:
  // Returns the root control, or nullptr when the layout cannot be read.
  CControlUI* Create(const std::wstring& xml_name, IDialogBuilderCallback* callback,
                     CPaintManagerUI* pm, IQueryControlText* query = nullptr);
  CControlUI* CreateFromText(const std::wstring& xml_text, IDialogBuilderCallback* callback,
                             CPaintManagerUI* pm, IQueryControlText* query = nullptr);
  const std::wstring& GetError() const { return m_error; }

 private:
  std::wstring m_error;
};

// ---- windows ---------------------------------------------------------------------
class CWindowWnd {
 public:
  CWindowWnd() = default;
  virtual ~CWindowWnd() = default;
  HWND GetHWND() const { return m_hWnd; }
  operator HWND() const { return m_hWnd; }

  HWND Create(HWND parent, LPCWSTR name, DWORD style, DWORD exstyle, int x = CW_USEDEFAULT,
              int y = CW_USEDEFAULT, int cx = CW_USEDEFAULT, int cy = CW_USEDEFAULT,
              HMENU menu = nullptr);
  void ShowWindow(bool show = true, bool focus = true);
  void CenterWindow();
  void SetIcon(UINT res);
  void Close(UINT code = IDOK);
  LRESULT SendMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
  LRESULT PostMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
  void ResizeClient(int cx, int cy);

 protected:
  virtual LPCWSTR GetWindowClassName() const = 0;
  virtual UINT GetClassStyle() const { return CS_DBLCLKS; }
  virtual LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  virtual void OnFinalMessage(HWND) {}
  bool RegisterWindowClass();
  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  HWND m_hWnd = nullptr;
};

class WindowImplBase : public CWindowWnd,
                       public CNotifyPump,
                       public INotifyUI,
                       public IMessageFilterUI,
                       public IDialogBuilderCallback,
                       public IQueryControlText {
 public:
  WindowImplBase() = default;
  ~WindowImplBase() override = default;

  virtual void InitWindow() {}
  void Notify(TNotifyUI& msg) override;
  LRESULT MessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;
  CControlUI* CreateControl(LPCWSTR) override { return nullptr; }
  LPCWSTR QueryControlText(LPCWSTR, LPCWSTR) override { return nullptr; }

  CPaintManagerUI& GetPaintManager() { return m_pm; }
  CControlUI* FindControl(const std::wstring& name) const { return m_pm.FindControl(name); }

 protected:
  virtual std::wstring GetSkinFile() = 0;
  virtual void OnClick(TNotifyUI& msg);
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  virtual LRESULT HandleCustomMessage(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled);
  virtual LRESULT OnCreate(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled);
  virtual LRESULT OnDestroy(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled);
  virtual LRESULT OnClose(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled);
  void OnFinalMessage(HWND hwnd) override;

  CPaintManagerUI m_pm;
};

// Drops every decoded image (Term calls it).
void ClearImageCache();

// Error box of a layout that cannot be built; ends the process with code 1.
[[noreturn]] void FailLayout(HWND owner, const std::wstring& skin_file);

// Monitor DPI: GetDpiForMonitor (Shcore.dll, looked up at run time) or LOGPIXELSX.
// *failed is set when the function exists but fails.
int GetMonitorDpi(HMONITOR monitor, bool* failed = nullptr);

}  // namespace skinui
