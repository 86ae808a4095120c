// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <gtest/gtest.h>

#include <QString>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "core/upload/Ledger.h"
#include "platform/preferences/PreferenceKeys.h"
#include "platform/preferences/Preferences.h"
#include "services/upload/UploadBatch.h"
#include "support/TaggedMail.h"
#include "support/TempDir.h"
#include "support/TlsTestServer.h"

namespace vendlore::test {

// A mail folder (not made yet), a preference store pointing at it and a loopback server, with
// what a batch reports.
struct BatchFixture {
    BatchFixture()
        : mailDir_(home_.Path("mail")),
          preferences_(PreferencesFile{QString::fromStdString(home_.Path("preferences.json"))}) {
        EXPECT_FALSE(
            preferences_.SetString(kMailDirKey, QString::fromStdString("file://" + mailDir_)));
        server_.Respond("/receipts", CannedResponse{});
        setup_.preferences = &preferences_;
        setup_.upload.endpoint = server_.Url("/receipts");
        setup_.upload.http.caBundle = server_.caBundle();
        setup_.upload.http.timeout =
            std::chrono::seconds(20);  // loopback answers at once; only a fault waits
        // With no pause between mails a batch runs straight through; tests that need a batch to
        // stay under way set a long pacing instead.
        setup_.pacing = std::chrono::milliseconds(0);
        setup_.appId = "com.example.vendlore";
        setup_.machineId = [] { return Result<std::string>(std::string("4C4C4544")); };
        setup_.clientVersion = "v0.6.2";
        // These callbacks capture `this`, so even a copy of events_ records into this fixture,
        // which must stay in place and outlive the batches using it.
        events_.status = [this](const QString& text) { statuses_.push_back(text.toStdString()); };
        events_.progress = [this](int value) { progress_.push_back(value); };
    }

    // Each tag as the mail "<tag>.txt".
    void WriteMail(const std::vector<std::string>& tags) {
        for (const std::string& tag : tags) {
            home_.Write("mail/" + tag + ".txt", TaggedMail(tag));
        }
    }
    std::string MailPath(const std::string& tag) const { return mailDir_ + "/" + tag + ".txt"; }
    // Computed from the generated text, not read from disk, so it stays the original size even
    // after a test changes the file.
    int64_t MailSize(const std::string& tag) const {
        return static_cast<int64_t>(TaggedMail(tag).size());
    }

    std::vector<std::string> UploadedTags() const {
        std::vector<std::string> tags;
        // Refused and unanswered uploads were recorded too, so a tag appears once per attempt, in
        // the order the server lists them.
        for (const RecordedRequest& request : server_.Requests()) {
            tags.push_back(MailTag(request));
        }
        return tags;
    }
    std::string StoredLedger() const { return preferences_.String(kLedgerKey).toStdString(); }

    // Declared first because mailDir_ and preferences_ are initialised from its paths; it is also
    // destroyed last, after the server and the store.
    TempDir home_;
    std::string mailDir_;
    Preferences preferences_;
    TlsTestServer server_;
    UploadBatchSetup setup_;
    UploadBatchEvents events_;
    std::vector<std::string> statuses_;
    std::vector<int> progress_;
};

}  // namespace vendlore::test
