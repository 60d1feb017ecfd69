/*
 * Sends one blocking JSON POST through a fresh libcurl handle and adds its own certificate check
 * before the request leaves. Post takes the host from the URL and puts it in a PostContext, which
 * libcurl hands to BeforeRequest once the connection stands. With a Schannel session,
 * BeforeRequest has the server's certificate checked against that host and aborts on a refusal.
 * Post then reports the abort as a failed peer verification.
 */
#include "http/chttpclient.h"

#include <windows.h>
#define SECURITY_WIN32
#include <security.h>
#include <wincrypt.h>
#include <schannel.h>

#include <curl/curl.h>


#include "strconv.h"
#include "win32util.h"
#include "winhandles.h"

namespace zin {

namespace {

using UniqueCurl = UniqueAny<CURL*, &curl_easy_cleanup>;
using UniqueSlist = UniqueAny<curl_slist*, &curl_slist_free_all>;

// libcurl takes a return value other than the byte count it passed as a write error and stops the
// transfer. The data has no terminating zero, so the length must be given.
size_t AppendToString(char* data, size_t size, size_t count, void* userdata) {
  size_t n = size * count;
  static_cast<std::string*>(userdata)->append(data, n);
  return n;
}

// The host name of url as the certificate must name it (IPv6 without brackets).
std::wstring UrlHost(const std::string& url) {
  CURLU* u = curl_url();
  if (!u) return std::wstring();
  std::wstring host;
  char* h = nullptr;
  if (curl_url_set(u, CURLUPART_URL, url.c_str(), CURLU_GUESS_SCHEME) == CURLUE_OK &&
      curl_url_get(u, CURLUPART_HOST, &h, 0) == CURLUE_OK && h) {
    std::string s = h;
    if (s.size() > 2 && s.front() == '[' && s.back() == ']') s = s.substr(1, s.size() - 2);
    host = Utf8ToWide(s);
  }
  curl_free(h);
  curl_url_cleanup(u);
  return host;
}

// The server's certificate must chain to a trusted root for server
// authentication and name the host. Schannel checks this during the handshake
// on Windows; the check here holds where the TLS provider does not do it.
bool ServerCertificateTrusted(CtxtHandle* ctx, const std::wstring& host) {
  // The function table fetched below belongs to this library, so the library must stay loaded
  // until the last call through it.
  UniqueLibrary secur32(LoadSystemLibrary(L"secur32.dll"));
  if (!secur32) return false;
  auto init = GetProc<INIT_SECURITY_INTERFACE_W>(secur32.get(), "InitSecurityInterfaceW");
  PSecurityFunctionTableW sspi = init ? init() : nullptr;
  if (!sspi || !sspi->QueryContextAttributesW) return false;
  PCCERT_CONTEXT cert = nullptr;
  if (sspi->QueryContextAttributesW(ctx, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &cert) != SEC_E_OK ||
      !cert)
    return false;
  UniqueAny<PCCERT_CONTEXT, &::CertFreeCertificateContext> owned(cert);

  // USAGE_MATCH_TYPE_OR below means that one of these three usages is enough.
  LPSTR usages[] = {const_cast<LPSTR>(szOID_PKIX_KP_SERVER_AUTH),
                    const_cast<LPSTR>(szOID_SERVER_GATED_CRYPTO),
                    const_cast<LPSTR>(szOID_SGC_NETSCAPE)};
  CERT_CHAIN_PARA para = {};
  para.cbSize = sizeof para;
  para.RequestedUsage.dwType = USAGE_MATCH_TYPE_OR;
  para.RequestedUsage.Usage.cUsageIdentifier = 3;
  para.RequestedUsage.Usage.rgpszUsageIdentifier = usages;
  PCCERT_CHAIN_CONTEXT chain = nullptr;
  // The certificate's own store is passed along so that intermediate certificates held there can
  // complete the chain. Success only means that a chain was built; whether it is trusted is
  // decided by the policy call below.
  if (!::CertGetCertificateChain(nullptr, cert, nullptr, cert->hCertStore, &para, 0, nullptr,
                                 &chain) ||
      !chain)
    return false;
  UniqueAny<PCCERT_CHAIN_CONTEXT, &::CertFreeCertificateChain> chainOwned(chain);

  // A local copy, because pwszServerName takes a pointer to non-const text.
  std::wstring name = host;
  HTTPSPolicyCallbackData https = {};
  https.cbStruct = sizeof https;
  https.dwAuthType = AUTHTYPE_SERVER;
  https.pwszServerName = name.empty() ? nullptr : &name[0];
  CERT_CHAIN_POLICY_PARA policy = {};
  policy.cbSize = sizeof policy;
  policy.pvExtraPolicyPara = &https;
  CERT_CHAIN_POLICY_STATUS status = {};
  status.cbSize = sizeof status;
  if (!::CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &policy, &status))
    return false;
  // The policy call returns true once it could do the check; the verdict is in dwError. A null
  // server name would leave the name uncompared, so an empty host fails here.
  return !name.empty() && status.dwError == 0;
}

// Lives on Post's stack for the length of the transfer. BeforeRequest sets refused so that Post
// can tell this abort from others.
struct PostContext {
  CURL* easy;
  std::wstring host;
  bool refused;
};

// Runs once the connection (with its TLS handshake) stands, before anything
// of the request is sent.
int BeforeRequest(void* data, char*, char*, int, int) {
  auto* pc = static_cast<PostContext*>(data);
  curl_tlssessioninfo* tls = nullptr;
  if (curl_easy_getinfo(pc->easy, CURLINFO_TLS_SSL_PTR, &tls) != CURLE_OK || !tls)
    return CURL_PREREQFUNC_OK;
  // The internals pointer is a CtxtHandle only with the Schannel backend, so the cast below
  // depends on this test. A plain HTTP connection has no TLS session and passes.
  if (tls->backend != CURLSSLBACKEND_SCHANNEL || !tls->internals) return CURL_PREREQFUNC_OK;
  if (ServerCertificateTrusted(static_cast<CtxtHandle*>(tls->internals), pc->host))
    return CURL_PREREQFUNC_OK;
  pc->refused = true;
  return CURL_PREREQFUNC_ABORT;
}

}  // namespace

int CHttpClient::Post(const std::string& url, const std::string& body, std::string* response) {
  // Being declared before the header list, the handle would be destroyed after it, hence the
  // explicit reset at the end. The early returns come before the handle refers to the list.
  UniqueCurl easy(curl_easy_init());
  if (!easy) return CURLE_FAILED_INIT;

  UniqueSlist headers;
  for (const char* line :
       {"Accept: application/json", "Content-Type: application/json", "charsets: utf-8"}) {
    curl_slist* next = curl_slist_append(headers.get(), line);
    if (!next) return CURLE_OUT_OF_MEMORY;
    (void)headers.release();
    // From the second append on, next is the same list head as before, so the owner must let go of
    // it before taking it again. A failed append leaves the old list with its owner, which frees
    // it.
    headers.reset(next);
  }

  std::string sink;
  // AppendToString needs a real string to write to, so a null response gets a local one that is
  // thrown away.
  if (!response) response = &sink;
  CURL* h = easy.get();
  // Redirects are not followed, as is libcurl's default, so this one host holds for the whole
  // transfer.
  PostContext pc{h, UrlHost(url), false};
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, BeforeRequest);
  curl_easy_setopt(h, CURLOPT_PREREQDATA, &pc);
  curl_easy_setopt(h, CURLOPT_TCP_KEEPALIVE, 1L);
  curl_easy_setopt(h, CURLOPT_TCP_KEEPIDLE, 30L);
  curl_easy_setopt(h, CURLOPT_TCP_KEEPINTVL, 7L);
  curl_easy_setopt(h, CURLOPT_POST, 1L);
  // No size given: libcurl takes the length up to the terminating zero.
  curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, AppendToString);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, response);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  // The total limit includes connecting: after a connect of 12 seconds, 3 remain for the exchange.
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 13L);
  curl_easy_setopt(h, CURLOPT_TIMEOUT, 15L);
  CURLcode code = curl_easy_perform(h);
  if (code == CURLE_ABORTED_BY_CALLBACK && pc.refused) code = CURLE_PEER_FAILED_VERIFICATION;
  easy.reset();  // the handle before the header list it points to
  return code;
}

// Each successful call needs one matching HttpGlobalCleanup.
bool HttpGlobalInit() { return curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK; }

void HttpGlobalCleanup() { curl_global_cleanup(); }

}  // namespace zin
