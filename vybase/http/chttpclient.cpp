#include "http/chttpclient.h"

#include <curl/curl.h>

#include <memory>

namespace zin {

namespace {

struct EasyDeleter {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

size_t AppendToString(char* data, size_t size, size_t count, void* userdata) {
  size_t n = size * count;
  static_cast<std::string*>(userdata)->append(data, n);
  return n;
}

}  // namespace

int CHttpClient::Post(const std::string& url, const std::string& body, std::string* response) {
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  if (!easy) return CURLE_FAILED_INIT;

  std::unique_ptr<curl_slist, SlistDeleter> headers;
  for (const char* line :
       {"Accept: application/json", "Content-Type: application/json", "charsets: utf-8"}) {
    curl_slist* next = curl_slist_append(headers.get(), line);
    if (!next) return CURLE_OUT_OF_MEMORY;
    headers.release();
    headers.reset(next);
  }

  std::string sink;
  if (!response) response = &sink;
  CURL* h = easy.get();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_TCP_KEEPALIVE, 1L);
  curl_easy_setopt(h, CURLOPT_TCP_KEEPIDLE, 30L);
  curl_easy_setopt(h, CURLOPT_TCP_KEEPINTVL, 7L);
  curl_easy_setopt(h, CURLOPT_POST, 1L);
  // No size given: libcurl takes the length up to the terminating zero.
  curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, AppendToString);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, response);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 13L);
  curl_easy_setopt(h, CURLOPT_TIMEOUT, 15L);
  return curl_easy_perform(h);
}

bool HttpGlobalInit() { return curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK; }

void HttpGlobalCleanup() { curl_global_cleanup(); }

}  // namespace zin
