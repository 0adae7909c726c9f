// Whether a host text names this machine, decided without name resolution
// (which could block): loopback and unspecified addresses, "localhost"
// names, this machine's host name and the addresses of its interfaces.
#pragma once

#include <string>

bool isOwnHost(const std::string& host);
