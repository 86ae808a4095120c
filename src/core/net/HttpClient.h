// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/AbortSignal.h"
#include "core/Error.h"

namespace vendlore {

struct HttpHeader {
    std::string name;
    std::string value;
};

struct HttpRequest {
    std::string method;  // "GET" or "POST"
    std::string url;
    std::vector<HttpHeader> headers;
    std::string body;  // sent with POST
};

struct HttpResponse {
    long statusCode = 0;
    std::string statusText;  // the status line after the protocol version, as the server sent it
    std::string body;        // decompressed
    std::vector<HttpHeader> headers;  // of the last answer, in wire order, values trimmed

    // The value of the first header named `name` (compared without regard to case), or "".
    std::string Header(std::string_view name) const;
};

// Where an exchange failed: the request could not be built, no answer arrived, or the
// answer's body could not be read to its end.
enum class HttpStage { Request, Response, Body };

// Why no answer arrived, in the terms a user can act on.
enum class HttpTrouble {
    Other,
    Unreachable,  // the name did not resolve or nothing took the connection
    Certificate,  // the secure connection failed: the server's certificate, or the handshake
    TimedOut,
};

struct HttpFailure {
    HttpStage stage;
    Error error;
    HttpTrouble trouble = HttpTrouble::Other;
};

struct HttpOptions {
    std::chrono::milliseconds timeout{std::chrono::seconds(600)};  // the whole exchange
    long maxRedirects = 10;
    std::string caBundle;  // PEM file of trusted CAs; empty: the system trust store
    AbortSignal* abort = nullptr;
    // Most body bytes kept, counted after decoding; a longer answer fails while it arrives.
    std::size_t maxBodyBytes = 1024 * 1024;
};

// One exchange with a client of its own: HTTPS only (redirects included), HTTP/1.1, no proxy,
// gzip accepted. Redirects 301/302/303 repeat as GET without body, 307/308 as the same request.
// libcurl is opened on the first call (net/CurlLibrary.h); when it cannot be, every call fails
// at the Request stage with the loader's reason.
// An answer whose decoded body passes options.maxBodyBytes fails at the Body stage with the text
// "answer too large" and the limit; the time limit also holds while a body is being decoded.
Result<HttpResponse, HttpFailure> SendHttpRequest(const HttpRequest& request,
                                                  const HttpOptions& options);

}  // namespace vendlore
