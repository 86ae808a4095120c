// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <string_view>

#include "core/Error.h"
#include "core/files/FileUri.h"
#include "core/files/LocalFile.h"
#include "core/net/HttpClient.h"
#include "core/receipts/ReceiptParser.h"

namespace vendlore {

// How one mail file is uploaded. The defaults are the build's settings; tests point the
// endpoint and the trust store at a loopback server.
struct UploadOptions {
    std::string endpoint;  // HTTPS URL whose path is /receipts
    std::string cookie;    // "name=value", sent as the Cookie header
    HttpOptions http;

    static UploadOptions FromBuild();
};

// Outcome of one file: an empty msg and no err on success.
struct ProcessOutcome {
    std::string msg;
    Status err;
    // When the service answered with another status than 200: that status, and its
    // Retry-After header ("" when it sent none).
    long status = 0;
    std::string retryAfter{};
    // Which step failed, and with Step::Send why no answer came: for a plain account of it.
    enum class Step { None, Mail, SideFile, Send, Answer };
    Step failedStep = Step::None;
    HttpTrouble trouble = HttpTrouble::Other;

    bool ok() const { return !err.has_value(); }
};

// Reads one mail file whole. On failure the outcome carries the message and error that
// ProcessFile reports for it.
Result<FileContent, ProcessOutcome> ReadMail(const FileUri& f);

// Reads one mail, optionally writes its CSV side file, and posts its receipts.
ProcessOutcome ProcessFile(const FileUri& f, std::string_view apikey, std::string_view version,
                           bool convertCSV,
                           const UploadOptions& options = UploadOptions::FromBuild());

}  // namespace vendlore
