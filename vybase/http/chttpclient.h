// A thin blocking HTTP client on libcurl's easy interface.
#pragma once
#include <string>

namespace zin {

class CHttpClient {
 public:
  // One JSON POST of body (sent up to its first zero byte) to url; the
  // response body is appended to *response. Returns the libcurl result code
  // (0: the exchange completed, whatever the HTTP status).
  static int Post(const std::string& url, const std::string& body, std::string* response);
};

// Process-wide libcurl set-up and tear-down of the windowed run (all features:
// TLS and Windows sockets). Without them libcurl sets itself up on first use.
bool HttpGlobalInit();
void HttpGlobalCleanup();

}  // namespace zin
