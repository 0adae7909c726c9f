// The one HTTP client operation of the system: a blocking GET on libcurl,
// used by the tile download threads.
#pragma once

#include <atomic>
#include <string>

// Bounds of one fetch.
inline constexpr size_t kHttpBodyLimit = 4194304;  // bytes; one more and the fetch fails as it arrives
inline constexpr int kHttpRedirectLimit = 5;
inline constexpr long kHttpConnectTimeoutMs = 5000;
inline constexpr long kHttpStallSeconds = 8;  // no byte for this long ends the transfer
inline constexpr long kHttpTotalTimeoutMs = 30000;

// Fetches url (http or https only; redirects followed likewise, and never
// from https to http) into body with the user agent "AprsSkelvo/1.0", TLS
// certificates verified. True only for status 200 with a non-empty body of
// at most kHttpBodyLimit bytes; on false the body may hold partial data.
// When abort becomes true the transfer is abandoned within a fraction of a
// second. Safe on several threads at once.
bool httpGet(const std::string& url, std::string& body, const std::atomic<bool>* abort = nullptr);
