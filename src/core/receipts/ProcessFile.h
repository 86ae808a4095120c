#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/Error.h"
#include "core/files/FileUri.h"
#include "core/net/HttpClient.h"
#include "core/receipts/Receipts.h"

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

    bool ok() const { return !err.has_value(); }
};

// The mail turned into what would be uploaded and written, before anything leaves the machine.
struct PreparedMail {
    std::string document;  // the upload document's bytes
    std::vector<Receipt> csvSlice;
};

// Reads and parses one mail file and encodes its upload document. On failure the outcome
// carries the message and error ProcessFile reports for it.
Result<PreparedMail, ProcessOutcome> PrepareMail(const FileUri& f);

// Reads one mail, optionally writes its CSV side file, and posts its receipts.
ProcessOutcome ProcessFile(const FileUri& f, std::string_view apikey, std::string_view version,
                           bool convertCSV, const UploadOptions& options = UploadOptions::FromBuild());

}  // namespace vendlore
