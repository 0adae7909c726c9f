/*
 * Normalises a host text, then tries it in turn as a localhost name, an IPv4 literal, an IPv6
 * literal and the machine's host name. Text that parses as an address is settled there, by its
 * value or by a walk over the interface list, and never reaches the host name comparison.
 */
#include "engine/own_host.h"

#include <arpa/inet.h>
#include <cstring>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <unistd.h>

#include "common/util.h"

namespace {

bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// One of this machine's interfaces carries the address.
bool interfaceAddress(int family, const void* address) {
  struct ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool found = false;
  for (struct ifaddrs* it = list; it && !found; it = it->ifa_next) {
    // An entry may carry no address, so the null test must come before the family is read.
    if (!it->ifa_addr || it->ifa_addr->sa_family != family) continue;
    if (family == AF_INET) {
      auto* in = reinterpret_cast<const sockaddr_in*>(it->ifa_addr);
      found = std::memcmp(&in->sin_addr, address, sizeof(in_addr)) == 0;
    } else {
      auto* in6 = reinterpret_cast<const sockaddr_in6*>(it->ifa_addr);
      found = std::memcmp(&in6->sin6_addr, address, sizeof(in6_addr)) == 0;
    }
  }
  freeifaddrs(list);
  return found;
}

}  // namespace

bool isOwnHost(const std::string& host) {
  // Names compare in upper case; inet_pton takes hexadecimal digits of either case.
  std::string name = toUpper(trim(host));
  // "[::1]" becomes "::1"; "[]" becomes empty and is refused next.
  if (name.size() >= 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
  if (name.empty()) return false;
  if (name == "LOCALHOST" || endsWith(name, ".LOCALHOST") || name == "LOCALHOST.LOCALDOMAIN" ||
      name == "IP6-LOCALHOST" || name == "IP6-LOOPBACK")
    return true;

  in_addr v4{};
  if (inet_pton(AF_INET, name.c_str(), &v4) == 1) {
    uint32_t a = ntohl(v4.s_addr);
    return (a >> 24) == 127 || a == 0 || interfaceAddress(AF_INET, &v4);
  }
  in6_addr v6{};
  if (inet_pton(AF_INET6, name.c_str(), &v6) == 1) {
    if (IN6_IS_ADDR_LOOPBACK(&v6) || IN6_IS_ADDR_UNSPECIFIED(&v6)) return true;
    if (IN6_IS_ADDR_V4MAPPED(&v6)) {
      uint32_t a = (uint32_t(v6.s6_addr[12]) << 24) | (v6.s6_addr[13] << 16) | (v6.s6_addr[14] << 8) |
                   v6.s6_addr[15];
      if ((a >> 24) == 127 || a == 0) return true;
      in_addr mapped{};
      // Copied unswapped, because interfaceAddress compares bytes in network order.
      std::memcpy(&mapped, &v6.s6_addr[12], 4);
      return interfaceAddress(AF_INET, &mapped);
    }
    return interfaceAddress(AF_INET6, &v6);
  }

  // The last byte is withheld from gethostname and stays zero, so even a truncated name is
  // terminated.
  char own[256] = {};
  return gethostname(own, sizeof own - 1) == 0 && name == toUpper(own);
}
