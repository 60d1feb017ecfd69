/*
 * Checks the HTTP client's Post against a real socket on the loopback address and against URLs
 * that libcurl refuses. The server starts its own thread on construction, answers a single
 * connection and is joined on destruction, so a test needs only its port. The reply is an error
 * status with a split body, which shows that Post returns 0 for a finished transfer and appends to
 * the caller's string. winsock2.h comes first because windows.h may otherwise bring in the older,
 * clashing winsock.h.
 */
#include <winsock2.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "http/chttpclient.h"

namespace {

// A one-shot server on 127.0.0.1: reads one request, answers with status 500
// and a body sent in two parts.
class OneShotServer {
 public:
  explicit OneShotServer(const std::string& body) : body_(body) {
    WSADATA wsa;
    ::WSAStartup(MAKEWORD(2, 2), &wsa);
    listener_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port; getsockname below reads back which one.
    a.sin_port = 0;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listener_, 1);
    int len = sizeof a;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    // Started last, when the socket is already listening, so a client may connect as soon as the
    // constructor returns.
    thread_ = std::thread([this] { Serve(); });
  }
  // Closing the listener first makes a still waiting accept fail, so the join ends even if no
  // client came. Winsock is released only after the thread is done with it.
  ~OneShotServer() {
    ::closesocket(listener_);
    thread_.join();
    ::WSACleanup();
  }
  int port() const { return port_; }
  const std::string& request() const { return request_; }

 private:
  void Serve() {
    SOCKET c = ::accept(listener_, nullptr, nullptr);
    if (c == INVALID_SOCKET) return;
    // In milliseconds: a silent client ends either recv loop after ten seconds.
    DWORD timeout = 10000;
    ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
    char buf[4096];
    while (request_.find("\r\n\r\n") == std::string::npos) {
      int n = ::recv(c, buf, sizeof buf, 0);
      if (n <= 0) break;
      request_.append(buf, n);
    }
    std::string head = "HTTP/1.1 500 Internal Server Error\r\nConnection: close\r\nContent-Length: " +
                       std::to_string(body_.size()) + "\r\n\r\n";
    size_t half = body_.size() / 2;
    std::string first = head + body_.substr(0, half);
    ::send(c, first.data(), static_cast<int>(first.size()), 0);
    ::Sleep(50);
    ::send(c, body_.data() + half, static_cast<int>(body_.size() - half), 0);
    ::shutdown(c, SD_SEND);
    // Reads what is left of the request until the client closes; closing with unread data could
    // reset the connection and lose the reply.
    while (::recv(c, buf, sizeof buf, 0) > 0) {
    }
    ::closesocket(c);
  }

  std::string body_;
  SOCKET listener_ = INVALID_SOCKET;
  int port_ = 0;
  std::string request_;
  std::thread thread_;
};

TEST(HttpClient, ResponseAppendedAndStatusIgnored) {
  ASSERT_TRUE(zin::HttpGlobalInit());
  std::string response = "kept:";
  {
    // With the 12-byte ending the body is 3012 bytes, sent as two halves of 1506, so a lost or
    // reordered part would show.
    std::string body(3000, 'r');
    body += "{\"end\":true}";
    OneShotServer server(body);
    std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/api/InstallStat";
    EXPECT_EQ(zin::CHttpClient::Post(url, "{\"a\":1}", &response), 0);
    EXPECT_EQ(response, "kept:" + body);
  }
  zin::HttpGlobalCleanup();
}

TEST(HttpClient, ResultCodes) {
  std::string response;
  // Not a URL libcurl can use: its own code, nothing received.
  EXPECT_EQ(zin::CHttpClient::Post("", "x", &response), 3);  // CURLE_URL_MALFORMAT
  EXPECT_EQ(zin::CHttpClient::Post("nosuchscheme://x/", "x", &response), 1);  // unsupported protocol
  EXPECT_TRUE(response.empty());
}

}  // namespace
