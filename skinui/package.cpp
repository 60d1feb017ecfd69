// The skin package: the in-memory ZIP (or a development folder) that every
// layout and image name resolves in, and the module instance.
#include <algorithm>

#include "portable/zipreader.h"
#include "strconv.h"
#include "uilib.h"
#include "winhandles.h"

namespace skinui {
namespace {

// While zip is open it reads straight from zip_bytes, so the vector must not be changed or freed
// before zip.Close(). res_path is either empty or ends with a separator.
struct Package {
  HINSTANCE instance = nullptr;
  std::vector<uint8_t> zip_bytes;
  ZipReader zip;
  std::wstring res_path;
  std::wstring image_language;
};
Package& G() {
  static Package g;
  return g;
}

}  // namespace

void CPaintManagerUI::SetInstance(HINSTANCE instance) { G().instance = instance; }

HINSTANCE CPaintManagerUI::GetInstance() {
  // Without an instance set, the module of the process's executable stands in.
  return G().instance ? G().instance : ::GetModuleHandleW(nullptr);
}

bool CPaintManagerUI::SetResourceZip(LPCVOID data, unsigned size, LPCWSTR password) {
  Package& g = G();
  // The reader is closed before its bytes go. From here a failing call leaves no package open, and
  // LoadResource falls back to the folder.
  g.zip.Close();
  g.zip_bytes.clear();
  ClearImageCache();
  if (password && *password) return false;  // encrypted packages are not supported
  if (!data || !size) return false;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  // A private copy, so the caller may release its data after the call.
  g.zip_bytes.assign(p, p + size);
  ZipError e = g.zip.Open(g.zip_bytes.data(), g.zip_bytes.size());
  if (e != ZipError::kOk) {
    g.zip_bytes.clear();
    return false;
  }
  return true;
}

void CPaintManagerUI::SetImageLanguage(const std::wstring& tag) {
  G().image_language = tag;
  ClearImageCache();
}

const std::wstring& CPaintManagerUI::GetImageLanguage() { return G().image_language; }

void CPaintManagerUI::SetResourcePath(LPCWSTR path) {
  G().res_path = path ? path : L"";
  // Names are appended directly to the path, so it needs a closing separator.
  if (!G().res_path.empty() && G().res_path.back() != L'\\' && G().res_path.back() != L'/')
    G().res_path += L'\\';
  ClearImageCache();
}

bool CPaintManagerUI::LoadResource(const std::wstring& name, std::vector<uint8_t>* out) {
  Package& g = G();
  out->clear();
  // An open package wins outright: an entry it lacks is not looked up in the folder.
  if (g.zip.is_open()) return g.zip.ReadFile(zin::WideToUtf8(name), out) == ZipError::kOk;
  if (g.res_path.empty()) return false;
  std::wstring path = g.res_path + name;
  std::replace(path.begin(), path.end(), L'/', L'\\');
  zin::UniqueFile f(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!f) return false;
  LARGE_INTEGER size;
  // The limit of 67,108,864 bytes matches the ZIP reader's entry limit and keeps the size within
  // the DWORD that ReadFile takes.
  if (!::GetFileSizeEx(f.get(), &size) || size.QuadPart > (64 << 20)) return false;
  out->resize(size_t(size.QuadPart));
  DWORD read = 0;
  // An empty file succeeds with an empty result; a short read counts as failure.
  if (!out->empty() && (!::ReadFile(f.get(), out->data(), DWORD(out->size()), &read, nullptr) ||
                        read != out->size())) {
    out->clear();
    return false;
  }
  return true;
}

bool CPaintManagerUI::ResourceExists(const std::wstring& name) {
  Package& g = G();
  if (g.zip.is_open()) {
    const ZipEntry* e = g.zip.Find(zin::WideToUtf8(name));
    return e && !e->is_dir();
  }
  if (g.res_path.empty()) return false;
  std::wstring path = g.res_path + name;
  std::replace(path.begin(), path.end(), L'/', L'\\');
  DWORD a = ::GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

void CPaintManagerUI::Term() {
  ClearImageCache();
  // Close comes first because the reader points into the bytes. clear() alone keeps the capacity,
  // hence shrink_to_fit. The folder path, language and instance stay set.
  G().zip.Close();
  G().zip_bytes.clear();
  G().zip_bytes.shrink_to_fit();
}
}  // namespace skinui
