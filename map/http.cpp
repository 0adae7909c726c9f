// httpGet on libcurl. Redirects are followed here rather than by libcurl,
// so that every hop's scheme is checked against the one before it.
#include "map/http.h"

#include <curl/curl.h>

#include <chrono>
#include <mutex>

namespace {

// One easy handle per download thread: reused from call to call, so that a
// connection to the same server is kept open between tiles.
struct Handle {
  Handle() : curl(curl_easy_init()) {}
  ~Handle() {
    if (curl) curl_easy_cleanup(curl);
  }
  CURL* curl;
};

CURL* threadHandle() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  thread_local Handle handle;
  return handle.curl;
}

// The scheme of an absolute URL in lower case, "" when libcurl cannot parse
// it or it is neither http nor https.
std::string webScheme(const char* url) {
  std::string result;
  CURLU* parsed = curl_url();
  char* scheme = nullptr;
  if (parsed && curl_url_set(parsed, CURLUPART_URL, url, 0) == CURLUE_OK &&
      curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK) {
    result = scheme;
    if (result != "http" && result != "https") result.clear();
  }
  curl_free(scheme);
  curl_url_cleanup(parsed);
  return result;
}

struct Transfer {
  CURL* curl = nullptr;
  std::string* body = nullptr;
  size_t discarded = 0;  // bytes of a redirect's body, not kept
  const std::atomic<bool>* abort = nullptr;
};

bool isRedirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Keeps the body of a 200 answer, drops that of a redirect and ends the
// transfer at once for any other status or a body beyond the limit.
size_t onData(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  size_t bytes = size * count;
  long status = 0;
  curl_easy_getinfo(transfer->curl, CURLINFO_RESPONSE_CODE, &status);
  if (status == 200) {
    if (transfer->body->size() + bytes > kHttpBodyLimit) return 0;
    transfer->body->append(data, bytes);
    return bytes;
  }
  if (!isRedirect(status)) return 0;
  transfer->discarded += bytes;
  return transfer->discarded > kHttpBodyLimit ? 0 : bytes;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* transfer = static_cast<Transfer*>(user);
  return transfer->abort && transfer->abort->load() ? 1 : 0;
}

}  // namespace

bool httpGet(const std::string& url, std::string& body, const std::atomic<bool>* abort) {
  std::string scheme = webScheme(url.c_str());
  if (scheme.empty()) return false;
  CURL* curl = threadHandle();
  if (!curl) return false;
  body.clear();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHttpTotalTimeoutMs);
  std::string next = url;
  for (int hop = 0; hop <= kHttpRedirectLimit; ++hop) {
    long remaining = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
            .count());
    if (remaining <= 0) return false;
    Transfer transfer{curl, &body, 0, abort};
    body.clear();
    curl_easy_reset(curl);
    curl_easy_setopt(curl, CURLOPT_URL, next.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "AprsSkelvo/1.0");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, kHttpConnectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kHttpStallSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, remaining);
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kHttpBodyLimit));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    CURLcode result = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (result == CURLE_OK && status == 200) return !body.empty();
    if (result != CURLE_OK || !isRedirect(status)) return false;
    char* location = nullptr;
    curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location);
    if (!location) return false;
    std::string nextScheme = webScheme(location);
    // Never from TLS back to plain text.
    if (nextScheme.empty() || (scheme == "https" && nextScheme != "https")) return false;
    next = location;
    scheme = nextScheme;
  }
  return false;  // too many redirects
}
