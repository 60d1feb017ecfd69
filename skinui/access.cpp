/*
 * Presents a window's controls to screen readers and other accessibility clients through one
 * IAccessible object. Controls are simple elements numbered from 1 in the order of the paint
 * manager's AccessibleControls list, and id 0 is the window itself. Incoming ids are turned into
 * controls by looking them up in that list on each call, so an id means the same control only
 * while the list stays the same. AccessibleGetObject creates the object on the first request and
 * reuses it; AccessibleDetach has to run before the paint manager goes away, because clients may
 * keep their references longer than the window lives.
 */
#include <oleacc.h>

#include <string>
#include <vector>

#include "uiaccess.h"
#include "uilib.h"

namespace skinui {

// Lives by COM reference counting, not by the window's lifetime. m_pm is its one link to the
// window, and a null m_pm marks a detached object, which is why the methods test it before use.
class CAccessibleRoot final : public IAccessible {
 public:
  explicit CAccessibleRoot(CPaintManagerUI* pm) : m_pm(pm) {}
  void Detach() { m_pm = nullptr; }

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IAccessible) {
      *out = static_cast<IAccessible*>(this);
      // The pointer handed out carries its own reference, which the caller must release.
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&m_refs); }
  STDMETHODIMP_(ULONG) Release() override {
    LONG n = InterlockedDecrement(&m_refs);
    // The last reference may be a client's, so deletion can happen well after AccessibleDetach.
    if (n == 0) delete this;
    return n;
  }
  // IDispatch: not offered.
  STDMETHODIMP GetTypeInfoCount(UINT* n) override {
    if (n) *n = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }

  // IAccessible
  STDMETHODIMP get_accParent(IDispatch** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!m_pm) return E_FAIL;
    // The parent is the system's own object for the window frame; this object stands for the
    // client area inside it.
    return ::AccessibleObjectFromWindow(m_pm->GetPaintWindow(), DWORD(OBJID_WINDOW), IID_IDispatch,
                                        reinterpret_cast<void**>(out));
  }
  STDMETHODIMP get_accChildCount(long* n) override {
    if (!n) return E_POINTER;
    if (!m_pm) return E_FAIL;
    *n = long(m_pm->AccessibleControls().size());
    return S_OK;
  }
  STDMETHODIMP get_accChild(VARIANT child, IDispatch** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // A valid id gets S_FALSE and a null pointer, which tells the client to keep asking this
    // object with that id. An unknown id is an error instead.
    if (!Resolve(child) && !IsSelf(child)) return E_INVALIDARG;
    return S_FALSE;  // children are simple elements
  }
  STDMETHODIMP get_accName(VARIANT child, BSTR* out) override {
    return Text(child, out, [this](CControlUI* c) {
      if (!c) return std::wstring(m_pm ? L"" : L"");
      // The first non-empty string wins: text, then tooltip, then the layout name. A rich edit's
      // text is skipped because it is what the user typed, not a label for the field.
      if (!c->GetText().empty() && !c->IsClass(L"RichEditUI")) return c->GetText();
      if (!c->GetToolTip().empty()) return c->GetToolTip();
      return c->GetName();
    });
  }
  STDMETHODIMP get_accValue(VARIANT child, BSTR* out) override {
    return Text(child, out, [](CControlUI* c) { return c ? c->GetAccValue() : std::wstring(); });
  }
  STDMETHODIMP get_accDescription(VARIANT child, BSTR* out) override {
    return Text(child, out, [](CControlUI* c) { return c ? c->GetName() : std::wstring(); });
  }
  STDMETHODIMP get_accHelp(VARIANT child, BSTR* out) override {
    return Text(child, out, [](CControlUI* c) { return c ? std::wstring(c->GetClass()) : std::wstring(); });
  }
  STDMETHODIMP get_accRole(VARIANT child, VARIANT* out) override {
    if (!out) return E_POINTER;
    if (!m_pm) return E_FAIL;
    CControlUI* c = Resolve(child);
    if (!c && !IsSelf(child)) return E_INVALIDARG;
    out->vt = VT_I4;
    out->lVal = c ? LONG(c->GetAccRole()) : ROLE_SYSTEM_CLIENT;
    return S_OK;
  }
  STDMETHODIMP get_accState(VARIANT child, VARIANT* out) override {
    if (!out) return E_POINTER;
    if (!m_pm) return E_FAIL;
    CControlUI* c = Resolve(child);
    if (!c && !IsSelf(child)) return E_INVALIDARG;
    out->vt = VT_I4;
    out->lVal = c ? LONG(c->GetAccState()) : STATE_SYSTEM_FOCUSABLE;
    return S_OK;
  }
  STDMETHODIMP get_accHelpTopic(BSTR* file, VARIANT, long* topic) override {
    if (file) *file = nullptr;
    if (topic) *topic = 0;
    return S_FALSE;
  }
  STDMETHODIMP get_accKeyboardShortcut(VARIANT, BSTR* out) override {
    if (out) *out = nullptr;
    return S_FALSE;
  }
  STDMETHODIMP get_accFocus(VARIANT* out) override {
    if (!out) return E_POINTER;
    // Set before the detach test, so the caller gets an initialised VARIANT on failure too.
    out->vt = VT_EMPTY;
    if (!m_pm) return E_FAIL;
    CControlUI* f = m_pm->GetFocus();
    auto list = m_pm->AccessibleControls();
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i] == f) {
        out->vt = VT_I4;
        // List index plus one, since 0 means the window: the second control is reported as 2, and
        // Resolve maps 2 back to index 1.
        out->lVal = LONG(i + 1);
        return S_OK;
      }
    // Reached when nothing has the focus and also when the focused control is not in the
    // accessible list.
    return S_FALSE;
  }
  STDMETHODIMP get_accSelection(VARIANT* out) override {
    if (out) out->vt = VT_EMPTY;
    return S_FALSE;
  }
  STDMETHODIMP get_accDefaultAction(VARIANT child, BSTR* out) override {
    return Text(child, out, [](CControlUI* c) {
      // Must come before the button test: an option also answers to "ButtonUI" through its base
      // class and would otherwise be reported as "Press".
      if (c && c->IsClass(L"OptionUI")) return std::wstring(L"Check");
      if (c && c->IsClass(L"ButtonUI")) return std::wstring(L"Press");
      return std::wstring();
    });
  }
  STDMETHODIMP accSelect(long flags, VARIANT child) override {
    if (!m_pm) return E_FAIL;
    CControlUI* c = Resolve(child);
    if (!c) return E_INVALIDARG;
    if (flags & SELFLAG_TAKEFOCUS) m_pm->SetFocus(c);
    return S_OK;
  }
  // Control positions are in client coordinates, while clients expect screen coordinates. Only the
  // corner is converted, as the size does not change: with the client area at 300,200 on screen, a
  // control at 10,20,110,50 gives x 310, y 220, width 100, height 30.
  STDMETHODIMP accLocation(long* x, long* y, long* w, long* h, VARIANT child) override {
    if (!x || !y || !w || !h) return E_POINTER;
    if (!m_pm) return E_FAIL;
    CControlUI* c = Resolve(child);
    RECT r;
    if (c) r = c->GetPos();
    else if (IsSelf(child)) ::GetClientRect(m_pm->GetPaintWindow(), &r);
    else return E_INVALIDARG;
    POINT p{r.left, r.top};
    ::ClientToScreen(m_pm->GetPaintWindow(), &p);
    *x = p.x;
    *y = p.y;
    *w = r.right - r.left;
    *h = r.bottom - r.top;
    return S_OK;
  }
  STDMETHODIMP accNavigate(long, VARIANT, VARIANT* out) override {
    if (out) out->vt = VT_EMPTY;
    return E_NOTIMPL;
  }
  STDMETHODIMP accHitTest(long x, long y, VARIANT* out) override {
    if (!out) return E_POINTER;
    out->vt = VT_EMPTY;
    if (!m_pm) return E_FAIL;
    POINT p{x, y};
    ::ScreenToClient(m_pm->GetPaintWindow(), &p);
    CControlUI* c = m_pm->FindControl(p);
    auto list = m_pm->AccessibleControls();
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i] == c) {
        out->vt = VT_I4;
        out->lVal = LONG(i + 1);
        return S_OK;
      }
    out->vt = VT_I4;
    // A point over no listed control counts as a hit on the window itself, not as a miss.
    out->lVal = CHILDID_SELF;
    return S_OK;
  }
  STDMETHODIMP accDoDefaultAction(VARIANT child) override {
    if (!m_pm) return E_FAIL;
    CControlUI* c = Resolve(child);
    if (!c) return E_INVALIDARG;
    if (c->IsClass(L"ButtonUI")) {
      // Takes the same route as a mouse release or the Space key, so the program gets its usual
      // click notification. The IsClass test is what makes the cast valid.
      static_cast<CButtonUI*>(c)->Activate();
      return S_OK;
    }
    m_pm->SetFocus(c);
    return S_OK;
  }
  STDMETHODIMP put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
  STDMETHODIMP put_accValue(VARIANT child, BSTR value) override {
    if (!m_pm) return E_FAIL;
    CControlUI* c = Resolve(child);
    if (!c || !c->IsClass(L"RichEditUI")) return E_INVALIDARG;
    // The length comes from the BSTR, so embedded null characters survive; a null value clears the
    // text.
    c->SetText(value ? std::wstring(value, ::SysStringLen(value)) : std::wstring());
    return S_OK;
  }

 private:
  static bool IsSelf(const VARIANT& v) { return v.vt == VT_I4 && v.lVal == CHILDID_SELF; }
  // Gives null for a detached object, for a variant that is not VT_I4, for 0 and for ids past the
  // end of the list. Callers therefore ask IsSelf as well, to tell the window from a bad id.
  CControlUI* Resolve(const VARIANT& v) const {
    if (!m_pm || v.vt != VT_I4 || v.lVal <= 0) return nullptr;
    auto list = m_pm->AccessibleControls();
    return size_t(v.lVal) <= list.size() ? list[v.lVal - 1] : nullptr;
  }
  // Common path of the string getters. f runs only for a resolved control, so it never sees null
  // here; for the window itself the answer is its title, cut to 255 characters. An empty result is
  // reported as S_FALSE with a null string.
  template <class F>
  HRESULT Text(const VARIANT& child, BSTR* out, F f) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!m_pm) return E_FAIL;
    CControlUI* c = Resolve(child);
    if (!c && !IsSelf(child)) return E_INVALIDARG;
    std::wstring s = c ? f(c) : std::wstring(L"");
    if (!c) {
      wchar_t title[256] = {};
      ::GetWindowTextW(m_pm->GetPaintWindow(), title, 256);
      s = title;
    }
    if (s.empty()) return S_FALSE;
    *out = ::SysAllocStringLen(s.data(), UINT(s.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
  }

  CPaintManagerUI* m_pm;
  // The first reference belongs to the slot filled by AccessibleGetObject and is given back by
  // AccessibleDetach.
  LONG m_refs = 1;
};

LRESULT AccessibleGetObject(CPaintManagerUI* pm, CAccessibleRoot** slot, WPARAM wParam, LPARAM) {
  if (!*slot) *slot = new CAccessibleRoot(pm);
  // LresultFromObject takes the references it needs for the client, so the slot's own reference
  // stays untouched.
  return ::LresultFromObject(IID_IAccessible, wParam, static_cast<IAccessible*>(*slot));
}

void AccessibleDetach(CAccessibleRoot* root) {
  if (!root) return;
  // Has to come before Release, which may delete the object; if clients still hold it, they are
  // left with one that no longer reaches the manager.
  root->Detach();
  root->Release();
}

}  // namespace skinui
