// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/net/HttpClient.h"

#include "core/net/CurlLibrary.h"
#include "core/text/AsciiCase.h"

#include <chrono>
#include <memory>
#include <string_view>

namespace vendlore {
namespace {

// Sends one HTTPS request through libcurl and turns the outcome into an HttpResponse or an
// HttpFailure. SendHttpRequest checks the request, sets up an easy handle and lets Perform drive
// it on a multi handle. Meanwhile libcurl calls OnHeaderLine and OnBodyData, which gather the
// answer in the Transfer that SendHttpRequest holds; OnBodyData can also end the transfer and note
// why. That note is looked at before libcurl's own result code, which would show such a stop only
// as a write error.
constexpr std::string_view kStatusLinePrefix = "HTTP/";

// Only called once SharedCurl() has loaded the library.
const CurlApi& Api() {
    return SharedCurl().value();
}

// unique_ptr skips its deleter for a null pointer, so a handle that could not be created is not
// cleaned up.
struct EasyDeleter {
    void operator()(CURL* easy) const { Api().easy_cleanup(easy); }
};
struct MultiDeleter {
    void operator()(CURLM* multi) const { Api().multi_cleanup(multi); }
};
struct SlistDeleter {
    void operator()(curl_slist* list) const { Api().slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using MultiHandle = std::unique_ptr<CURLM, MultiDeleter>;
using HeaderList = std::unique_ptr<curl_slist, SlistDeleter>;

using Clock = std::chrono::steady_clock;

// Why the body callback ended the transfer.
enum class Stop { None, TooLarge, TimedOut, Aborted };

// What the callbacks learn about the answers while the transfer runs.
struct Transfer {
    std::string statusText;
    std::string body;
    std::vector<HttpHeader> headers;
    bool headersComplete = false;  // the last answer's header block has ended
    // Set before the transfer starts; libcurl checks its own time limit only between reads,
    // while one read of compressed bytes can inflate into a long run of body callbacks.
    size_t maxBodyBytes = 0;
    // Start of the transfer plus options.timeout, compared with the clock on each body callback.
    Clock::time_point deadline;
    const AbortSignal* abort = nullptr;
    Stop stop = Stop::None;
};

// Text of blanks alone gives an empty view. Otherwise the length is last - first + 1: for " a "
// both positions are 1, which leaves one character.
std::string_view Trimmed(std::string_view text) {
    constexpr std::string_view kBlank = " \t\r\n";
    const size_t first = text.find_first_not_of(kBlank);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

// libcurl hands over one whole header line per call, without a terminating zero, so the length
// comes from size * count. Returning that full length lets the transfer go on, also for lines that
// are ignored.
size_t OnHeaderLine(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    std::string_view line(data, size * count);
    if (line.starts_with(kStatusLinePrefix)) {
        // Keep only the last status line: interim answers and redirects come before it.
        const size_t space = line.find(' ');
        // "HTTP/1.1 404 Not Found" keeps "404 Not Found"; a status line without a space gives an
        // empty text.
        line = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
            line.remove_suffix(1);
        }
        transfer->statusText.assign(line);
        transfer->body.clear();
        transfer->headers.clear();
        // Until the new answer's blank line arrives, a failure counts as Response again, even if
        // an earlier answer's headers were complete.
        transfer->headersComplete = false;
    } else if (line == "\r\n" || line == "\n") {
        transfer->headersComplete = true;
    } else if (const size_t colon = line.find(':'); colon != std::string_view::npos) {
        // Only the first colon splits the line, so a value such as "Sun, 06 Nov 1994 08:49:37 GMT"
        // keeps its own.
        transfer->headers.push_back({std::string(Trimmed(line.substr(0, colon))),
                                     std::string(Trimmed(line.substr(colon + 1)))});
    }
    return size * count;
}

// Returning less than was offered makes libcurl end the transfer at once.
size_t OnBodyData(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t length = size * count;
    if (transfer->abort != nullptr && transfer->abort->aborted()) {
        transfer->stop = Stop::Aborted;
        return 0;
    }
    if (Clock::now() >= transfer->deadline) {
        transfer->stop = Stop::TimedOut;
        return 0;
    }
    // The body never grows past maxBodyBytes, so the subtraction cannot wrap, while adding the two
    // lengths could. With a limit of 1000 and 900 bytes held, 100 more are taken and 101 end the
    // transfer.
    if (length > transfer->maxBodyBytes - transfer->body.size()) {
        transfer->stop = Stop::TooLarge;
        return 0;
    }
    transfer->body.append(data, length);
    return length;
}

// Uses the largest unit that divides evenly: 1048576 gives "1 MiB", 2048 "2 KiB" and 1536 "1536
// bytes". Zero divides evenly by everything, so it is kept out of the first two branches.
std::string SizeText(size_t bytes) {
    constexpr size_t kKiB = 1024;
    if (bytes != 0 && bytes % (kKiB * kKiB) == 0) {
        return std::to_string(bytes / (kKiB * kKiB)) + " MiB";
    }
    if (bytes != 0 && bytes % kKiB == 0) {
        return std::to_string(bytes / kKiB) + " KiB";
    }
    return std::to_string(bytes) + " bytes";
}

// Other 3xx codes, such as 304, count as final answers.
bool IsFollowedRedirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

HttpFailure Failure(HttpStage stage, const HttpRequest& request, std::string_view reason,
                    HttpTrouble trouble = HttpTrouble::Other) {
    return HttpFailure{
        stage, Error{request.method + " " + request.url + ": " + std::string(reason)}, trouble};
}

HttpTrouble TroubleOf(CURLcode code) {
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT: return HttpTrouble::Unreachable;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS: return HttpTrouble::Certificate;
        // This is libcurl's own time limit; a deadline noticed in OnBodyData is reported as
        // TimedOut by SendHttpRequest itself.
        case CURLE_OPERATION_TIMEDOUT: return HttpTrouble::TimedOut;
        default: return HttpTrouble::Other;
    }
}

// libcurl does not fill the buffer for every error; when it is still empty, the general text for
// the code is used.
std::string CurlErrorText(CURLcode code, const char* errorBuffer) {
    return errorBuffer[0] != '\0' ? std::string(errorBuffer)
                                  : std::string(Api().easy_strerror(code));
}

HeaderList BuildHeaderList(const HttpRequest& request) {
    curl_slist* list = nullptr;
    // Drop what libcurl would add on its own, so only the request's own headers go out.
    for (const char* line : {"Accept:", "Expect:"}) {
        list = Api().slist_append(list, line);
    }
    for (const HttpHeader& header : request.headers) {
        // "Name;" is libcurl's way to send a header with an empty value.
        const std::string line =
            header.value.empty() ? header.name + ";" : header.name + ": " + header.value;
        // slist_append copies the text, so `line` may go away after each round, and returns the
        // list's head, which is null before the first call.
        list = Api().slist_append(list, line.c_str());
    }
    return HeaderList(list);
}

// With flags 0 a URL without a scheme is refused. An http URL can pass here; the protocol setting
// in ConfigureConnection stops it once the transfer runs.
bool IsValidUrl(const std::string& url) {
    CURLU* parsed = Api().url();
    const CURLUcode code = Api().url_set(parsed, CURLUPART_URL, url.c_str(), 0);
    Api().url_cleanup(parsed);
    return code == CURLUE_OK;
}

void ConfigureConnection(CURL* easy, const HttpOptions& options) {
    // Without this libcurl may use signals for its timeouts, which does not work in a program with
    // several threads.
    Api().easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    Api().easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https");
    // Redirects have a protocol list of their own; one that leads to plain http fails the
    // transfer.
    Api().easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    Api().easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    Api().easy_setopt(easy, CURLOPT_MAXREDIRS, options.maxRedirects);
    // POSTREDIR stays 0: 301/302/303 turn into GET without body, 307/308 repeat the POST.
    Api().easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    // An empty string, unlike an unset option, also makes libcurl ignore the proxy environment
    // variables.
    Api().easy_setopt(easy, CURLOPT_PROXY, "");
    Api().easy_setopt(easy, CURLOPT_NOPROXY, "*");
    // libcurl sends the Accept-Encoding header and decodes the answer, so OnBodyData receives and
    // counts decoded bytes.
    Api().easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "gzip");
    Api().easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 requires the certificate to name the host being contacted.
    Api().easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options.caBundle.empty()) {
        Api().easy_setopt(easy, CURLOPT_CAINFO, options.caBundle.c_str());
    }
    Api().easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(options.timeout.count()));
}

// Runs the transfer on a multi handle so that an abort wakes the wait at once.
CURLcode Perform(CURL* easy, AbortSignal* abort, bool* aborted) {
    MultiHandle multi(Api().multi_init());
    Api().multi_add_handle(multi.get(), easy);
    if (abort != nullptr) {
        // multi_wakeup may be called from another thread while this one waits in multi_poll. The
        // waker holds the bare handle, so it must be cleared before `multi` is destroyed.
        abort->SetWaker([handle = multi.get()] { Api().multi_wakeup(handle); });
    }
    CURLcode result = CURLE_OK;
    int running = 1;
    while (running > 0) {
        // Checked before each step, so an abort from before the start is seen without any traffic,
        // and one during the wait is seen right after it.
        if (abort != nullptr && abort->aborted()) {
            *aborted = true;
            break;
        }
        if (Api().multi_perform(multi.get(), &running) != CURLM_OK) {
            // A multi handle error has no CURLcode of its own; this one stands for it and ends up
            // as HttpTrouble::Other.
            result = CURLE_FAILED_INIT;
            break;
        }
        if (running > 0) {
            // Returns on socket activity, a wakeup or after at most 1000 ms. A wakeup sent just
            // before the call still ends it at once, so an abort between the check above and here
            // is not lost.
            Api().multi_poll(multi.get(), nullptr, 0, 1000, nullptr);
        }
    }
    int remaining = 0;
    // The transfer's own result comes only through this queue. After an abort there may be no
    // message and the result stays CURLE_OK, so the caller has to look at `aborted` first.
    while (CURLMsg* message = Api().multi_info_read(multi.get(), &remaining)) {
        if (message->msg == CURLMSG_DONE) {
            result = message->data.result;
        }
    }
    if (abort != nullptr) {
        abort->ClearWaker();
    }
    // The easy handle is detached before the multi handle goes; the caller still asks it for the
    // status code.
    Api().multi_remove_handle(multi.get(), easy);
    return result;
}

// The request's URL, method, body and headers, and `transfer` as what receives the answer;
// `headers` and the request must outlive the transfer.
void SetRequest(CURL* handle, const HttpRequest& request, const HttpOptions& options,
                const HeaderList& headers, Transfer& transfer) {
    Api().easy_setopt(handle, CURLOPT_URL, request.url.c_str());
    ConfigureConnection(handle, options);
    Api().easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    if (request.method == "POST") {
        // The explicit size lets the body hold zero bytes. libcurl does not copy POSTFIELDS but
        // reads from request.body while sending.
        Api().easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                          static_cast<curl_off_t>(request.body.size()));
        Api().easy_setopt(handle, CURLOPT_POSTFIELDS, request.body.data());
    } else {
        Api().easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    }
    Api().easy_setopt(handle, CURLOPT_HEADERFUNCTION, OnHeaderLine);
    Api().easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
    Api().easy_setopt(handle, CURLOPT_WRITEFUNCTION, OnBodyData);
    Api().easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
}

}  // namespace

// A missing header and one with an empty value both give "".
std::string HttpResponse::Header(std::string_view name) const {
    for (const HttpHeader& header : headers) {
        if (EqualsIgnoringAsciiCase(header.name, name)) {
            return header.value;
        }
    }
    return {};
}

Result<HttpResponse, HttpFailure> SendHttpRequest(const HttpRequest& request,
                                                  const HttpOptions& options) {
    const Result<CurlApi>& curl = SharedCurl();
    if (!curl) {
        return Failure(HttpStage::Request, request, curl.error().text);
    }
    if (request.method != "GET" && request.method != "POST") {
        return Failure(HttpStage::Request, request, "unsupported method");
    }
    if (!IsValidUrl(request.url)) {
        return Failure(HttpStage::Request, request, "invalid URL");
    }
    EasyHandle easy(Api().easy_init());
    if (!easy) {
        return Failure(HttpStage::Request, request, "cannot create an HTTP client");
    }
    // Starts out empty, which is how CurlErrorText tells whether libcurl wrote a message.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    Transfer transfer;
    const HeaderList headers = BuildHeaderList(request);
    CURL* handle = easy.get();
    Api().easy_setopt(handle, CURLOPT_ERRORBUFFER, errorBuffer);
    SetRequest(handle, request, options, headers, transfer);
    transfer.maxBodyBytes = options.maxBodyBytes;
    transfer.abort = options.abort;
    const Clock::time_point start = Clock::now();
    transfer.deadline = start + options.timeout;

    bool aborted = false;
    const CURLcode code = Perform(handle, options.abort, &aborted);
    // Stays 0 when no answer arrived.
    long status = 0;
    Api().easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    // A followed redirect is not the final answer: if the connection breaks after the headers of a
    // 302, the failure is at the Response stage, after those of a 200 at the Body stage.
    const bool inFinalBody =
        transfer.headersComplete && !IsFollowedRedirect(status) && code != CURLE_TOO_MANY_REDIRECTS;
    const HttpStage failedStage = inFinalBody ? HttpStage::Body : HttpStage::Response;
    switch (transfer.stop) {
        case Stop::TooLarge:
            return Failure(HttpStage::Body, request,
                           "answer too large (more than " + SizeText(options.maxBodyBytes) + ")");
        case Stop::TimedOut: {
            const auto elapsed =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
            return Failure(HttpStage::Body, request,
                           "Operation timed out after " + std::to_string(elapsed.count()) +
                               " milliseconds while reading the answer",
                           HttpTrouble::TimedOut);
        }
        // Joins the abort seen by Perform, so both are reported alike, at the stage the answer had
        // reached.
        case Stop::Aborted: aborted = true; break;
        case Stop::None: break;
    }
    if (aborted) {
        return Failure(failedStage, request, "aborted");
    }
    if (code != CURLE_OK) {
        return Failure(failedStage, request, CurlErrorText(code, errorBuffer), TroubleOf(code));
    }
    // Any status is a success here, 404 and 500 included; callers check statusCode themselves.
    return HttpResponse{status, std::move(transfer.statusText), std::move(transfer.body),
                        std::move(transfer.headers)};
}

}  // namespace vendlore
