// libcurl easy-interface transfers cut into 10240-byte blocks, so that progress, the stop flag and
// the file writes happen per block whatever sizes the network delivers.
#include "update/Downloader.h"

#include "platform/FileIo.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A case-insensitive prefix test on a header line that is not NUL-terminated; the size check keeps
// strncasecmp inside the line.
bool StartsWithNoCase(const char* data, size_t size, const char* prefix) {
    size_t n = std::strlen(prefix);
    return size >= n && strncasecmp(data, prefix, n) == 0;
}

} // namespace

// One request: turns curl's callbacks into "response opened" and "block received" events.
struct HttpTransfer {
    explicit HttpTransfer(Downloader& downloader) : owner(downloader) {}

    Downloader& owner;
    const DownloadProgress* progress = nullptr; // null for text requests
    // Byte cap on the body; both the announced Content-Length and the running count of received
    // bytes are checked against it.
    long long limit = 0;
    std::function<bool()> onOpen;                     // false fails the transfer
    std::function<bool(const char*, size_t)> onBlock; // false fails the transfer

    CURL* curl = nullptr;
    bool opened = false;
    bool failed = false;
    bool redirecting = false; // the current response carries a Location header
    // Zero when the server announced no length, which turns off the per-block progress values in
    // Deliver.
    long long contentLength = 0;
    long long received = 0;
    long long blocks = 0;
    // Bytes gathered until kBlockSize is reached; a shorter remainder is delivered by Run after
    // curl finishes.
    std::string block;

    void Post(int value) {
        if (progress) owner.PostProgress(*progress, value);
    }

    // Accepts the final response once. A non-2xx status fails. Otherwise it posts 8, reads the
    // announced length (unknown becomes 0), and fails when that length exceeds limit or onOpen
    // refuses. It then posts 10. OnHeader calls it at the end of the headers, OnData calls it when
    // the body starts first, and Run calls it for responses that reached neither callback.
    bool Open(long status) {
        if (status < 200 || status >= 300) return Fail();
        opened = true;
        Post(8);
        curl_off_t length = -1;
        curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        contentLength = length > 0 ? length : 0;
        if (contentLength > limit || (onOpen && !onOpen())) return Fail();
        Post(10);
        return true;
    }

    // Marks the transfer failed so that Run returns -1 even when curl itself reports CURLE_OK.
    bool Fail() {
        failed = true;
        return false;
    }

    // Progress is 10 + 90 * blocks / (contentLength / 10240), capped at 100. For a 102400-byte
    // body the divisor is 10, so block 1 posts 19 and block 10 posts 100. A body shorter than one
    // block gives divisor 0 and no per-block value.
    bool Deliver() {
        if (!onBlock(block.data(), block.size())) return Fail();
        block.clear();
        ++blocks;
        long long divisor = contentLength / static_cast<long long>(Downloader::kBlockSize);
        if (divisor != 0) Post(static_cast<int>(std::min<long long>(100, 10 + 90 * blocks / divisor)));
        return true;
    }

    // curl calls this for every header line of every response, including interim and redirected
    // ones. A status line clears the redirect marker, and a Location line sets it.
    static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<HttpTransfer*>(user);
        size_t length = size * count;
        if (StartsWithNoCase(data, length, "HTTP/"))
            self->redirecting = false;
        else if (StartsWithNoCase(data, length, "Location:"))
            self->redirecting = true;
        // A line of at most two bytes that is empty or starts with CR or LF is the blank line
        // ending a response's headers. Once opened, later lines are passed through untouched.
        bool headersEnd = length <= 2 && (length == 0 || data[0] == '\r' || data[0] == '\n');
        if (!headersEnd || self->opened) return length;
        long status = 0;
        curl_easy_getinfo(self->curl, CURLINFO_RESPONSE_CODE, &status);
        // Interim responses and redirects curl is about to follow are not the answer yet.
        if (status < 200 || (status >= 300 && status < 400 && self->redirecting)) return length;
        // Returning 0 instead of length makes curl abort the transfer.
        return self->Open(status) ? length : 0;
    }

    // Aborts by returning 0 when the flag is cleared, Open fails or the body outgrows limit.
    // Otherwise it slices the data into kBlockSize pieces and delivers each one as it fills.
    static size_t OnData(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<HttpTransfer*>(user);
        size_t length = size * count;
        if (!self->owner.m_continue.load()) return 0;
        if (!self->opened) {
            long status = 0;
            curl_easy_getinfo(self->curl, CURLINFO_RESPONSE_CODE, &status);
            if (!self->Open(status)) return 0;
        }
        // The running count catches an oversized body even when no Content-Length was sent.
        self->received += static_cast<long long>(length);
        if (self->received > self->limit) {
            self->Fail();
            return 0;
        }
        while (length > 0) {
            // If block holds 8000 bytes and 5000 arrive, take is 2240, which fills and delivers
            // the block; the other 2760 bytes start the next one.
            size_t take = std::min(length, Downloader::kBlockSize - self->block.size());
            self->block.append(data, take);
            data += take;
            length -= take;
            if (self->block.size() == Downloader::kBlockSize) {
                if (!self->owner.m_continue.load() || !self->Deliver()) return 0;
            }
        }
        // Returns the original count because length was consumed down to zero; anything else would
        // make curl fail.
        return size * count;
    }

    // Also runs while the server sends nothing, so a stalled transfer still notices the flag.
    static int OnTick(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        // A non-zero return makes curl abort the transfer.
        return static_cast<HttpTransfer*>(user)->owner.m_continue.load() ? 0 : 1;
    }

    // All three callbacks receive this object, which stays alive because Run performs the transfer
    // synchronously.
    void SetOptions(const std::string& address, curl_slist* headers) {
        curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
        curl_easy_setopt(curl, CURLOPT_USERAGENT, Downloader::kUserAgent);
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        // Keeps curl from using signals, as needed when transfers run off the main thread.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
        // A server that sends nothing for a minute is given up on, as a stalled read would be.
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
        // A proxy's answer to CONNECT must not be taken for the server's response.
        curl_easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &HttpTransfer::OnHeader);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &HttpTransfer::OnData);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
        // Without this, curl never calls the transfer-info callback and a stalled transfer would
        // not see the flag.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &HttpTransfer::OnTick);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    }

    // The flag and the last progress value are reset first, so a Stop from an earlier transfer
    // does not end this one.
    int Run(const std::string& address) {
        owner.m_continue.store(true);
        owner.m_lastProgress.store(-1);
        Post(0);
        InitCurlOnce();
        curl = curl_easy_init();
        if (!curl) return 0;
        Post(2);
        // Always fetch from the origin: a cached version text would hide a new release.
        curl_slist* headers = curl_slist_append(nullptr, "Accept: */*");
        headers = curl_slist_append(headers, "Cache-Control: no-cache");
        headers = curl_slist_append(headers, "Pragma: no-cache");
        SetOptions(address, headers);
        block.reserve(Downloader::kBlockSize);
        CURLcode rc = curl_easy_perform(curl);
        // This covers a successful transfer that no callback opened: its final status is checked
        // here, so a bodiless 2xx response completes and an error status fails.
        if (rc == CURLE_OK && !opened) {
            long status = 0;
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
            Open(status);
        }
        // Flushes the last partial block; this is skipped after a failure or a stop.
        if (rc == CURLE_OK && !failed && opened && !block.empty() && owner.m_continue.load()) Deliver();
        curl_easy_cleanup(curl);
        curl_slist_free_all(headers);
        curl = nullptr;
        // A stop is checked before failure because curl reports its own abort as an error; the
        // caller still gets -2.
        if (!owner.m_continue.load()) return -2;
        if (rc != CURLE_OK || failed || !opened) return -1;
        return 1;
    }
};

void Downloader::PostProgress(const DownloadProgress& progress, int value) {
    // exchange stores the new value and reports the old one, so a value equal to the last one
    // posted, such as the same percentage for several blocks, reaches the callback only once. An
    // empty function is stored but never called.
    if (m_lastProgress.exchange(value) != value && progress) progress(value);
}

HttpTextResult Downloader::HttpGetText(const std::string& address) {
    HttpTextResult result;
    HttpTransfer transfer(*this);
    // Text requests have no progress pointer, so Post does nothing for them.
    transfer.limit = static_cast<long long>(kMaxTextBytes);
    transfer.onBlock = [&result](const char* data, size_t size) {
        result.body.append(data, size);
        return true;
    };
    result.code = transfer.Run(address);
    // Any result other than 1 returns an empty body, even if some blocks had arrived.
    if (result.code != 1) result.body.clear();
    return result;
}

int Downloader::HttpDownload(const std::string& address, const std::string& file,
                             const DownloadProgress& progress) {
    int fd = -1;
    HttpTransfer transfer(*this);
    transfer.progress = &progress;
    transfer.limit = kMaxDownloadBytes;
    transfer.onOpen = [&fd, &file] {
        // Any file at the path is removed only once an acceptable response is open. A failed
        // transfer still removes it below, whether or not the download created it.
        unlink(file.c_str());
        // O_EXCL after the unlink: a link planted at the path is never followed.
        fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        return fd >= 0;
    };
    transfer.onBlock = [&fd](const char* data, size_t size) { return WriteAll(fd, data, size); };
    int result = transfer.Run(address);
    // A close error after a complete transfer turns the result into -1, since the written data may
    // not have reached the file.
    if (fd >= 0 && close(fd) != 0 && result == 1) result = -1;
    if (result != 1) unlink(file.c_str());
    // A 100 already posted by Deliver is dropped here by PostProgress.
    if (result == 1) PostProgress(progress, 100);
    return result;
}
