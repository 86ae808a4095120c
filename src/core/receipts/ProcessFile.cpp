// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/receipts/ProcessFile.h"

#include <optional>

#include "core/files/LocalFile.h"
#include "core/log/LineLogger.h"
#include "core/receipts/CsvSideFile.h"
#include "core/receipts/UploadDocument.h"
#include "vendlore/BuildConfig.h"

namespace vendlore {
namespace {

// Only the status of an upload's answer counts; its body is kept for an error text at most.
constexpr size_t kUploadAnswerLimit = 1024 * 1024;

ProcessOutcome Failed(ProcessOutcome::Step step, std::string msg, Error err) {
    ProcessOutcome failed{std::move(msg), std::move(err)};
    failed.failedStep = step;
    return failed;
}

// Writes the CSV side file before anything is sent. The file stays open in `sideFile` until
// the caller returns.
std::optional<ProcessOutcome> WriteCsvSideFile(const FileUri& f, const MailReceipts& receipts,
                                               LocalFile& sideFile) {
    const FileUri csvUri{CsvSideFilePath(f.path)};
    Result<LocalFile> opened = LocalFile::CreateOrTruncate(csvUri.path);
    if (!opened) {
        const std::string msg = "failed to open file " + csvUri.Printed();
        LogLine(msg);
        LogLine(opened.error().text);
        return Failed(ProcessOutcome::Step::SideFile, msg, opened.error());
    }
    sideFile = std::move(opened.value());
    // The CSV writer works in memory and cannot fail; only the write to disk can.
    const std::string csv = EncodeCsv(receipts);
    if (Status written = sideFile.WriteAll(csv)) {
        return Failed(ProcessOutcome::Step::SideFile, "failed to write to CSV " + f.Printed(),
                      *written);
    }
    return std::nullopt;
}

HttpRequest BuildUploadRequest(const UploadOptions& options, std::string document,
                               std::string_view apikey, std::string_view version) {
    HttpRequest request;
    request.method = "POST";
    request.url = options.endpoint;
    request.body = std::move(document);
    request.headers = {
        {"Content-Type", "application/json"},
        {"Client-Id", std::string(apikey)},
        {"Client-Version", std::string(version)},
        {"User-Agent", "vendlore_client/" + std::string(version)},
        {"Cookie", options.cookie},
    };
    return request;
}

const char* LogReasonFor(HttpStage stage) {
    switch (stage) {
        case HttpStage::Request: return "Error reading request. ";
        case HttpStage::Response: return "Error reading response. ";
        case HttpStage::Body: return "Error reading body. ";
    }
    return "";
}

}  // namespace

UploadOptions UploadOptions::FromBuild() {
    UploadOptions options;
    options.endpoint = build::kReceiptEndpoint;
    options.cookie = build::kUploadCookie;
    options.http.maxBodyBytes = kUploadAnswerLimit;
    return options;
}

Result<FileContent, ProcessOutcome> ReadMail(const FileUri& f) {
    Result<LocalFile> mailFile = LocalFile::OpenForReading(f.path);
    if (!mailFile) {
        return Failed(ProcessOutcome::Step::Mail, "failed to open file " + f.Printed(),
                      mailFile.error());
    }
    Result<FileContent> mail = mailFile->ReadToEnd();
    if (!mail) {
        return Failed(ProcessOutcome::Step::Mail, "failed to open file " + f.Printed(),
                      mail.error());
    }
    return std::move(mail.value());
}

ProcessOutcome ProcessFile(const FileUri& f, std::string_view apikey, std::string_view version,
                           bool convertCSV, const UploadOptions& options) {
    // The mail, the CSV text and the document are the large parts; the receipts are kept as
    // views into the mail. The CSV text goes before the document is made, and the mail before
    // the document is sent.
    std::optional<FileContent> mail;
    {
        Result<FileContent, ProcessOutcome> read = ReadMail(f);
        if (!read) {
            return read.error();
        }
        mail.emplace(std::move(read.value()));
    }
    std::optional<MailReceipts> receipts = FindReceipts(mail->view());
    LocalFile sideFile;  // closed when this call returns, after the answer
    if (convertCSV) {
        if (std::optional<ProcessOutcome> failed = WriteCsvSideFile(f, *receipts, sideFile)) {
            return *failed;
        }
    }
    // Encoding works in memory and cannot fail, so there is no "failed to parse file" here.
    // Each receipt's block is done with once written, and the blocks stand in mail order: the
    // mail behind the document is let go as it grows, a megabyte at a time.
    constexpr size_t kReleaseStep = 1 << 20;
    const char* const start = mail->view().data();
    size_t released = 0;
    std::string document = EncodeUploadDocument(*receipts, [&](std::string_view block) {
        const auto done = static_cast<size_t>(block.data() + block.size() - start);
        if (done - released >= kReleaseStep) {
            mail->ReleaseBefore(done);
            released = done;
        }
    });
    receipts.reset();
    mail.reset();
    const HttpRequest request = BuildUploadRequest(options, std::move(document), apikey, version);
    Result<HttpResponse, HttpFailure> answer = SendHttpRequest(request, options.http);
    if (!answer) {
        const HttpFailure& failure = answer.error();
        LogLine(LogReasonFor(failure.stage), failure.error.text);
        ProcessOutcome unsent =
            Failed(ProcessOutcome::Step::Send, "API error: " + f.Printed(), failure.error);
        unsent.trouble = failure.trouble;
        return unsent;
    }
    if (answer->statusCode != 200) {
        ProcessOutcome refused =
            Failed(ProcessOutcome::Step::Answer,
                   "Bad response from server: ", Error{answer->statusText + " - " + answer->body});
        refused.status = answer->statusCode;
        refused.retryAfter = answer->Header("Retry-After");
        return refused;
    }
    return ProcessOutcome{};
}

}  // namespace vendlore
