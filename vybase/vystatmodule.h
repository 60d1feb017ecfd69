// The installer's statistics module: loads the statistics library beside the
// executable, hands it the product's settings and reports events on its own
// worker thread.
#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "singlet.h"
#include "threadpool.h"
#include "winhandles.h"

namespace zin {

// The library's exports in resolution order.
enum StatExport : int {
  kStatInit, kStatProxy, kStatDispatchAddr, kStatOnlineAddr, kStatActionAddr,
  kStatInstallAddr, kStatLoginoutAddr, kStatUnionId, kStatAppId, kStatLevel,
  kStatVersion, kStatVersionEx, kStatOnline, kStatOffline, kStatAction,
  kStatMutilAction, kStatInstall, kStatClose, kStatAppInstall, kStatHttpPost,
  kStatExportCount
};
extern const char* const kStatExportNames[kStatExportCount];

// Name of the RCDATA resource of the executable that holds the SHA-256 (64 hex
// digits) of the only statistics library the module may load.
constexpr const wchar_t* kStatLibHashResource = L"STATLIBSHA256";
constexpr uint32_t kDefaultUnionId = 4003;
constexpr int kDispatchPort = 8700;

class VYStatModule : public ThreadPoolImpl, public std::enable_shared_from_this<VYStatModule> {
 public:
  ~VYStatModule() override;

  // Starts the worker and loads and initialises "qmstat.dll" beside the
  // executable. The result is what the library's stat_init returned; false
  // without the library (or with a file of that name that is not the one
  // recorded at build time).
  bool Init(int32_t app_id, const std::wstring& product_key, const std::wstring& dispatch_host,
            const std::wstring& data_file);
  // Queues one report; always true.
  bool ReportEvent(uint32_t event_id);
  // Stops the worker (queued reports are discarded), closes and frees the library.
  void Uninit();

  // The union id Init reports for the product key below HKEY_CURRENT_USER.
  static uint32_t ReadUnionId(const std::wstring& product_key);
  // The running executable's product version, or 1.0.0.1 without a version resource.
  static void ReadProductVersion(uint16_t v[4]);

 private:
  friend class CSingleT<VYStatModule>;
  VYStatModule();
  void SendEvent(uint32_t event_id);

  void* exports_[kStatExportCount] = {};
  UniqueLibrary module_;
  int32_t app_id_ = 0;
  std::wstring product_key_;
  std::wstring dispatch_host_;
  std::wstring data_file_;
};

using VYStatModuleSingleton = CSingleT<VYStatModule>;

}  // namespace zin
