// udp_qm.dll: the datagram transport of the statistics library. One call
// resolves the host, sends one datagram and closes its socket.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <cstdio>

extern "C" {

// Version of this transport's interface.
__declspec(dllexport) int __stdcall udp_qm_version() { return 1; }

// Sends `len` bytes at `data` to host:port (host name or address literal).
// Returns the number of bytes sent, or -1.
__declspec(dllexport) int __stdcall udp_qm_send(const char* host, int port, const void* data, int len) {
  if (!host || !*host || port <= 0 || port > 65535 || !data || len <= 0 || len > 65507) return -1;
  WSADATA wsa;
  if (::WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return -1;
  char service[8];
  std::snprintf(service, sizeof(service), "%d", port);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_protocol = IPPROTO_UDP;
  addrinfo* list = nullptr;
  int sent = -1;
  if (::getaddrinfo(host, service, &hints, &list) == 0) {
    for (addrinfo* a = list; a && sent < 0; a = a->ai_next) {
      SOCKET s = ::socket(a->ai_family, a->ai_socktype, a->ai_protocol);
      if (s == INVALID_SOCKET) continue;
      int n = ::sendto(s, static_cast<const char*>(data), len, 0, a->ai_addr,
                       static_cast<int>(a->ai_addrlen));
      if (n == len) sent = n;
      ::closesocket(s);
    }
    ::freeaddrinfo(list);
  }
  ::WSACleanup();
  return sent;
}

}  // extern "C"
